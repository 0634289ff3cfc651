// The saver as users meet it: a real process on a real X server, driven with xdotool.
// GoogleTest before Xlib: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "tests/e2e/program_process.h"
#include "tests/x11/x_session.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

using e2e::ProgramProcess;
using e2e::Sandbox;

// Starts the program in a Sandbox with a given command line, finds its window by process id over
// the Probe's own X connection, then sends keys, clicks or signals and checks the exit code. The
// fixture's tests run twice, on a bare server and under a window manager. Input is sent after the
// window is up, since an earlier key or click would go elsewhere. Soon bounds the waits for a
// start or an end.
constexpr int Soon = 5000; // ms: a start, an end

class SaverE2E : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) windowManager = std::make_unique<x11test::WindowManager>();
    }

    // Waits for the saver's window to cover the screen; 0 when it does not.
    Window waitForSaverWindow(ProgramProcess& process) {
        Window found = 0;
        x11test::WaitUntil(
            [&] {
                for (Window w : e2e::ViewableWindowsOf(probe.display(), process.pid())) {
                    const x11test::Geometry g = probe.geometry(w);
                    // An exact fit is asked for, so a window still being placed or sized is passed
                    // over until a later poll. The numbers are those of a 1024 by 768 test screen;
                    // on another size this returns 0 after Soon.
                    if (g.x == 0 && g.y == 0 && g.width == 1024 && g.height == 768) found = w;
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

TEST_P(SaverE2E, AnythingButASwitchEndsAtOnceAndShowsNothing) {
    // Every window mapped on the display meanwhile, by any client, is seen.
    XSelectInput(probe.display(), probe.root(), SubstructureNotifyMask);
    auto mappedSince = [&] {
        // XSync waits for the server's answer, so the maps it has already made are in the queue
        // before XPending looks. Without it a late MapNotify would be counted for the next command
        // line.
        XSync(probe.display(), False);
        int mapped = 0;
        while (XPending(probe.display())) {
            XEvent event;
            XNextEvent(probe.display(), &event);
            mapped += event.type == MapNotify;
        }
        return mapped;
    };
    // Throws away what was mapped before the first start, such as the window manager's own
    // windows, which would else count against the program.
    mappedSince();
    const std::vector<std::vector<std::string>> lines = {
        {}, {"/S"}, {"/s:1"}, {"x"}, {"/p", "123"}};
    for (const auto& arguments : lines) {
        ProgramProcess process(sandbox, arguments);
        // waitForExit gives an empty optional on a timeout, which is not equal to 0, so a copy
        // that hangs fails here too.
        EXPECT_EQ(process.waitForExit(Soon), 0) << (arguments.empty() ? "" : arguments[0]);
        EXPECT_EQ(mappedSince(), 0) << (arguments.empty() ? "" : arguments[0]);
    }
}

TEST_P(SaverE2E, TheSaverCoversTheScreenShowsStarsAndEndsOnAKey) {
    ProgramProcess process(sandbox, {"/s"});
    const Window window = waitForSaverWindow(process);
    ASSERT_NE(window, 0u) << process.output();
    // The windowed layout's frame: stars within (180, 100) - (844, 678), none drawn outside.
    ASSERT_TRUE(x11test::WaitUntil([&] {
        return probe.starPixels(window, {180, 100, 844, 678}) > 0;
    }));
    EXPECT_EQ(probe.starPixels(window, {0, 0, 1024, 100}), 0);
    EXPECT_EQ(x11test::Shell("xdotool key a"), 0);
    EXPECT_EQ(process.waitForExit(Soon), 0);
}

// Frames restore only what the last one drew: after some seconds of 128 stars, what shows of
// them is one frame's dots (two, should the look fall between the puts of a frame), not the
// trails of thousands.
TEST_P(SaverE2E, AfterSomeSecondsOnlyTheLastFramesStarsShow) {
    struct Case {
        bool full;
        port::Rect frame;
    } cases[] = {{true, {0, 0, 1024, 768}}, {false, {180, 100, 844, 678}}};
    constexpr int DrawnStars = 128; // amount 255
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full ? "full screen" : "windowed");
        sandbox.writeSettings(std::string("[data]\namount=255\nspeed=3\nfull=") +
                              (c.full ? "yes" : "no") + "\nfps=no\nback=no\n");
        ProgramProcess process(sandbox, {"/s"});
        const Window window = waitForSaverWindow(process);
        ASSERT_NE(window, 0u) << process.output();
        ASSERT_TRUE(x11test::WaitUntil([&] { return probe.starPixels(window, c.frame) > 0; }));
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const int shown = probe.starPixels(window, c.frame);
        EXPECT_GT(shown, 0);
        // Room for two frames of 128 stars at four pixels each: 1024 pixels. Trails from three
        // seconds of frames would go well past it.
        EXPECT_LE(shown, 2 * 4 * DrawnStars);
        x11test::Shell("xdotool key Escape");
        EXPECT_EQ(process.waitForExit(Soon), 0);
    }
}

TEST_P(SaverE2E, ArgumentsAroundTheSwitchStillRunTheSaver) {
    const std::vector<std::vector<std::string>> lines = {{"", "/s"}, {"/s", "more", "words"}};
    for (const auto& arguments : lines) {
        ProgramProcess process(sandbox, arguments);
        ASSERT_NE(waitForSaverWindow(process), 0u) << arguments[0] << arguments[1];
        x11test::Shell("xdotool key space");
        EXPECT_EQ(process.waitForExit(Soon), 0);
    }
}

TEST_P(SaverE2E, MouseInputThatEndsAndThatDoesNot) {
    struct Case {
        const char* input;
        bool ends;
    } cases[] = {{"xdotool click 2", false},                   // the middle button
                 {"xdotool mousemove_relative -- 9 0", false}, // one axis only
                 {"xdotool key alt", false},
                 {"xdotool key F10", false},
                 {"xdotool click 3", true},
                 {"xdotool mousemove_relative -- 7 7", true},
                 {"xdotool click 1", true}};
    for (const auto& c : cases) {
        // Starts from a point well inside the screen: a relative move from the far corner would be
        // cut off at the edge, and 7 7 might then move nothing.
        x11test::Shell("xdotool mousemove 400 300");
        ProgramProcess process(sandbox, {"/s"});
        ASSERT_NE(waitForSaverWindow(process), 0u);
        x11test::Shell(c.input);
        if (c.ends) {
            EXPECT_EQ(process.waitForExit(Soon), 0) << c.input;
        } else {
            // No exit within 700 ms is taken as ignored input. The Escape that follows shows that
            // the same process still listens, and ends it before the next case.
            EXPECT_FALSE(process.waitForExit(700).has_value()) << c.input;
            x11test::Shell("xdotool key Escape");
            EXPECT_EQ(process.waitForExit(Soon), 0) << c.input;
        }
    }
}

TEST_P(SaverE2E, TerminationSignalsEndItTheOrderlyWay) {
    for (int number : {SIGTERM, SIGINT, SIGHUP}) {
        ProgramProcess process(sandbox, {"/s"});
        ASSERT_NE(waitForSaverWindow(process), 0u);
        process.signal(number);
        // By default these signals kill a process before it can return an exit code, so a 0 means
        // the program caught the signal and left by itself.
        EXPECT_EQ(process.waitForExit(Soon), 0) << number;
    }
}

INSTANTIATE_TEST_SUITE_P(WindowManager, SaverE2E, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "openbox" : "bare";
                         });

TEST(SaverE2ENoDisplay, WithoutADisplayItSaysSoAndExitsWith1) {
    Sandbox sandbox;
    const char* saved = std::getenv("DISPLAY");
    // A copy, because the setenv below may overwrite or release the text that getenv points to.
    const std::string display = saved ? saved : "";
    setenv("DISPLAY", ":4999", 1);
    ProgramProcess process(sandbox, {"/s"});
    // The child has its environment from its start, so the parent's can be put back at once for
    // the tests that follow.
    setenv("DISPLAY", display.c_str(), 1);
    EXPECT_EQ(process.waitForExit(Soon), 1);
    EXPECT_NE(process.output().find("display"), std::string::npos) << process.output();
}

} // namespace
