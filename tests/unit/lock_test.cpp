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

constexpr uid_t Nobody = 65534;

// The chmod settles the mode whatever the umask took from mkdir's, and also for a folder that was
// there before.
void MakePrivate(const std::string& path) {
    ::mkdir(path.c_str(), 0700);
    ::chmod(path.c_str(), 0700);
}

// Only root can give a file to another user.
bool GiveAway(const std::string& path) {
    // For anyone but root this returns false before touching the file. lchown changes a link
    // itself, not what it points to.
    return ::geteuid() == 0 && ::lchown(path.c_str(), Nobody, Nobody) == 0;
}

// Each test keeps its locks under a fresh home folder inside a fresh temporary folder, so that
// anything written outside the lock folder shows.
class NamedLock : public ::testing::Test {
protected:
    // The order of these members matters: home_ is built from temp_ and locks_ from home_, and the
    // temporary folder is removed last.
    TemporaryFolder temp_;
    const std::string home_ = temp_ / "home";
    const std::string locks_ = home_ + "/.cache/velorin";

    // The home must be writable by us alone, or the lock would go to the fallback folder. The
    // folder locks_ names is left for the first take to create.
    void SetUp() override { MakePrivate(home_); }

    // Takes the lock; gives whether another holder had it, or nothing when there was none.
    std::optional<bool> Take(const std::string& name, int& fd) {
        // Starts as true so that a call which never writes it cannot pass for a fresh take.
        bool existed = true;
        fd = port::posix::TakeNamedLock(home_, name, "", existed);
        // An empty result equals neither true nor false, so a failed take fails whichever
        // expectation the test states.
        if (fd < 0) return std::nullopt;
        return existed;
    }
};

// Both takers live in one process, so this needs a lock tied to each open of the file, as flock's
// is. A classic fcntl record lock belongs to the process and would not show the first holder to
// the second.
TEST_F(NamedLock, SecondTakerSeesTheFirstUntilItCloses) {
    int first = -1, second = -1, other = -1, again = -1;
    EXPECT_EQ(Take("Velorin", first), false);
    EXPECT_EQ(Take("Velorin", second), true);
    EXPECT_EQ(Take("Other", other), false);
    ::close(second);
    ::close(first);
    // The lock file still exists here, so the expected false shows that existed tells of a holder,
    // not of a file left behind.
    EXPECT_EQ(Take("Velorin", again), false);
    ::close(again);
    ::close(other);
    // The files stay: removing one could race with another copy taking it.
    EXPECT_EQ(FolderEntries(locks_),
              (std::vector<std::string>{"velorin-Other.lock", "velorin-Velorin.lock"}));
}

TEST_F(NamedLock, LockOfAKilledProcessIsNotStale) {
    // The pipe tells the parent when the child has finished its take, so no sleep or guess at
    // timing is needed.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeEnds[0]);
        int fd = -1;
        // A '1' means taken with no earlier holder; both a held lock and a failed take send '0'.
        const char took = Take("Velorin", fd) == false ? '1' : '0';
        // pause keeps the child, and with it the open descriptor, alive until the kill. If the
        // write fails or pause returns, _exit ends the child without running destructors, which
        // would remove the folder the parent still uses.
        if (::write(pipeEnds[1], &took, 1) == 1) ::pause();
        ::_exit(1);
    }
    ::close(pipeEnds[1]);
    char took = 0;
    // The parent closed its own write end first, so if the child dies before writing, this read
    // returns 0 instead of waiting for ever.
    EXPECT_EQ(::read(pipeEnds[0], &took, 1), 1);
    ::close(pipeEnds[0]);
    EXPECT_EQ(took, '1');

    int whileAlive = -1, afterDeath = -1;
    EXPECT_EQ(Take("Velorin", whileAlive), true);
    ::close(whileAlive);

    ::kill(child, SIGKILL);
    int status = 0;
    // kill only sends the signal. Waiting for the child makes sure its descriptors are closed
    // before the lock is taken again, and the status shows that it died by the signal rather than
    // through _exit.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Take("Velorin", afterDeath), false);
    ::close(afterDeath);
}

TEST_F(NamedLock, NamesStayInsideTheFolder) {
    const std::string names[] = {"a/b", "../escape", "..", ".hidden", "/etc/x", "sp ace%", ""};
    // The descriptors stay open through the loop, so two names that led to the same file would
    // make the later take report a holder.
    std::vector<int> fds;
    for (const std::string& name : names) {
        int fd = -1;
        EXPECT_EQ(Take(name, fd), false) << name;
        fds.push_back(fd);
    }
    for (const int fd : fds) ::close(fd);

    // A name such as "../escape" or "/etc/x" used as a path would leave an extra entry here, in
    // the home folder, or no file in locks_.
    EXPECT_EQ(FolderEntries(temp_.path()), std::vector<std::string>{"home"});
    EXPECT_EQ(FolderEntries(home_), std::vector<std::string>{".cache"});
    const std::vector<std::string> files = FolderEntries(locks_);
    EXPECT_EQ(files.size(), std::size(names)); // every name has a file of its own
    for (const std::string& file : files) {
        EXPECT_TRUE(file.starts_with("velorin-") && file.ends_with(".lock")) << file;
        EXPECT_TRUE(std::filesystem::is_regular_file(locks_ + "/" + file)) << file;
    }
    // Each dot becomes %2E and the slash %2F, so "../escape" turns into one harmless file name,
    // "%2E%2E%2Fescape".
    EXPECT_TRUE(std::filesystem::exists(locks_ + "/velorin-%2E%2E%2Fescape.lock"));
}

// Names past the file-name limit are shortened with a hash: the guard still holds for them,
// and two such names that differ only at their end stay apart.
TEST_F(NamedLock, LongNamesStillGuard) {
    std::string accented;
    // 85 characters of two bytes are 170 bytes, which would fit unencoded (8 + 170 + 5 = 183). At
    // three characters a byte they become 510, so the limit must be applied after encoding.
    for (int i = 0; i < 85; ++i) accented += "\xC3\xA9"; // each byte percent-encoded
    const std::string names[] = {std::string(300, 'x'), std::string(299, 'x') + "y", accented};
    std::vector<int> fds;
    for (const std::string& name : names) {
        // first stays held until after the loop, so the 299 x's with a y would report a holder if
        // they were shortened to the same file as the 300 x's.
        int first = -1, second = -1;
        EXPECT_EQ(Take(name, first), false) << name.size();
        EXPECT_EQ(Take(name, second), true) << name.size();
        ::close(second);
        fds.push_back(first);
    }
    for (const int fd : fds) ::close(fd);
    const std::vector<std::string> files = FolderEntries(locks_);
    EXPECT_EQ(files.size(), std::size(names));
    for (const std::string& file : files) EXPECT_LE(file.size(), 255u) << file;
}

// Another user made the fallback folder first: the lock lives in the home folder, which no
// one else can make before us, and still guards.
TEST_F(NamedLock, AFallbackFolderTakenFirstDoesNotMatter) {
    if (::geteuid() != 0) GTEST_SKIP() << "a folder of another user needs root to make";
    const std::string squatted = temp_ / "squatted";
    ::mkdir(squatted.c_str(), 0777);
    ::chmod(squatted.c_str(), 0777);
    ASSERT_TRUE(GiveAway(squatted));
    bool existed = true;
    // The last argument names the fallback folder for this call, so the test can prepare one owned
    // by another user without touching the real one.
    const int first = port::posix::TakeNamedLock(home_, "Velorin", "", existed, squatted);
    EXPECT_GE(first, 0);
    EXPECT_FALSE(existed);
    const int second = port::posix::TakeNamedLock(home_, "Velorin", "", existed, squatted);
    EXPECT_GE(second, 0);
    EXPECT_TRUE(existed);
    ::close(second);
    ::close(first);
    // Both takes succeeded, and the empty folder shows that neither put its lock there.
    EXPECT_TRUE(std::filesystem::is_empty(squatted));
}

// The program's own lock: the same file however the environment names the folders, and one
// per display session.
TEST(ProgramLock, OnePerUserAndDisplaySessionWhateverTheEnvironmentSays) {
    TemporaryFolder temp;
    const std::string runtime = temp / "run";
    MakePrivate(runtime);
    // The process id keeps these lock files apart from those of a running program and of a test
    // process running at the same time, as they land in the user's real lock folder.
    const std::string name = "velorin-test-" + std::to_string(::getpid());
    // WAYLAND_DISPLAY is removed so that DISPLAY decides the session. Further down it is set while
    // DISPLAY is still ":7", and the result must be a different lock.
    ScopedEnvironment noWayland("WAYLAND_DISPLAY", nullptr);
    ScopedEnvironment display("DISPLAY", ":7");
    HostUnderTest host;
    bool existed = true;
    // No handle is closed before the end, so each take is measured against every session taken
    // before it, and true means the same lock file was reached.
    std::vector<port::LockHandle> held;
    const auto take = [&] {
        const port::LockHandle handle = host.createNamedLock(name, existed);
        EXPECT_NE(handle, 0u);
        held.push_back(handle);
        return existed;
    };
    {
        ScopedEnvironment withRuntime("XDG_RUNTIME_DIR", runtime.c_str());
        EXPECT_FALSE(take());
    }
    {
        ScopedEnvironment withoutRuntime("XDG_RUNTIME_DIR", nullptr);
        // With both HOME and XDG_RUNTIME_DIR changed, the take must still meet the first lock, so
        // neither variable may choose the folder.
        ScopedEnvironment otherHome("HOME", temp.path().c_str());
        EXPECT_TRUE(take());
    }
    const struct {
        // ":7.0" and "unix:07.1" both come down to ":7": the screen number, the "unix" prefix and
        // the leading zero do not count. Another number or a host name makes another session.
        const char* display;
        bool sameSession;
    } displays[] = {{":7.0", true}, {"unix:07.1", true}, {":8", false}, {"other:7", false}};
    for (const auto& d : displays) {
        ScopedEnvironment otherDisplay("DISPLAY", d.display);
        EXPECT_EQ(take(), d.sameSession) << d.display;
    }
    {
        ScopedEnvironment wayland("WAYLAND_DISPLAY", "wayland-velorin-test");
        ScopedEnvironment withRuntime("XDG_RUNTIME_DIR", runtime.c_str());
        EXPECT_FALSE(take());
        // A relative WAYLAND_DISPLAY is looked up in XDG_RUNTIME_DIR, so this absolute path names
        // the same socket and must give the same lock.
        const std::string absolute = runtime + "/wayland-velorin-test";
        ScopedEnvironment sameSocket("WAYLAND_DISPLAY", absolute.c_str());
        EXPECT_TRUE(take());
    }
    for (const port::LockHandle handle : held) host.closeLock(handle);
    EXPECT_TRUE(FolderEntries(runtime).empty());
    // The lock files in the user's real lock folder go again.
    for (const std::string& folder :
         {port::posix::UserHome() + "/.cache/velorin", "/run/user/" + std::to_string(::geteuid()),
          "/tmp/velorin-" + std::to_string(::geteuid())}) {
        // Some of these folders may not exist; with an error code the iterator is then simply at
        // its end instead of throwing.
        std::error_code missing;
        for (const auto& entry : std::filesystem::directory_iterator(folder, missing)) {
            // A prefix is compared because the name is followed by the session, which gives one
            // file for each session taken above.
            if (entry.path().filename().string().starts_with("velorin-" + name))
                std::filesystem::remove(entry.path());
        }
    }
}

TEST(DisplaySession, X11NamesAreNormalised) {
    // A host other than "unix" is kept, even localhost. Where the part after the colon is not a
    // number, or the dot has no screen number after it, the text stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {":0", ":0"},           {":0.0", ":0"},           {"unix:0.1", ":0"},
        {":00", ":0"},          {"host:10.0", "host:10"}, {"localhost:10", "localhost:10"},
        {"[::1]:3", "[::1]:3"}, {"odd", "odd"},           {":x.0", ":x.0"},
        {":1.", ":1."},
    };
    for (const auto& [display, expected] : cases)
        EXPECT_EQ(port::posix::NormalisedX11Display(display), expected) << display;
}

struct HomeCase {
    const char* what;
    // Makes the home folder at path, whose lock file for the case is called file.
    void (*make)(const std::string& path, const std::string& file);
    // A std::string, so that the comparison at the end of the test is by text and not by pointer.
    std::string expected; // where the lock file is: "home" or "fallback" (/run/user, /tmp)
    bool needsAnotherUser = false;
};

// Each unsuitable home has a single thing wrong and everything above it private, so a wrong result
// points at the one check that failed.
const HomeCase homeCases[] = {
    {"private, empty", [](const std::string& p, const std::string&) { MakePrivate(p); }, "home"},
    {"readable by all",
     [](const std::string& p, const std::string&) {
         ::mkdir(p.c_str(), 0755);
         ::mkdir((p + "/.cache").c_str(), 0755);
         ::chmod(p.c_str(), 0755);
         ::chmod((p + "/.cache").c_str(), 0755);
     },
     "home"},
    {"cache a link to a private folder of ours",
     [](const std::string& p, const std::string&) {
         MakePrivate(p);
         // The target lies beside the home, still inside the temporary folder. A link is accepted
         // for .cache, while the lock file itself may not be one.
         MakePrivate(p + "-cache");
         std::filesystem::create_symlink(p + "-cache", p + "/.cache");
     },
     "home"},
    {"home group-writable",
     [](const std::string& p, const std::string&) {
         MakePrivate(p);
         ::chmod(p.c_str(), 0770);
     },
     "fallback"},
    {"cache writable by all",
     [](const std::string& p, const std::string&) {
         // The mode set below includes the sticky bit, as /tmp has, and even so the folder must be
         // refused.
         MakePrivate(p);
         MakePrivate(p + "/.cache");
         ::chmod((p + "/.cache").c_str(), 01777);
     },
     "fallback"},
    {"lock folder group-writable",
     [](const std::string& p, const std::string&) {
         MakePrivate(p);
         MakePrivate(p + "/.cache");
         MakePrivate(p + "/.cache/velorin");
         ::chmod((p + "/.cache/velorin").c_str(), 0770);
     },
     "fallback"},
    {"lock folder a file",
     [](const std::string& p, const std::string&) {
         MakePrivate(p);
         MakePrivate(p + "/.cache");
         WriteFile(p + "/.cache/velorin", "");
     },
     "fallback"},
    {"missing", [](const std::string&, const std::string&) {}, "fallback"},
    {"someone else's",
     [](const std::string& p, const std::string&) {
         MakePrivate(p);
         GiveAway(p);
     },
     "fallback", true},
    {"lock folder someone else's",
     [](const std::string& p, const std::string&) {
         MakePrivate(p);
         MakePrivate(p + "/.cache");
         MakePrivate(p + "/.cache/velorin");
         GiveAway(p + "/.cache/velorin");
     },
     "fallback", true},
    {"lock file is a link",
     [](const std::string& p, const std::string& file) {
         MakePrivate(p);
         MakePrivate(p + "/.cache");
         MakePrivate(p + "/.cache/velorin");
         // The link's target does not exist, so an open that followed the link while creating the
         // lock file would make it; the test checks at the end that it did not.
         std::filesystem::create_symlink(p + "-elsewhere", p + "/.cache/velorin/" + file);
     },
     "fallback"},
    {"lock file is a folder",
     [](const std::string& p, const std::string& file) {
         MakePrivate(p);
         MakePrivate(p + "/.cache");
         MakePrivate(p + "/.cache/velorin");
         ::mkdir((p + "/.cache/velorin/" + file).c_str(), 0700);
     },
     "fallback"},
    {"lock file is someone else's",
     [](const std::string& p, const std::string& file) {
         MakePrivate(p);
         MakePrivate(p + "/.cache");
         MakePrivate(p + "/.cache/velorin");
         WriteFile(p + "/.cache/velorin/" + file, "");
         GiveAway(p + "/.cache/velorin/" + file);
     },
     "fallback", true},
};

// The home lock folder serves only when the home, its cache and the lock folder are ours and
// only we can write them, and the lock file in it is a regular file of ours; else the private
// folder in /tmp does.
TEST(LockFolder, HomeFolderOnlyWhenSafeElseThePrivateOne) {
    const std::string fallback = "/tmp/velorin-" + std::to_string(::geteuid());
    const std::string systemRuntime = "/run/user/" + std::to_string(::geteuid());
    int index = 0;
    for (const HomeCase& c : homeCases) {
        SCOPED_TRACE(c.what);
        if (c.needsAnotherUser && ::geteuid() != 0) continue;
        TemporaryFolder temp;
        const std::string home = temp / "home";
        // The fallback folders are shared by all cases and runs, so every case needs a lock name
        // of its own, or a file from another one could be counted as its result.
        const std::string name =
            "test-" + std::to_string(::getpid()) + "-" + std::to_string(index++);
        const std::string file = "velorin-" + name + ".lock";
        c.make(home, file);
        bool existed = true;
        const int fd = port::posix::TakeNamedLock(home, name, "", existed);
        EXPECT_GE(fd, 0);
        EXPECT_FALSE(existed);
        ::close(fd);

        struct stat info {};
        const std::string inHome = home + "/.cache/velorin/" + file;
        // lstat looks at the entry itself, so a link, a folder or another user's file that the
        // case put at this path does not count as our lock file.
        const bool locked = ::lstat(inHome.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                            info.st_uid == ::geteuid();
        // remove returns true only when it deleted something, so this both finds the lock file
        // outside the home and clears it away. Two places are tried because either may have
        // served.
        const bool inFallback = std::filesystem::remove(fallback + "/" + file) ||
                                std::filesystem::remove(systemRuntime + "/" + file);
        EXPECT_EQ(locked ? "home" : inFallback ? "fallback" : "nowhere", c.expected);
        EXPECT_FALSE(std::filesystem::exists(home + "-elsewhere")); // no link was followed
    }
}

TEST(LockFileName, EncodesAndShortensPastTheLimit) {
    // The fixed parts take 8 + 5 = 13 characters, so 242 plain ones are the most that fit in 255,
    // and 243 is the first length to be shortened.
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
        // An escape is three characters and is kept whole or dropped, so up to two may go unused.
        // With limit 40, ten are left for the name: twenty '%' use 9, an x before them makes 10,
        // and two x's only 8.
        EXPECT_GE(file.size() + 2, c.limit); // as much of the name as fits
        EXPECT_TRUE(file.starts_with("velorin-") && file.ends_with(".lock")) << file;
        // The marker, then 16 hex digits of the hash; no escape is cut in half before it.
        const std::size_t marker = file.rfind('~');
        ASSERT_NE(marker, std::string::npos) << file;
        // The marker is 1, the hash 16 and ".lock" 5, so 22 in all. A '~' in the name itself is
        // written %7E, so the last one found can only be the marker.
        EXPECT_EQ(file.size() - marker, 1 + 16 + 5u) << file;
        // The last '%' before the marker must have both its hex digits before it too.
        const std::size_t lastEscape = file.rfind('%', marker);
        EXPECT_TRUE(lastEscape == std::string::npos || lastEscape + 3 <= marker) << file;
    }
    // Names that share their start still get names of their own.
    using port::posix::LockFileName;
    EXPECT_EQ(LockFileName("Velorin", "x11::0 on host", 255),
              "velorin-Velorin@x11%3A%3A0%20on%20host.lock");
    // The kept start is the same for both, so the hash must cover the session as well as the name.
    EXPECT_NE(LockFileName(x246, "a", 255), LockFileName(x246, "b", 255));
    // An '@' in a name must be encoded, since a bare one separates the name from the session.
    EXPECT_NE(LockFileName("a@b", 255), LockFileName("a", "b", 255));
    EXPECT_NE(LockFileName(x246 + "a", 255), LockFileName(x246 + "b", 255));
    EXPECT_NE(LockFileName(x246, 255), LockFileName(x246 + "x", 255));
}

struct FolderCase {
    const char* what;
    // scratch is a second path in the same temporary folder, for a case that needs something
    // beside the folder under test.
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
         // The target would pass on its own; it is the link that must be refused, since it could
         // be pointed elsewhere.
         std::filesystem::create_symlink(scratch, p);
     },
     false},
    {"a file", [](const std::string& p, const std::string&) { WriteFile(p, ""); }, false},
    {"someone else's",
     [](const std::string& p, const std::string&) {
         ::mkdir(p.c_str(), 0700);
         // When the folder cannot be given away it is removed again, which the test takes as the
         // sign to skip this case.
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
        // symlink_status does not follow links, so the link case counts as made whatever its
        // target is. The "missing" case is usable and so is never skipped here.
        if (!c.usable && !std::filesystem::exists(std::filesystem::symlink_status(path))) {
            continue; // could not be made here (giving a folder away needs root)
        }
        const int fd = port::posix::OpenPrivateFolder(path);
        EXPECT_EQ(fd >= 0, c.usable);
        if (fd >= 0) ::close(fd);
        if (c.usable) {
            struct stat info {};
            ASSERT_EQ(::lstat(path.c_str(), &info), 0);
            // Holds both for a folder that was there and for one the call had to create, which
            // must come out private as well.
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
    }
}

} // namespace

#endif // !defined(_WIN32)
