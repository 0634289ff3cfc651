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

    void SetUp() override { std::filesystem::create_directory(runtime_); }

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

TEST_F(NamedLock, FailureGivesNoHandleAndNoOtherCopy) {
    port::LockHandle handle = 0;
    EXPECT_EQ(Take(std::string(300, 'x'), handle), std::nullopt); // longer than a file name

    // A lock file replaced by a link is not followed.
    std::filesystem::create_symlink(temp_ / "elsewhere", runtime_ + "/velorin-Linked.lock");
    EXPECT_EQ(Take("Linked", handle), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(temp_ / "elsewhere"));
}

// A runtime folder that is not a folder leaves the private folder in /tmp.
TEST_F(NamedLock, FallsBackToThePrivateTemporaryFolder) {
    WriteFile(temp_ / "not-a-folder", "");
    ScopedEnvironment unusable("XDG_RUNTIME_DIR", (temp_ / "not-a-folder").c_str());
    const std::string name = "test-" + std::to_string(::getpid());
    const std::string file =
        "/tmp/velorin-" + std::to_string(::geteuid()) + "/velorin-" + name + ".lock";
    port::LockHandle handle = 0;
    EXPECT_EQ(Take(name, handle), false);
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    host_.closeLock(handle);
    std::filesystem::remove(file);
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
