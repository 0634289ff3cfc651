// The saver on a screen of several monitors, made with RandR on Xvfb: the frames on the
// primary monitor at its size, every other monitor black, and input anywhere ending the saver
// as it does on one monitor.
// GoogleTest before Xlib: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "tests/e2e/program_process.h"
#include "tests/x11/x_session.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

using e2e::ProgramProcess;
using e2e::Sandbox;

constexpr int Soon = 5000; // ms: a start, an end

// Two monitors of unlike sizes side by side, the primary on the right, away from the origin.
const x11test::Geometry Left{0, 0, 600, 768};
const x11test::Geometry Primary{600, 0, 424, 500};

class MonitorsE2E : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_EQ(x11test::Shell("xrandr --setmonitor left 600/160x768/200+0+0 screen >/dev/null"),
                  0);
        ASSERT_EQ(
            x11test::Shell("xrandr --setmonitor '*right' 424/110x500/130+600+0 none >/dev/null"),
            0);
        if (GetParam()) windowManager = std::make_unique<x11test::WindowManager>();
        sandbox.writeSettings("[data]\namount=255\nspeed=3\nfull=yes\nfps=no\nback=no\n");
    }
    void TearDown() override {
        windowManager.reset();
        x11test::Shell("xrandr --delmonitor right; xrandr --delmonitor left");
    }

    // The process's viewable window of exactly that geometry, once there; 0 when it does not
    // come.
    Window waitForWindow(ProgramProcess& process, const x11test::Geometry& wanted) {
        Window found = 0;
        x11test::WaitUntil(
            [&] {
                for (Window w : e2e::ViewableWindowsOf(probe.display(), process.pid())) {
                    const x11test::Geometry g = probe.geometry(w);
                    if (g.x == wanted.x && g.y == wanted.y && g.width == wanted.width &&
                        g.height == wanted.height)
                        found = w;
                }
                return found != 0;
            },
            Soon);
        return found;
    }

    std::unique_ptr<x11test::WindowManager> windowManager;
    x11test::Probe probe;
    Sandbox sandbox;
};

TEST_P(MonitorsE2E, FramesOnThePrimaryMonitorAndTheOtherBlack) {
    ProgramProcess process(sandbox, {"/s"});
    const Window saver = waitForWindow(process, Primary);
    ASSERT_NE(saver, 0u) << process.output();
    const Window black = waitForWindow(process, Left);
    ASSERT_NE(black, 0u);
    // The full layout at the primary's size: stars reach beyond the windowed frame's corner.
    ASSERT_TRUE(x11test::WaitUntil([&] { return probe.starPixels(saver, {0, 0, 424, 500}) > 0; }));
    const auto shown = probe.pixels(black, {0, 0, 600, 768});
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](std::uint32_t p) { return p == 0; }));
    EXPECT_EQ(x11test::Shell("xdotool key a"), 0);
    EXPECT_EQ(process.waitForExit(Soon), 0);
    EXPECT_EQ(e2e::ViewableWindowsOf(probe.display(), process.pid()).size(), 0u);
}

TEST_P(MonitorsE2E, InputOverTheBlackMonitorEndsItAsOnTheSaver) {
    struct Case {
        const char* input;
        bool ends;
    } cases[] = {{"xdotool click 2", false},                   // the middle button
                 {"xdotool mousemove_relative -- 9 0", false}, // one axis only
                 {"xdotool click 1", true},
                 {"xdotool click 3", true},
                 {"xdotool mousemove_relative -- 7 7", true},
                 {"xdotool key space", true}};
    for (const auto& c : cases) {
        x11test::Shell("xdotool mousemove 300 300"); // over the black monitor
        ProgramProcess process(sandbox, {"/s"});
        ASSERT_NE(waitForWindow(process, Primary), 0u) << c.input;
        ASSERT_NE(waitForWindow(process, Left), 0u) << c.input;
        x11test::Shell(c.input);
        if (c.ends) {
            EXPECT_EQ(process.waitForExit(Soon), 0) << c.input;
        } else {
            EXPECT_FALSE(process.waitForExit(700).has_value()) << c.input;
            x11test::Shell("xdotool key Escape");
            EXPECT_EQ(process.waitForExit(Soon), 0) << c.input;
        }
    }
}

// The monitors going while the saver runs: its window comes over the whole screen, the black
// one goes, and the frames go on.
TEST_P(MonitorsE2E, WhenTheMonitorsGoTheSaverGoesOnOverTheWholeScreen) {
    ProgramProcess process(sandbox, {"/s"});
    const Window saver = waitForWindow(process, Primary);
    ASSERT_NE(saver, 0u) << process.output();
    ASSERT_NE(waitForWindow(process, Left), 0u);
    ASSERT_EQ(x11test::Shell("xrandr --delmonitor right && xrandr --delmonitor left"), 0);
    EXPECT_EQ(waitForWindow(process, {0, 0, 1024, 768}), saver);
    EXPECT_TRUE(x11test::WaitUntil(
        [&] { return e2e::ViewableWindowsOf(probe.display(), process.pid()).size() == 1; }));
    const auto drawn = probe.pixels(saver, {0, 0, 424, 500});
    EXPECT_TRUE(x11test::WaitUntil([&] {
        return probe.pixels(saver, {0, 0, 424, 500}) != drawn;
    })) << "no frame after the change";
    EXPECT_EQ(x11test::Shell("xdotool key a"), 0);
    EXPECT_EQ(process.waitForExit(Soon), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, MonitorsE2E, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "openbox" : "bare";
                         });

} // namespace
