// The saver (/s) on real compositors: its frames against the headless ones, on one output and
// on two, at scale 1 and 2, on the layer shell and as a full-screen toplevel; what ends it and
// what does not; the compositor going away.
#include "tests/wayland/reference_frames.h"
#include "tests/wayland/wayland_case.h"
#include "tests/wayland/wayland_program.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace {

using e2e::Sandbox;
using waytest::Environment;
using waytest::Soon;
using waytest::WaylandProgram;

std::string Ini(bool full) {
    return std::string("[data]\namount=200\nspeed=3\nfull=") + (full ? "yes" : "no") +
           "\nfps=yes\nback=yes\n";
}

const Environment NoLayerShell = {{"VELORIN_WAYLAND_NO_LAYER_SHELL", "1"}};

Environment Plus(Environment a, const Environment& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The screen shows one of the saver's headless frames: a compositor shows one whole commit at
// a time. Until the first frame is shown the screen may hold the window's first paint, the
// backdrop alone, without a white star; the look waits for a change then. The counter ticks
// after a second of real time, which the headless run (its clock standing still) never sees,
// so the look must come within that second.
void ExpectAHeadlessFrame(waytest::Compositor& compositor, const std::string& output,
                          port::Size logical, const std::string& ini, int scale) {
    const auto start = std::chrono::steady_clock::now();
    port::Image shot;
    auto starsShown = [&] {
        shot = compositor.screenshot(output);
        return std::find(shot.pixels.begin(), shot.pixels.end(), 0xFFFFFFu) != shot.pixels.end();
    };
    ASSERT_TRUE(waytest::WaitFor(starsShown, Soon)) << "no star on the screen";
    const auto looked = std::chrono::steady_clock::now() - start;
    const waytest::FrameMatch match =
        waytest::MatchSaverFrame(shot, logical, ini, waytest::FixedClockTime, scale);
    EXPECT_TRUE(match.frame.has_value())
        << "no headless frame matches; the closest differs in at least " << match.fewestDifferent
        << " pixels; looked after "
        << std::chrono::duration_cast<std::chrono::milliseconds>(looked).count() << " ms";
    if (match.frame) std::printf("the screen shows headless frame %d\n", *match.frame);
}

struct FramesCase {
    const char* name;
    bool weston;
    int scale;
    bool layerShell; // sway only: the overlay layer, else a full-screen toplevel
    bool full;
};

void PrintTo(const FramesCase& c, std::ostream* out) {
    *out << c.name;
}

class SaverFrames : public ::testing::TestWithParam<FramesCase> {};

TEST_P(SaverFrames, TheScreenShowsTheHeadlessFrames) {
    VELORIN_NEEDS_WAYLAND();
    const FramesCase& c = GetParam();
    std::unique_ptr<waytest::Compositor> compositor;
    if (c.weston) {
        compositor = std::make_unique<waytest::Weston>(port::Size{1024, 768}, c.scale);
    } else {
        compositor = std::make_unique<waytest::Sway>(
            port::Size{1024, 768},
            c.scale == 1 ? "" : "output HEADLESS-1 scale " + std::to_string(c.scale));
    }
    Sandbox sandbox;
    sandbox.writeSettings(Ini(c.full));
    WaylandProgram saver(sandbox, {"/s"}, *compositor,
                         Plus(waytest::FixedClock(), c.layerShell ? Environment{} : NoLayerShell));
    ASSERT_TRUE(saver.waitReady()) << saver.output() << compositor->log();

    if (!c.weston) {
        // A layer surface is no window of the tree; the toplevel is one, full screen.
        auto& sway = static_cast<waytest::Sway&>(*compositor);
        const waytest::Json view = sway.viewOf(saver.pid());
        if (c.layerShell) {
            EXPECT_EQ(view.kind, waytest::Json::Kind::Absent);
        } else {
            EXPECT_EQ(view["fullscreen_mode"].integer(), 1);
        }
    }
    ExpectAHeadlessFrame(*compositor, "", {1024 / c.scale, 768 / c.scale}, Ini(c.full), c.scale);
    saver.signal(SIGTERM);
    EXPECT_EQ(saver.waitForExit(Soon), 0);
    EXPECT_EQ(saver.output(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Compositors, SaverFrames,
    ::testing::Values(FramesCase{"SwayLayerWindowed", false, 1, true, false},
                      FramesCase{"SwayLayerFull", false, 1, true, true},
                      FramesCase{"SwayLayerScale2", false, 2, true, false},
                      FramesCase{"SwayToplevelWindowed", false, 1, false, false},
                      FramesCase{"SwayToplevelFullScale2", false, 2, false, true},
                      FramesCase{"WestonWindowed", true, 1, false, false},
                      FramesCase{"WestonFull", true, 1, false, true},
                      FramesCase{"WestonScale2", true, 2, false, false}),
    [](const ::testing::TestParamInfo<FramesCase>& param) { return param.param.name; });

TEST(SaverOutputs, FramesOnTheFirstOutputAndBlackOnTheOther) {
    VELORIN_NEEDS_WAYLAND();
    waytest::Sway sway;
    sway.addOutput({800, 600});
    Sandbox sandbox;
    sandbox.writeSettings(Ini(false));
    WaylandProgram saver(sandbox, {"/s"}, sway, waytest::FixedClock());
    ASSERT_TRUE(saver.waitReady()) << saver.output() << sway.log();
    ExpectAHeadlessFrame(sway, "HEADLESS-1", {1024, 768}, Ini(false), 1);
    port::Image other;
    EXPECT_TRUE(waytest::WaitFor([&] {
        other = sway.screenshot("HEADLESS-2");
        return std::all_of(other.pixels.begin(), other.pixels.end(),
                           [](std::uint32_t p) { return p == 0; });
    }));
    EXPECT_EQ(other.width, 800);
    saver.signal(SIGTERM);
    EXPECT_EQ(saver.waitForExit(Soon), 0);
}

// The counter's tick changes the backdrop under the frame; that change reaches the screen too.
TEST(SaverCounter, FullScreenItShowsANumberAt2020WithinTwoSeconds) {
    VELORIN_NEEDS_WAYLAND();
    waytest::Sway sway;
    Sandbox sandbox;
    sandbox.writeSettings("[data]\namount=35\nspeed=1\nfull=yes\nfps=yes\nback=no\n");
    WaylandProgram saver(sandbox, {"/s"}, sway);
    ASSERT_TRUE(saver.waitReady()) << saver.output();
    auto whiteInTheCell = [&] {
        const port::Image shot = sway.screenshot();
        int white = 0;
        for (int y = 20; y < 32; ++y)
            for (int x = 20; x < 80; ++x) white += shot.at(x, y) == 0xFFFFFF;
        return white >= 12;
    };
    EXPECT_TRUE(waytest::WaitFor(whiteInTheCell, 2500));
    saver.signal(SIGTERM);
    EXPECT_EQ(saver.waitForExit(Soon), 0);
}

// ---- What ends it ----

struct InputCase {
    const char* name;
    std::function<void(waytest::Sway&)> input;
    bool ends;
};

const InputCase InputCases[] = {
    {"a key", [](waytest::Sway& s) { s.type({"a"}); }, true},
    {"Escape",
     [](waytest::Sway& s) {
         s.type({"-k", "Escape"});
     },
     true},
    {"the left button", [](waytest::Sway& s) { s.click(1); }, true},
    {"the right button", [](waytest::Sway& s) { s.click(3); }, true},
    {"the middle button", [](waytest::Sway& s) { s.click(2); }, false},
    {"a move along x", [](waytest::Sway& s) { s.cursorMove(9, 0); }, false},
    {"a move along y", [](waytest::Sway& s) { s.cursorMove(0, 9); }, false},
    {"two moves, one axis each",
     [](waytest::Sway& s) {
         s.cursorMove(9, 0);
         s.cursorMove(0, 9);
     },
     true},
    {"a move along both", [](waytest::Sway& s) { s.cursorMove(7, 7); }, true},
};

class SaverInput : public ::testing::TestWithParam<bool> {};

TEST_P(SaverInput, WhatEndsItEndsItWithExitCode0AndNothingElseDoes) {
    VELORIN_NEEDS_WAYLAND();
    const bool layerShell = GetParam();
    for (const InputCase& c : InputCases) {
        SCOPED_TRACE(c.name);
        waytest::Sway sway;
        sway.startInput();
        sway.cursorSet(400, 300);
        Sandbox sandbox;
        WaylandProgram saver(sandbox, {"/s"}, sway, layerShell ? Environment{} : NoLayerShell);
        ASSERT_TRUE(saver.waitReady()) << saver.output() << sway.log();
        // sway gives a window that opened under a still pointer the pointer only at its next
        // event: a move by nothing gives it without moving.
        sway.cursorMove(0, 0);
        c.input(sway);
        if (c.ends) {
            EXPECT_EQ(saver.waitForExit(Soon), 0);
        } else {
            EXPECT_FALSE(saver.waitForExit(700).has_value());
            sway.type({"-k", "Escape"});
            EXPECT_EQ(saver.waitForExit(Soon), 0);
        }
        EXPECT_EQ(saver.output(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Sway, SaverInput, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "LayerShell" : "Toplevel";
                         });

// ---- The compositor going away ----

struct GoneCase {
    const char* name;
    bool weston;
    int signal;
};

void PrintTo(const GoneCase& c, std::ostream* out) {
    *out << c.name;
}

class CompositorGone : public ::testing::TestWithParam<GoneCase> {};

TEST_P(CompositorGone, TheSaverEndsWith0AndLeavesNothing) {
    VELORIN_NEEDS_WAYLAND();
    const GoneCase& c = GetParam();
    std::unique_ptr<waytest::Compositor> compositor;
    if (c.weston)
        compositor = std::make_unique<waytest::Weston>();
    else
        compositor = std::make_unique<waytest::Sway>();
    Sandbox sandbox;
    {
        WaylandProgram saver(sandbox, {"/s"}, *compositor);
        ASSERT_TRUE(saver.waitReady()) << saver.output();
        compositor->stop(c.signal);
        EXPECT_EQ(saver.waitForExit(Soon), 0);
        EXPECT_EQ(saver.output(), "");
    }
    // Its lock went with it: the next copy is a first one and runs.
    auto next = c.weston ? std::unique_ptr<waytest::Compositor>(new waytest::Weston())
                         : std::unique_ptr<waytest::Compositor>(new waytest::Sway());
    WaylandProgram again(sandbox, {"/s"}, *next);
    EXPECT_TRUE(again.waitReady()) << again.output();
    EXPECT_FALSE(again.waitForExit(300).has_value());
}

INSTANTIATE_TEST_SUITE_P(Compositors, CompositorGone,
                         ::testing::Values(GoneCase{"SwayKilled", false, SIGKILL},
                                           GoneCase{"SwayTerminated", false, SIGTERM},
                                           GoneCase{"WestonKilled", true, SIGKILL}),
                         [](const ::testing::TestParamInfo<GoneCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
