// The settings dialog and the saver it configures, as real processes on Xvfb.
#include <gtest/gtest.h>

#include "tests/e2e/program_process.h"
#include "tests/x11/x_session.h"

#include <X11/Xutil.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::ProgramProcess;
using e2e::Sandbox;

constexpr int Soon = 5000;

class DialogE2E : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) windowManager = std::make_unique<x11test::WindowManager>();
    }

    Window waitForDialog(ProgramProcess& process) {
        Window found = 0;
        x11test::WaitUntil(
            [&] {
                for (Window w : e2e::ViewableWindowsOf(probe.display(), process.pid()))
                    if (probe.textProperty(w, "_NET_WM_NAME") == "Velorin Config") found = w;
                return found != 0;
            },
            Soon);
        return found;
    }

    // Clicks a point of the dialog's client area.
    void click(Window dialog, int x, int y) {
        const x11test::Geometry g = probe.geometry(dialog);
        x11test::Shell("xdotool mousemove " + std::to_string(g.x + x) + " " +
                       std::to_string(g.y + y) + " click 1");
    }

    std::string settings() const {
        std::ifstream in(sandbox.settingsFile());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::unique_ptr<x11test::WindowManager> windowManager;
    x11test::Probe probe;
    Sandbox sandbox;
};

TEST_P(DialogE2E, TwoStepsUpAndOkStoreTheSettings) {
    ProgramProcess process(sandbox, {"/c"});
    const Window dialog = waitForDialog(process);
    ASSERT_NE(dialog, 0u) << process.output();
    const x11test::Geometry g = probe.geometry(dialog);
    EXPECT_EQ(g.width, 412);
    EXPECT_EQ(g.height, 273);
    click(dialog, 266, 13); // the star count's up arrow
    click(dialog, 266, 13);
    click(dialog, 356, 20); // OK
    EXPECT_EQ(process.waitForExit(Soon), 0);
    EXPECT_EQ(settings(), "[data]\namount=37\nspeed=1\nfull=no\nfps=no\nback=no\n");
}

TEST_P(DialogE2E, CancelWritesNothing) {
    ProgramProcess process(sandbox, {"/c"});
    const Window dialog = waitForDialog(process);
    ASSERT_NE(dialog, 0u);
    click(dialog, 266, 13);
    click(dialog, 356, 52); // Cancel
    EXPECT_EQ(process.waitForExit(Soon), 0);
    EXPECT_FALSE(std::filesystem::exists(sandbox.settingsFile()));
}

// A dialog of one fixed size with a close box: the window manager is asked for a dialog and
// held to one size, so a window manager that follows the EWMH offers it neither resizing nor
// maximising. openbox 3.6 offers minimising to every window it manages, whatever the window
// asks, and draws a maximise button that does nothing; neither is ours to take away.
TEST_P(DialogE2E, IsAFixedSizeDialogThatTheWindowManagerNeitherResizesNorMaximises) {
    ProgramProcess process(sandbox, {"/c"});
    const Window dialog = waitForDialog(process);
    ASSERT_NE(dialog, 0u) << process.output();
    const std::vector<long> type = probe.longsProperty(dialog, "_NET_WM_WINDOW_TYPE");
    ASSERT_EQ(type.size(), 1u);
    EXPECT_EQ(static_cast<Atom>(type[0]), probe.atom("_NET_WM_WINDOW_TYPE_DIALOG"));
    // WM_NORMAL_HINTS: flags, then x, y, width, height, then the least and the greatest size.
    const std::vector<long> hints = probe.longsProperty(dialog, "WM_NORMAL_HINTS");
    ASSERT_GE(hints.size(), 9u);
    EXPECT_EQ(hints[0] & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ(std::vector<long>(hints.begin() + 5, hints.begin() + 9),
              (std::vector<long>{412, 273, 412, 273}));
    if (!GetParam()) return;

    std::set<std::string> allowed;
    x11test::WaitUntil(
        [&] {
            for (long action : probe.longsProperty(dialog, "_NET_WM_ALLOWED_ACTIONS")) {
                char* name = XGetAtomName(probe.display(), static_cast<Atom>(action));
                if (name) allowed.insert(name);
                if (name) XFree(name);
            }
            return !allowed.empty();
        },
        Soon);
    EXPECT_TRUE(allowed.count("_NET_WM_ACTION_CLOSE"));
    EXPECT_TRUE(allowed.count("_NET_WM_ACTION_MOVE"));
    for (const char* refused :
         {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        EXPECT_FALSE(allowed.count(refused)) << refused;
    click(dialog, 356, 52); // Cancel
    EXPECT_EQ(process.waitForExit(Soon), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, DialogE2E, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "openbox" : "bare";
                         });

TEST(SaverSettingsE2E, FullScreenWithTheCounterShowsANumberAt2020) {
    x11test::Probe probe;
    Sandbox sandbox;
    sandbox.writeSettings("[data]\namount=35\nspeed=1\nfull=yes\nfps=yes\nback=no\n");
    ProgramProcess process(sandbox, {"/s"});
    Window saver = 0;
    ASSERT_TRUE(x11test::WaitUntil(
        [&] {
            auto windows = e2e::ViewableWindowsOf(probe.display(), process.pid());
            if (!windows.empty()) saver = windows.front();
            return saver != 0;
        },
        Soon));
    // Within two seconds a white number stands in the cell at (20, 20); nothing above it.
    auto whiteIn = [&](const port::Rect& area) {
        int count = 0;
        for (std::uint32_t p : probe.pixels(saver, area)) count += p == 0xFFFFFF;
        return count;
    };
    EXPECT_TRUE(x11test::WaitUntil([&] { return whiteIn({20, 20, 80, 32}) >= 12; }, 2500));
    x11test::Shell("xdotool key Escape");
    EXPECT_EQ(process.waitForExit(Soon), 0);
}

} // namespace
