// The hack under the real XScreenSaver daemon: activated, it shows stars in the daemon's
// window; deactivated, it ends with 0 at once, and the daemon's log shows no X error.
// GoogleTest before Xlib: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "tests/hack/hack_process.h"
#include "tests/hack/installed_tree.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A home of the daemon's own: its settings, the hack it runs, and what the hack's end leaves.
// The daemon refuses to run hacks as root, so as root it runs as nobody.
class DaemonHome {
public:
    explicit DaemonHome(const fs::path& hack) {
        std::string pattern = (fs::temp_directory_path() / "velorin-daemon-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a home");
        home_ = pattern;
        // Copied in, so that the daemon's user reaches them whatever the build folder's modes.
        fs::copy_file(hack, home_ / "velorin");
        fs::copy_file(VELORIN_SOURCE_DIR "/tests/hack/record-exit.sh", home_ / "record-exit");
        std::ofstream(home_ / ".xscreensaver")
            << "timeout: 0:30:00\ncycle: 0:00:00\nlock: False\nfade: False\nunfade: False\n"
               "splash: False\nmode: one\nselected: 0\nprograms: "
            << (home_ / "record-exit").string() << " " << (home_ / "velorin").string()
            << " -root \\n\n";
        fs::create_directories(home_ / ".config");
        fs::permissions(home_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        if (geteuid() == 0) x11test::Shell("chown -R nobody:nogroup '" + home_.string() + "'");
    }
    ~DaemonHome() {
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }
    const fs::path& path() const { return home_; }

    // A command as the daemon's user, with its home.
    std::vector<std::string> as(std::vector<std::string> command) const {
        std::vector<std::string> line;
        if (geteuid() == 0)
            line = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
        line.insert(line.end(), {"env", "HOME=" + home_.string(),
                                 "XDG_CONFIG_HOME=" + (home_ / ".config").string()});
        line.insert(line.end(), command.begin(), command.end());
        return line;
    }
    std::string shell(const std::vector<std::string>& command) const {
        std::string text;
        for (const std::string& word : as(command)) text += "'" + word + "' ";
        return text;
    }

private:
    fs::path home_;
};

class DaemonE2E : public ::testing::TestWithParam<bool> {
protected:
    x11test::Probe probe;
};

TEST_P(DaemonE2E, ActivatedItShowsStarsDeactivatedItEndsWithZero) {
    std::unique_ptr<hacktest::InstalledTree> installed;
    fs::path hack = VELORIN_HACK;
    if (GetParam()) {
        installed = std::make_unique<hacktest::InstalledTree>();
        hack = *installed / "/usr/libexec/xscreensaver/velorin";
    }
    const DaemonHome home(hack);
    e2e::ChildProcess daemon(home.as({"xscreensaver", "-no-splash", "-verbose"}), {});

    // The daemon answers once it is up.
    ASSERT_TRUE(x11test::WaitUntil(
        [&] {
            return x11test::Shell(home.shell({"xscreensaver-command", "-activate"}) +
                                  ">/dev/null 2>&1") == 0;
        },
        10000))
        << daemon.output();
    // It names the window it runs the hack on.
    std::smatch found;
    const std::regex onWindow(
        "forked \"[^\"]*velorin[^\"]*\" in pid [0-9]+ on window (0x[0-9a-f]+)");
    std::string log;
    ASSERT_TRUE(x11test::WaitUntil(
        [&] {
            log = daemon.output();
            return std::regex_search(log, found, onWindow);
        },
        5000))
        << log;
    const Window window = std::stoul(found[1].str(), nullptr, 16);
    EXPECT_TRUE(x11test::WaitUntil(
        [&] {
            return hacktest::StarPixels(probe, window, {0, 0, 1024, 768}) > 0;
        },
        5000))
        << daemon.output();

    ASSERT_EQ(x11test::Shell(home.shell({"xscreensaver-command", "-deactivate"}) + ">/dev/null"),
              0);
    const fs::path status = home.path() / "hack-status";
    EXPECT_TRUE(x11test::WaitUntil([&] { return fs::exists(status); }, 1000)) << daemon.output();
    EXPECT_EQ(ReadFile(status), "0\n");

    daemon.signal(SIGTERM);
    daemon.waitForExit(5000);
    for (const char* complaint : {"X Error", "X error", "BadWindow", "BadDrawable"})
        EXPECT_EQ(daemon.output().find(complaint), std::string::npos) << daemon.output();
}

INSTANTIATE_TEST_SUITE_P(Hack, DaemonE2E, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "installed" : "built";
                         });

} // namespace
