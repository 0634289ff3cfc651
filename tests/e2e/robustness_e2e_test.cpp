// The program where the system lets it down: no font at all, its window destroyed by another
// client, its memory running out as it starts. Real processes on Xvfb.
#include <gtest/gtest.h>

#include "tests/e2e/program_process.h"
#include "tests/x11/x_session.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using e2e::ChildProcess;
using e2e::Sandbox;

constexpr int Soon = 5000;

using Environment = std::vector<std::pair<std::string, std::string>>;

// The program with the sandbox's folders and more variables of the case's own.
std::unique_ptr<ChildProcess> Start(const Sandbox& sandbox, const std::string& mode,
                                    Environment more = {}) {
    more.emplace_back("XDG_CONFIG_HOME", (sandbox.root() / "config").string());
    more.emplace_back("XDG_RUNTIME_DIR", (sandbox.root() / "runtime").string());
    return std::make_unique<ChildProcess>(std::vector<std::string>{VELORIN_PROGRAM, mode}, more);
}

using WindowTest = std::function<bool(const x11test::Probe&, Window)>;

bool IsSaver(const x11test::Probe& probe, Window w) {
    const x11test::Geometry g = probe.geometry(w);
    return g.width == 1024 && g.height == 768;
}
bool IsDialog(const x11test::Probe& probe, Window w) {
    return probe.textProperty(w, "_NET_WM_NAME") == "Velorin Config";
}
bool IsReport(const x11test::Probe& probe, Window w) {
    return probe.textProperty(w, "_NET_WM_NAME") == "velorin";
}

Window WaitForWindow(const x11test::Probe& probe, ChildProcess& process, const WindowTest& wanted) {
    Window found = 0;
    x11test::WaitUntil(
        [&] {
            for (Window w : e2e::ViewableWindowsOf(probe.display(), process.pid()))
                if (wanted(probe, w)) found = w;
            return found != 0;
        },
        Soon);
    return found;
}

const std::string BadSettings = "[data]\namount=lots\nspeed=1\nfull=no\nfps=no\nback=no\n";

// What each mode shows first, and how the user ends it.
struct Shown {
    const char* name;
    const char* mode;
    std::string settings;
    WindowTest window;
};
const Shown Modes[] = {
    {"saver", "/s", "[data]\namount=35\nspeed=1\nfull=yes\nfps=yes\nback=no\n", IsSaver},
    {"dialog", "/c", "", IsDialog},
    {"report", "/s", BadSettings, IsReport},
};

// With no font that fontconfig can find, the program draws with the one it carries.
TEST(NoFontE2E, EachModeShowsAndEndsWithTheFontItCarries) {
    x11test::Probe probe;
    Sandbox sandbox;
    const std::filesystem::path config = sandbox.root() / "no-fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                             "<fontconfig></fontconfig>\n";
    const Environment noFonts = {{"FONTCONFIG_FILE", config.string()},
                                 {"FONTCONFIG_PATH", sandbox.root().string()},
                                 {"XDG_DATA_HOME", sandbox.root().string()},
                                 {"HOME", sandbox.root().string()}};
    for (const Shown& c : Modes) {
        SCOPED_TRACE(c.name);
        sandbox.writeSettings(c.settings);
        const auto process = Start(sandbox, c.mode, noFonts);
        const Window window = WaitForWindow(probe, *process, c.window);
        ASSERT_NE(window, 0u) << process->output();
        if (std::string(c.name) == "saver") {
            // The full-screen counter, white digits at (20, 20) after the first second.
            EXPECT_TRUE(x11test::WaitUntil([&] {
                int white = 0;
                for (std::uint32_t p : probe.pixels(window, {20, 20, 60, 36}))
                    white += p == 0xFFFFFF;
                return white > 10;
            })) << process->output();
            x11test::Shell("xdotool key a");
        } else if (std::string(c.name) == "dialog") {
            const x11test::Geometry g = probe.geometry(window);
            x11test::Shell("xdotool mousemove " + std::to_string(g.x + 356) + " " +
                           std::to_string(g.y + 52) + " click 1"); // Cancel
        } else {
            x11test::Shell("xdotool key Return");
        }
        EXPECT_EQ(process->waitForExit(Soon), 0) << process->output();
    }
}

// Another client destroys the window the user sees: the program ends as a close ends it, and
// gives up its lock, so the next start runs.
class WindowTakenAwayE2E : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) windowManager = std::make_unique<x11test::WindowManager>();
    }
    std::unique_ptr<x11test::WindowManager> windowManager;
    x11test::Probe probe;
    Sandbox sandbox;
};

TEST_P(WindowTakenAwayE2E, TheProgramEndsAndTheNextStartRuns) {
    for (const Shown& c : Modes) {
        SCOPED_TRACE(c.name);
        sandbox.writeSettings(c.settings);
        const auto process = Start(sandbox, c.mode);
        const Window window = WaitForWindow(probe, *process, c.window);
        ASSERT_NE(window, 0u) << process->output();
        XDestroyWindow(probe.display(), window);
        XSync(probe.display(), False);
        EXPECT_EQ(process->waitForExit(Soon), 0) << process->output();

        sandbox.writeSettings("");
        const auto next = Start(sandbox, "/s");
        EXPECT_NE(WaitForWindow(probe, *next, IsSaver), 0u) << next->output();
        x11test::Shell("xdotool key a");
        EXPECT_EQ(next->waitForExit(Soon), 0) << next->output();
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, WindowTakenAwayE2E, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "openbox" : "bare";
                         });

// Memory runs out while the saver starts, at each of its large allocations in turn: the user
// gets the report and then a saver that a key ends, or the program ends; never a screen that
// nothing dismisses.
TEST(StartUpFailureE2E, EveryLargeAllocationFailingLeavesSomethingAKeyEnds) {
    x11test::Probe probe;
    Sandbox sandbox;
    constexpr int Tries = 16;
    int failed = 0;
    for (const char* layout : {"full=yes", "full=no"}) {
        sandbox.writeSettings(std::string("[data]\namount=35\nspeed=1\n") + layout +
                              "\nfps=yes\nback=yes\n");
        int nth = 1;
        for (; nth <= Tries; ++nth) {
            SCOPED_TRACE(std::string(layout) + ", large allocation " + std::to_string(nth));
            const auto process = Start(sandbox, "/s",
                                       {{"LD_PRELOAD", VELORIN_FAIL_ALLOC},
                                        {"VELORIN_FAIL_ALLOC", "1000000:" + std::to_string(nth)}});
            // A report waits for Return, a saver ends on it.
            for (int press = 0; press < 6 && !process->waitForExit(700); ++press)
                x11test::Shell("xdotool key Return");
            const auto code = process->waitForExit(Soon);
            const std::string output = process->output();
            EXPECT_TRUE(code.has_value()) << output;
            if (!code) break;
            if (output.find("fail_alloc: an allocation failed") == std::string::npos) break;
            ++failed;
        }
        EXPECT_LE(nth, Tries) << "more large allocations than expected";
    }
    EXPECT_GT(failed, 1); // the shim did its work
}

} // namespace
