// The hack under the real XScreenSaver daemon: activated, it shows stars in the daemon's
// window; deactivated, it ends with 0 at once, and the daemon's log shows no X error.
// GoogleTest before Xlib: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "tests/hack/hack_process.h"
#include "tests/hack/installed_tree.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The daemon's settings for a test: nothing but what is asked for, at once.
constexpr const char* QuietSettings = "timeout: 0:30:00\ncycle: 0:00:00\nlock: False\nfade: "
                                      "False\nunfade: False\nsplash: False\n";

// A home of the daemon's own: its settings, the hack it runs, and what the hack's end leaves.
// The daemon refuses to run hacks as root, so as root it runs as nobody.
class DaemonHome {
public:
    // With a hack, the daemon's settings run it; without, the home has no settings yet.
    explicit DaemonHome(const std::optional<fs::path>& hack) {
        std::string pattern = (fs::temp_directory_path() / "velorin-daemon-XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a home");
        home_ = pattern;
        if (hack) {
            // Copied in, so that the daemon's user reaches them whatever the build folder's modes.
            fs::copy_file(*hack, home_ / "velorin");
            fs::copy_file(VELORIN_SOURCE_DIR "/tests/hack/record-exit.sh", home_ / "record-exit");
            std::ofstream(home_ / ".xscreensaver")
                << QuietSettings
                << "mode: one\nselected: 0\nprograms: " << (home_ / "record-exit").string() << " "
                << (home_ / "velorin").string() << " -root \\n\n";
        }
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
            return probe.starPixels(window, {0, 0, 1024, 768}) > 0;
        },
        5000))
        << daemon.output();

    ASSERT_EQ(x11test::Shell(home.shell({"xscreensaver-command", "-deactivate"}) + ">/dev/null"), 0)
        << daemon.output();
    const fs::path status = home.path() / "hack-status";
    // The daemon's helper that runs hacks may take a second or more, on a loaded machine, to act
    // on the deactivation; the hack then ends as its window goes, with 0 all the same.
    EXPECT_TRUE(x11test::WaitUntil([&] { return fs::exists(status); }, 5000)) << daemon.output();
    EXPECT_EQ(ReadFile(status), "0\n") << daemon.output();

    daemon.signal(SIGTERM);
    daemon.waitForExit(5000);
    for (const char* complaint : {"X Error", "X error", "BadWindow", "BadDrawable"})
        EXPECT_EQ(daemon.output().find(complaint), std::string::npos) << daemon.output();
}

INSTANTIATE_TEST_SUITE_P(Hack, DaemonE2E, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "installed" : "built";
                         });

// The entries of the programs: list before the one that names the hack: its index there.
std::optional<int> IndexOfHack(const std::string& settings) {
    const std::size_t list = settings.find("\nprograms:");
    const std::size_t hack = settings.find("velorin --root", list);
    if (list == std::string::npos || hack == std::string::npos) return std::nullopt;
    int entries = 0;
    for (std::size_t at = settings.find("\\n", list); at < hack; at = settings.find("\\n", at + 2))
        ++entries;
    return entries;
}

// Runs a command as the home's user; its exit code, with what it printed in output.
int RunAs(const DaemonHome& home, const std::vector<std::string>& command, std::string& output) {
    e2e::ChildProcess process(home.as(command), {});
    const auto code = process.waitForExit(10000);
    output = process.output();
    return code.value_or(-1);
}

// The last window a log names with the pattern; 0 until it names one.
Window WindowNamed(const std::string& log, const std::regex& pattern) {
    Window window = 0;
    for (std::sregex_iterator i(log.begin(), log.end(), pattern), end; i != end; ++i)
        window = std::stoul((*i)[1].str(), nullptr, 16);
    return window;
}

class AddToXScreenSaverE2E : public ::testing::Test {
protected:
    // Stars in the on-screen part of the window the log names last (a preview is sized after
    // it is made, and may be made again in a new window).
    bool showsStars(const std::function<Window()>& named) {
        return x11test::WaitUntil(
            [&] {
                const Window window = named();
                if (window == 0 || !probe.viewable(window)) return false;
                const x11test::Geometry g = probe.geometry(window);
                Display* display = probe.display();
                const port::Rect shown{
                    std::max(0, -g.x), std::max(0, -g.y),
                    std::min(g.width, DisplayWidth(display, DefaultScreen(display)) - g.x),
                    std::min(g.height, DisplayHeight(display, DefaultScreen(display)) - g.y)};
                return !shown.empty() && probe.starPixels(window, shown) > 0;
            },
            30000); // the daemon and its settings program start slowly on a loaded machine
    }
    // The daemon, asked to run the entry at index, runs the hack and shows its stars.
    void daemonRunsIt(const DaemonHome& home, int index) {
        e2e::ChildProcess daemon(home.as({"xscreensaver", "-no-splash", "-verbose"}), {});
        ASSERT_TRUE(x11test::WaitUntil(
            [&] {
                return x11test::Shell(home.shell({"xscreensaver-command", "-select",
                                                  std::to_string(index + 1)}) +
                                      ">/dev/null 2>&1") == 0;
            },
            30000))
            << daemon.output();
        const std::regex forked(
            "forked \"[^\"]*velorin --root\" in pid [0-9]+ on window (0x[0-9a-f]+)");
        EXPECT_TRUE(showsStars([&] { return WindowNamed(daemon.output(), forked); }))
            << daemon.output();
        x11test::Shell(home.shell({"xscreensaver-command", "-exit"}) + ">/dev/null 2>&1");
        daemon.waitForExit(5000);
    }

    x11test::Probe probe;
    hacktest::InstalledTree installed;
};

// With no ~/.xscreensaver yet, the command makes one from the daemon's own list with the hack
// added; the second time it changes nothing. The daemon then runs it, and the settings program
// lists it: with it selected, its preview shows the stars.
TEST_F(AddToXScreenSaverE2E, WithNoSettingsYetTheDaemonsListGetsItAndBothPrograms) {
    const DaemonHome home(std::nullopt);
    const std::string velorin = (installed / "/usr/bin/velorin").string();
    std::string output;
    ASSERT_EQ(RunAs(home, {velorin, "--add-to-xscreensaver"}, output), 0) << output;
    EXPECT_NE(output.find("xscreensaver-settings"), std::string::npos) << output;
    const fs::path file = home.path() / ".xscreensaver";
    const std::string made = ReadFile(file);

    // The system's list, its lines byte for byte, the last one going on into the hack's.
    std::string system = ReadFile("/etc/X11/app-defaults/XScreenSaver");
    system = system.substr(system.find("\n*programs:") + 2);
    std::string expected;
    for (std::size_t at = 0;;) {
        const std::size_t end = system.find('\n', at);
        const std::string line = system.substr(at, end - at);
        expected += line;
        if (line.empty() || line.back() != '\\') break;
        expected += '\n';
        at = end + 1;
    }
    expected += "\\\n\t\t\t\t" + (installed / "/usr/libexec/xscreensaver/velorin").string() +
                " --root\t\t\t\t    \\n\n";
    const std::size_t list = made.find("\nprograms:");
    ASSERT_NE(list, std::string::npos) << made;
    EXPECT_EQ(made.substr(list + 1), expected);

    ASSERT_EQ(RunAs(home, {velorin, "--add-to-xscreensaver"}, output), 0) << output;
    EXPECT_NE(output.find("nothing to do"), std::string::npos) << output;
    EXPECT_EQ(ReadFile(file), made);

    const auto index = IndexOfHack(made);
    ASSERT_TRUE(index);
    std::ofstream(file, std::ios::app)
        << QuietSettings << "mode: one\nselected: " << *index << "\n";
    daemonRunsIt(home, *index);

    e2e::ChildProcess settings(home.as({"xscreensaver-settings", "--debug"}), {});
    // The preview's child names its window and the parent its fork, in either order.
    const std::regex preview("XSCREENSAVER_WINDOW=(0x[0-9A-Fa-f]+)");
    EXPECT_TRUE(showsStars([&] {
        const std::string log = settings.output();
        return log.find("(velorin)") == std::string::npos ? 0 : WindowNamed(log, preview);
    })) << settings.output();
    settings.signal(SIGTERM);
    settings.waitForExit(5000);
}

// A settings file of the user's keeps every byte: the hack's entry comes after the last one.
TEST_F(AddToXScreenSaverE2E, TheUsersSettingsKeepEveryByte) {
    const DaemonHome home(std::nullopt);
    const fs::path file = home.path() / ".xscreensaver";
    const std::string before = std::string("# My settings\n") + QuietSettings +
                               "mode:\t\tone\nselected:\t1\n\nprograms:\t\t\\\n"
                               "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
                               "-\t\t\t\tqix --root\t\t\t\t    \\n\n\n"
                               "pointerHysteresis:\t10\n";
    std::ofstream(file) << before;
    if (geteuid() == 0) x11test::Shell("chown nobody:nogroup '" + file.string() + "'");
    std::string output;
    ASSERT_EQ(
        RunAs(home, {(installed / "/usr/bin/velorin").string(), "--add-to-xscreensaver"}, output),
        0)
        << output;
    const std::string entry = "\\\n\t\t\t\t" +
                              (installed / "/usr/libexec/xscreensaver/velorin").string() +
                              " --root\t\t\t\t    \\n";
    std::string expected = before;
    expected.insert(before.find("\n\npointer"), entry);
    EXPECT_EQ(ReadFile(file), expected);
    daemonRunsIt(home, 2);
}

} // namespace
