// The single-instance guard where its lock place is in doubt: copies started with and without
// a runtime folder, another display of the same user, another user's lock in a shared runtime
// folder, a user without a home, a name past the file-name limit. Real processes on Xvfb;
// the cases with a second user switch to nobody with setpriv, which needs root.
#include <gtest/gtest.h>

#include "tests/e2e/child_process.h"
#include "tests/e2e/program_process.h"
#include "tests/x11/x_session.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::ChildProcess;

constexpr int Soon = 5000;
constexpr uid_t Nobody = 65534;
const std::vector<std::string> AsNobody = {"setpriv", "--reuid=nobody", "--regid=nogroup",
                                           "--clear-groups"};

class LockGuardE2E : public ::testing::Test {
protected:
    // The saver copied under a name of the case's own: its title names the lock, so that the
    // cases, which may share the private folder in /tmp, never meet. A copy rather than a
    // link, so that another user can run it wherever the build tree is.
    void UseProgramName(const std::string& name) {
        program_ = sandbox_.root() / name;
        fs::copy_file(VELORIN_PROGRAM, program_);
        fs::permissions(program_, fs::perms::owner_all | fs::perms::group_exec |
                                      fs::perms::group_read | fs::perms::others_exec |
                                      fs::perms::others_read);
        // Others may pass through the sandbox, to the runtime folder and the program.
        fs::permissions(sandbox_.root(),
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }

    fs::path runtime() const { return sandbox_.root() / "runtime"; }

    // A lock file left in a private folder of /tmp, removed after the case.
    void RemoveAfterwards(uid_t user, const std::string& file) {
        leftovers_.push_back("/tmp/velorin-" + std::to_string(user) + "/" + file);
    }

    void TearDown() override {
        for (const fs::path& file : leftovers_) fs::remove(file);
        // The lock files of this case's name in the user's lock folder.
        if (program_.empty()) return;
        std::string start = "velorin-";
        for (const unsigned char c : program_.filename().string()) {
            static constexpr char Hex[] = "0123456789ABCDEF";
            if (std::isalnum(c) || c == '_' || c == '-')
                start += static_cast<char>(c);
            else
                start += {'%', Hex[c >> 4], Hex[c & 15]};
        }
        start = start.substr(0, 40);
        const passwd* user = ::getpwuid(::geteuid());
        if (user == nullptr) return;
        std::error_code missing;
        for (const auto& entry :
             fs::directory_iterator(fs::path(user->pw_dir) / ".cache/velorin", missing))
            if (entry.path().filename().string().starts_with(start)) fs::remove(entry.path());
    }

    std::unique_ptr<ChildProcess> StartCopy(const std::vector<std::string>& prefix = {}) {
        std::vector<std::string> argv = prefix;
        argv.push_back(program_.string());
        argv.push_back("/s");
        return std::make_unique<ChildProcess>(
            argv, std::vector<std::pair<std::string, std::string>>{
                      {"XDG_CONFIG_HOME", (sandbox_.root() / "config").string()},
                      {"XDG_RUNTIME_DIR", runtime().string()}});
    }

    // The first copy shows its saver and keeps running; a second ends at once with 0.
    void ExpectOneCopyOnly(const std::vector<std::string>& prefix = {}) {
        const auto first = StartCopy(prefix);
        EXPECT_TRUE(x11test::WaitUntil(
            [&] { return !e2e::ViewableWindowsOf(probe_.display(), first->pid()).empty(); }, Soon))
            << first->output();
        ASSERT_FALSE(first->waitForExit(500).has_value()) << "the first copy ended";
        const auto second = StartCopy(prefix);
        EXPECT_EQ(second->waitForExit(Soon), 0) << "a second copy ran: " << second->output();
        EXPECT_TRUE(first->running());
    }

    x11test::Probe probe_;
    e2e::Sandbox sandbox_;
    fs::path program_;
    std::vector<fs::path> leftovers_;
};

bool HeldByAnother(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

TEST_F(LockGuardE2E, AnotherUsersLockInASharedRuntimeFolderIsIgnored) {
    if (::geteuid() != 0) GTEST_SKIP() << "a second user needs root (setpriv)";
    UseProgramName("shared" + std::to_string(::getpid()));
    fs::permissions(runtime(), fs::perms::all | fs::perms::sticky_bit);
    const std::string file = "velorin-" + program_.filename().string() + ".lock";
    RemoveAfterwards(::geteuid(), file);
    // nobody makes our lock file, readable and writable by all, and holds it.
    std::vector<std::string> holderCommand = AsNobody;
    holderCommand.insert(holderCommand.end(),
                         {"sh", "-c", "umask 0 && exec 9>>\"$0\" && flock -n 9 && exec sleep 600",
                          (runtime() / file).string()});
    ChildProcess holder(holderCommand, {});
    ASSERT_TRUE(x11test::WaitUntil([&] { return HeldByAnother(runtime() / file); }, Soon))
        << holder.output();
    struct stat info {};
    ASSERT_EQ(::stat((runtime() / file).c_str(), &info), 0);
    ASSERT_EQ(info.st_uid, Nobody);
    ASSERT_EQ(info.st_mode & 0777, 0666u);

    ExpectOneCopyOnly();
    EXPECT_TRUE(holder.running());
}

// The lock's place does not depend on the environment: a copy started without a runtime
// folder (over ssh, from cron) meets the one started with it.
TEST_F(LockGuardE2E, ACopyWithoutTheRuntimeFolderStillHandsOver) {
    UseProgramName("noruntime" + std::to_string(::getpid()));
    const auto first = StartCopy();
    EXPECT_TRUE(x11test::WaitUntil(
        [&] { return !e2e::ViewableWindowsOf(probe_.display(), first->pid()).empty(); }, Soon))
        << first->output();
    const auto second = StartCopy({"env", "-u", "XDG_RUNTIME_DIR"});
    EXPECT_EQ(second->waitForExit(Soon), 0) << "a second copy ran: " << second->output();
    EXPECT_TRUE(first->running());
}

// One lock per display session: the user's saver on one display does not stop the dialog or
// the saver on another.
TEST_F(LockGuardE2E, AnotherDisplayIsAnotherSession) {
    UseProgramName("twodisplays" + std::to_string(::getpid()));
    const auto first = StartCopy();
    EXPECT_TRUE(x11test::WaitUntil(
        [&] { return !e2e::ViewableWindowsOf(probe_.display(), first->pid()).empty(); }, Soon))
        << first->output();
    x11test::XServer other;
    Display* otherDisplay = XOpenDisplay(other.name().c_str());
    ASSERT_NE(otherDisplay, nullptr);
    for (const char* mode : {"/c", "/s"}) {
        SCOPED_TRACE(mode);
        ChildProcess second({"env", "DISPLAY=" + other.name(), program_.string(), mode},
                            {{"XDG_CONFIG_HOME", (sandbox_.root() / "config").string()},
                             {"XDG_RUNTIME_DIR", runtime().string()}});
        EXPECT_TRUE(x11test::WaitUntil(
            [&] { return !e2e::ViewableWindowsOf(otherDisplay, second.pid()).empty(); }, Soon))
            << second.output();
        EXPECT_TRUE(second.running());
    }
    XCloseDisplay(otherDisplay);
    EXPECT_TRUE(first->running());
}

TEST_F(LockGuardE2E, ARuntimeFolderWeCannotWriteLeavesThePrivateFolder) {
    if (::geteuid() != 0) GTEST_SKIP() << "root ignores modes: the saver runs as nobody (setpriv)";
    UseProgramName("readonly" + std::to_string(::getpid()));
    ASSERT_EQ(::chown(runtime().c_str(), Nobody, Nobody), 0);
    fs::permissions(runtime(), fs::perms::owner_read | fs::perms::owner_exec);
    RemoveAfterwards(Nobody, "velorin-" + program_.filename().string() + ".lock");

    ExpectOneCopyOnly(AsNobody);
    EXPECT_TRUE(fs::is_empty(runtime()));
}

// 85 two-byte characters: percent-encoded, the lock name would be 523 bytes long.
TEST_F(LockGuardE2E, AProgramNamePastTheFileNameLimitStillGuards) {
    std::string name;
    for (int i = 0; i < 85; ++i) name += "\xC3\xA9";
    UseProgramName(name);

    ExpectOneCopyOnly();
}

} // namespace
