// The POSIX host's named lock; on Windows the system itself provides them.
#if !defined(_WIN32)

#include "host_under_test.h"
#include "port/posix/lock_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using testing_host::FolderEntries;
using testing_host::HostUnderTest;
using testing_host::ScopedEnvironment;
using testing_host::TemporaryFolder;
using testing_host::WriteFile;

namespace {

// Each test keeps its locks in a fresh runtime folder inside a fresh temporary folder, so that
// anything written outside the runtime folder shows.
class NamedLock : public ::testing::Test {
protected:
    TemporaryFolder temp_;
    const std::string runtime_ = temp_ / "run";
    ScopedEnvironment runtimeHome_{"XDG_RUNTIME_DIR", runtime_.c_str()};
    HostUnderTest host_;

    void SetUp() override {
        std::filesystem::create_directory(runtime_);
        ::chmod(runtime_.c_str(), 0700);
    }

    // Takes the lock; gives whether another holder had it, or nothing when there was no handle.
    std::optional<bool> Take(const std::string& name, port::LockHandle& handle) {
        bool existed = true;
        handle = host_.createNamedLock(name, existed);
        if (handle == 0) return std::nullopt;
        return existed;
    }
};

TEST_F(NamedLock, SecondTakerSeesTheFirstUntilItCloses) {
    port::LockHandle first = 0, second = 0, other = 0, again = 0;
    EXPECT_EQ(Take("Velorin", first), false);
    EXPECT_EQ(Take("Velorin", second), true);
    EXPECT_EQ(Take("Other", other), false);
    host_.closeLock(second);
    host_.closeLock(first);
    EXPECT_EQ(Take("Velorin", again), false);
    host_.closeLock(again);
    host_.closeLock(other);
    // The files stay: removing one could race with another copy taking it.
    EXPECT_EQ(FolderEntries(runtime_),
              (std::vector<std::string>{"velorin-Other.lock", "velorin-Velorin.lock"}));
}

TEST_F(NamedLock, LockOfAKilledProcessIsNotStale) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        bool existed = true;
        const char took = host_.createNamedLock("Velorin", existed) != 0 && !existed ? '1' : '0';
        if (::write(pipeEnds[1], &took, 1) == 1) ::pause();
        ::_exit(1);
    }
    ::close(pipeEnds[1]);
    char took = 0;
    EXPECT_EQ(::read(pipeEnds[0], &took, 1), 1);
    ::close(pipeEnds[0]);
    EXPECT_EQ(took, '1');

    port::LockHandle whileAlive = 0, afterDeath = 0;
    EXPECT_EQ(Take("Velorin", whileAlive), true);
    host_.closeLock(whileAlive);

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Take("Velorin", afterDeath), false);
    host_.closeLock(afterDeath);
}

TEST_F(NamedLock, NamesStayInsideTheFolder) {
    const std::string names[] = {"a/b", "../escape", "..", ".hidden", "/etc/x", "sp ace%", ""};
    std::vector<port::LockHandle> handles;
    for (const std::string& name : names) {
        port::LockHandle handle = 0;
        EXPECT_EQ(Take(name, handle), false) << name;
        handles.push_back(handle);
    }
    for (const port::LockHandle handle : handles) host_.closeLock(handle);

    EXPECT_EQ(FolderEntries(temp_.path()), std::vector<std::string>{"run"});
    const std::vector<std::string> files = FolderEntries(runtime_);
    EXPECT_EQ(files.size(), std::size(names)); // every name has a file of its own
    for (const std::string& file : files) {
        EXPECT_TRUE(file.starts_with("velorin-") && file.ends_with(".lock")) << file;
        EXPECT_TRUE(std::filesystem::is_regular_file(runtime_ + "/" + file)) << file;
    }
    EXPECT_TRUE(std::filesystem::exists(runtime_ + "/velorin-%2E%2E%2Fescape.lock"));
}

// Names past the file-name limit are shortened with a hash: the guard still holds for them,
// and two such names that differ only at their end stay apart.
TEST_F(NamedLock, LongNamesStillGuard) {
    std::string accented;
    for (int i = 0; i < 85; ++i) accented += "\xC3\xA9"; // each byte percent-encoded
    const std::string names[] = {std::string(300, 'x'), std::string(299, 'x') + "y", accented};
    std::vector<port::LockHandle> handles;
    for (const std::string& name : names) {
        port::LockHandle first = 0, second = 0;
        EXPECT_EQ(Take(name, first), false) << name.size();
        EXPECT_EQ(Take(name, second), true) << name.size();
        host_.closeLock(second);
        handles.push_back(first);
    }
    for (const port::LockHandle handle : handles) host_.closeLock(handle);
    const std::vector<std::string> files = FolderEntries(runtime_);
    EXPECT_EQ(files.size(), std::size(names));
    for (const std::string& file : files) EXPECT_LE(file.size(), 255u) << file;
}

struct RuntimeCase {
    const char* what;
    // Makes the runtime folder at path, whose lock file for the case is called file.
    void (*make)(const std::string& path, const std::string& file);
    std::string expected; // where the lock file is: "runtime" or "fallback" (/tmp)
    bool needsAnotherUser = false;
};

void MakePrivate(const std::string& path) {
    ::mkdir(path.c_str(), 0700);
    ::chmod(path.c_str(), 0700);
}

// Only root can give a file to another user.
bool GiveAway(const std::string& path) {
    return ::geteuid() == 0 && ::lchown(path.c_str(), 65534, 65534) == 0;
}

const RuntimeCase runtimeCases[] = {
    {"private, ours", [](const std::string& p, const std::string&) { MakePrivate(p); }, "runtime"},
    {"mode 1777",
     [](const std::string& p, const std::string&) {
         MakePrivate(p);
         ::chmod(p.c_str(), 01777);
     },
     "fallback"},
    {"group-writable",
     [](const std::string& p, const std::string&) {
         MakePrivate(p);
         ::chmod(p.c_str(), 0770);
     },
     "fallback"},
    {"missing", [](const std::string&, const std::string&) {}, "fallback"},
    {"a file", [](const std::string& p, const std::string&) { WriteFile(p, ""); }, "fallback"},
    {"a link to a private folder",
     [](const std::string& p, const std::string&) {
         MakePrivate(p + "-target");
         std::filesystem::create_symlink(p + "-target", p);
     },
     "fallback"},
    {"someone else's",
     [](const std::string& p, const std::string&) {
         MakePrivate(p);
         GiveAway(p);
     },
     "fallback", true},
    {"lock file is a link",
     [](const std::string& p, const std::string& file) {
         MakePrivate(p);
         std::filesystem::create_symlink(p + "-elsewhere", p + "/" + file);
     },
     "fallback"},
    {"lock file is a folder",
     [](const std::string& p, const std::string& file) {
         MakePrivate(p);
         ::mkdir((p + "/" + file).c_str(), 0700);
     },
     "fallback"},
    {"lock file is someone else's",
     [](const std::string& p, const std::string& file) {
         MakePrivate(p);
         WriteFile(p + "/" + file, "");
         GiveAway(p + "/" + file);
     },
     "fallback", true},
};

// The runtime folder serves only when it is ours, only we can write it, and the lock file in
// it is a regular file of ours; else the private folder in /tmp does.
TEST(LockFolder, RuntimeFolderOnlyWhenSafeElseThePrivateOne) {
    const std::string fallback = "/tmp/velorin-" + std::to_string(::geteuid());
    int index = 0;
    for (const RuntimeCase& c : runtimeCases) {
        SCOPED_TRACE(c.what);
        if (c.needsAnotherUser && ::geteuid() != 0) continue;
        TemporaryFolder temp;
        const std::string runtime = temp / "run";
        const std::string name =
            "test-" + std::to_string(::getpid()) + "-" + std::to_string(index++);
        const std::string file = "velorin-" + name + ".lock";
        c.make(runtime, file);
        ScopedEnvironment runtimeHome("XDG_RUNTIME_DIR", runtime.c_str());
        HostUnderTest host;
        bool existed = true;
        const port::LockHandle handle = host.createNamedLock(name, existed);
        EXPECT_NE(handle, 0u);
        EXPECT_FALSE(existed);
        host.closeLock(handle);

        struct stat info {};
        const bool inRuntime = ::lstat((runtime + "/" + file).c_str(), &info) == 0 &&
                               S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
        const bool inFallback = std::filesystem::remove(fallback + "/" + file);
        EXPECT_EQ(inRuntime ? "runtime" : inFallback ? "fallback" : "nowhere", c.expected);
        EXPECT_FALSE(std::filesystem::exists(runtime + "-elsewhere")); // no link was followed
    }
}

TEST(LockFileName, EncodesAndShortensPastTheLimit) {
    const std::string x246(246, 'x'); // "velorin-" + 246 + ".lock" is 259
    const struct {
        std::string name;
        std::size_t limit;
        std::string expected; // empty: shortened, checked by its shape
    } cases[] = {
        {"Velorin", 255, "velorin-Velorin.lock"},
        {"a/b .c~", 255, "velorin-a%2Fb%20%2Ec%7E.lock"},
        {"", 255, "velorin-.lock"},
        {std::string(242, 'x'), 255, "velorin-" + std::string(242, 'x') + ".lock"}, // 255
        {std::string(243, 'x'), 255, ""},
        {x246, 255, ""},
        {std::string(85, '\xE9'), 255, ""},
        {"abcdefghijklmnopqrstuvwxyz", 35, ""},
        {std::string(20, '%'), 40, ""},
        {"x" + std::string(20, '%'), 40, ""},
        {"xx" + std::string(20, '%'), 40, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 20) + "... of " + std::to_string(c.name.size()));
        const std::string file = port::posix::LockFileName(c.name, c.limit);
        if (!c.expected.empty()) {
            EXPECT_EQ(file, c.expected);
            continue;
        }
        EXPECT_LE(file.size(), c.limit);
        EXPECT_GE(file.size() + 2, c.limit); // as much of the name as fits
        EXPECT_TRUE(file.starts_with("velorin-") && file.ends_with(".lock")) << file;
        // The marker, then 16 hex digits of the hash; no escape is cut in half before it.
        const std::size_t marker = file.rfind('~');
        ASSERT_NE(marker, std::string::npos) << file;
        EXPECT_EQ(file.size() - marker, 1 + 16 + 5u) << file;
        const std::size_t lastEscape = file.rfind('%', marker);
        EXPECT_TRUE(lastEscape == std::string::npos || lastEscape + 3 <= marker) << file;
    }
    // Names that share their start still get names of their own.
    using port::posix::LockFileName;
    EXPECT_NE(LockFileName(x246 + "a", 255), LockFileName(x246 + "b", 255));
    EXPECT_NE(LockFileName(x246, 255), LockFileName(x246 + "x", 255));
}

struct FolderCase {
    const char* what;
    void (*make)(const std::string& path, const std::string& scratch);
    bool usable;
};

const FolderCase folderCases[] = {
    {"missing: created", [](const std::string&, const std::string&) {}, true},
    {"ours, private", [](const std::string& p, const std::string&) { ::mkdir(p.c_str(), 0700); },
     true},
    {"group-writable",
     [](const std::string& p, const std::string&) {
         ::mkdir(p.c_str(), 0700);
         ::chmod(p.c_str(), 0770);
     },
     false},
    {"world-writable",
     [](const std::string& p, const std::string&) {
         ::mkdir(p.c_str(), 0700);
         ::chmod(p.c_str(), 0703);
     },
     false},
    {"a link to a private folder",
     [](const std::string& p, const std::string& scratch) {
         ::mkdir(scratch.c_str(), 0700);
         std::filesystem::create_symlink(scratch, p);
     },
     false},
    {"a file", [](const std::string& p, const std::string&) { WriteFile(p, ""); }, false},
    {"someone else's",
     [](const std::string& p, const std::string&) {
         ::mkdir(p.c_str(), 0700);
         if (::geteuid() != 0 || ::chown(p.c_str(), 65534, 65534) != 0) ::rmdir(p.c_str());
     },
     false},
};

TEST(PrivateFolder, IsRefusedUnlessOnlyWeCanWriteIt) {
    for (const FolderCase& c : folderCases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder temp;
        const std::string path = temp / "velorin-lock";
        c.make(path, temp / "scratch");
        if (!c.usable && !std::filesystem::exists(std::filesystem::symlink_status(path))) {
            continue; // could not be made here (giving a folder away needs root)
        }
        const int fd = port::posix::OpenPrivateFolder(path);
        EXPECT_EQ(fd >= 0, c.usable);
        if (fd >= 0) ::close(fd);
        if (c.usable) {
            struct stat info {};
            ASSERT_EQ(::lstat(path.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
    }
}

} // namespace

#endif // !defined(_WIN32)
