// Several monitors: which one the program's screen is, and the black windows on the others.
#include "tests/x11/x11_test_support.h"

#include "port/x11/monitors.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace x11test {
namespace {

using port::Rect;
using port::WindowKind;
using port::x11::ListedMonitor;

TEST(X11Monitors, ThePrimaryFirstElseTheFirstListed) {
    const port::Size screen{1024, 768};
    struct Case {
        const char* label;
        std::vector<ListedMonitor> listed;
        std::vector<Rect> arranged;
    };
    const Case cases[] = {
        {"none listed: the whole screen", {}, {{0, 0, 1024, 768}}},
        {"the primary second",
         {{{0, 0, 600, 768}}, {{600, 0, 1024, 500}, true}},
         {{600, 0, 1024, 500}, {0, 0, 600, 768}}},
        {"no primary: as listed",
         {{{600, 0, 1024, 500}}, {{0, 0, 600, 768}}},
         {{600, 0, 1024, 500}, {0, 0, 600, 768}}},
        {"a mirror is one monitor",
         {{{0, 0, 512, 768}}, {{0, 0, 512, 768}, true}},
         {{0, 0, 512, 768}}},
        {"cut to the screen, empty ones left out",
         {{{900, 0, 1200, 768}}, {{2000, 0, 2100, 768}, true}, {{0, 0, 0, 0}}},
         {{900, 0, 1024, 768}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(port::x11::ArrangeMonitors(c.listed, screen), c.arranged) << c.label;
    }
}

// Two monitors on the suite's Xvfb, the primary on the right, while this lives.
class TwoMonitors {
public:
    TwoMonitors() {
        ok = Shell("xrandr --setmonitor left 600/160x768/200+0+0 screen >/dev/null") == 0 &&
             Shell("xrandr --setmonitor '*right' 424/110x500/130+600+0 none >/dev/null") == 0;
    }
    ~TwoMonitors() { Shell("xrandr --delmonitor right; xrandr --delmonitor left"); }
    bool ok = false;
};

// Another resolution for the suite's Xvfb while this lives, as a user adds one: a mode named
// "velorin-test" of that size on its output, which xrandr --output screen --mode chooses.
// Whatever was changed meanwhile is undone.
class Resolution {
public:
    Resolution(int width, int height) {
        const auto n = [](int value) { return std::to_string(value); };
        // Timings that need only be well formed: nothing shows them.
        ok = Shell("xrandr --newmode velorin-test 40 " + n(width) + " " + n(width + 40) + " " +
                   n(width + 168) + " " + n(width + 256) + " " + n(height) + " " + n(height + 1) +
                   " " + n(height + 5) + " " + n(height + 28)) == 0 &&
             Shell("xrandr --addmode screen velorin-test") == 0;
    }
    ~Resolution() {
        Shell("{ xrandr --delmonitor right; xrandr --delmonitor left; xrandr --output screen "
              "--mode 1024x768; xrandr --delmode screen velorin-test; xrandr --rmmode "
              "velorin-test; } 2>/dev/null");
    }
    bool ok = false;
};

// Takes the messages waiting, as the saver does between frames.
void TakeWaiting(port::X11Platform& platform) {
    port::Message message;
    while (platform.peekMessage(message)) {
    }
}

// Takes the platform's messages until its screen is of that size.
bool ScreenBecomes(port::X11Platform& platform, port::Size size) {
    return WaitUntil([&] {
        TakeWaiting(platform);
        return platform.screenSize() == size;
    });
}

TEST(X11Monitors, TheScreenFollowsTheServersChanges) {
    port::X11Platform platform({"velorin"});
    ASSERT_EQ(platform.screenSize(), (port::Size{1024, 768}));
    const Resolution smaller(800, 600);
    ASSERT_TRUE(smaller.ok);
    struct Step {
        const char* change;
        const char* command;
        port::Size screen;
    };
    const Step steps[] = {
        {"a smaller resolution", "xrandr --output screen --mode velorin-test", {800, 600}},
        // Monitors set or deleted come as the root's ConfigureNotify only, no RandR event.
        {"two monitors set, the primary cut to the screen",
         "xrandr --setmonitor left 600/160x768/200+0+0 screen && "
         "xrandr --setmonitor '*right' 424/110x500/130+600+0 none",
         {200, 500}},
        {"the framebuffer alone larger", "xrandr --fb 1024x768", {424, 500}},
        {"the monitors deleted",
         "xrandr --delmonitor right && xrandr --delmonitor left",
         {800, 600}},
        {"the first resolution", "xrandr --output screen --mode 1024x768", {1024, 768}},
    };
    for (const Step& step : steps) {
        ASSERT_EQ(Shell(std::string(step.command) + " >/dev/null"), 0) << step.change;
        EXPECT_TRUE(ScreenBecomes(platform, step.screen))
            << step.change << ": " << platform.screenSize().width << "x"
            << platform.screenSize().height;
    }
}

// Our viewable top-level windows of that geometry.
std::vector<Window> ViewableAt(const Probe& probe, const Geometry& wanted) {
    std::vector<Window> found;
    for (const Window window : probe.topLevels()) {
        const Geometry g = probe.geometry(window);
        if (probe.viewable(window) && g.x == wanted.x && g.y == wanted.y &&
            g.width == wanted.width && g.height == wanted.height)
            found.push_back(window);
    }
    return found;
}

TEST(X11Monitors, TheScreenIsThePrimaryAndTheOthersGoBlackWhileTheSaverShows) {
    const TwoMonitors monitors;
    ASSERT_TRUE(monitors.ok);
    Probe probe;
    port::X11Platform platform({"velorin"});
    RecordingProc proc;
    EXPECT_EQ(platform.screenSize(), (port::Size{424, 500}));

    // Screen coordinates start at the primary's corner.
    const auto saver =
        platform.createWindow({WindowKind::Borderless, "Velorin", {0, 0}, {424, 500}}, proc);
    const auto dialog =
        platform.createWindow({WindowKind::Dialog, "Velorin Setup", {10, 20}, {50, 40}}, proc);
    platform.showWindow(dialog, port::ShowCommand::Show);
    Sync(platform);
    EXPECT_EQ(ViewableAt(probe, {610, 20, 50, 40}).size(), 1u);
    EXPECT_TRUE(ViewableAt(probe, {0, 0, 600, 768}).empty()); // no black before the saver

    platform.showWindow(saver, port::ShowCommand::Show);
    platform.showCursor(false);
    ASSERT_EQ(Shell("xdotool mousemove --sync 100 100"), 0);
    Sync(platform);
    EXPECT_EQ(ViewableAt(probe, {600, 0, 424, 500}).size(), 1u);
    const std::vector<Window> black = ViewableAt(probe, {0, 0, 600, 768});
    ASSERT_EQ(black.size(), 1u);
    EXPECT_EQ(probe.pixels(black.front(), {0, 0, 600, 768}),
              std::vector<std::uint32_t>(600 * 768, probe.shown(black.front(), 0)));
#ifdef VELORIN_HAVE_XFIXES
    EXPECT_FALSE(CursorVisible(probe.display())); // hidden over the black monitor too
#endif

    // A click there is the saver's, in its client coordinates.
    ASSERT_EQ(Shell("xdotool click 1"), 0);
    const auto taken = TakeUntil(
        platform, [](const port::Message& m) { return m.message == port::msg::LButtonDown; });
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back().message, port::msg::LButtonDown);
    EXPECT_EQ(taken.back().window, saver);
    EXPECT_EQ(taken.back().point, (port::Point{100 - 600, 100}));

    platform.showCursor(true);
    platform.destroyWindow(saver);
    Sync(platform);
    EXPECT_TRUE(ViewableAt(probe, {0, 0, 600, 768}).empty());
}

// The viewable top-level windows on the screen, in order: ours, and none of a window manager's
// own, which it keeps off the screen.
std::vector<Geometry> ShownWindows(const Probe& probe) {
    std::vector<Geometry> shown;
    for (const Window window : probe.topLevels()) {
        const Geometry g = probe.geometry(window);
        if (probe.viewable(window) && g.x + g.width > 0 && g.y + g.height > 0) shown.push_back(g);
    }
    std::sort(shown.begin(), shown.end());
    return shown;
}

// The monitors changing while the saver shows, with and without a window manager: the saver
// window goes on covering the primary monitor (a window manager keeps a full-screen window on
// its monitor; without one the platform does), and black windows cover the others, no more.
class X11MonitorsChanging : public ::testing::TestWithParam<bool> {};

TEST_P(X11MonitorsChanging, TheSaverAndTheBlackWindowsCoverTheNewArrangement) {
    const TwoMonitors monitors;
    ASSERT_TRUE(monitors.ok);
    const Resolution smaller(800, 600);
    ASSERT_TRUE(smaller.ok);
    std::unique_ptr<WindowManager> windowManager;
    if (GetParam()) windowManager = std::make_unique<WindowManager>();
    Probe probe;
    port::X11Platform platform({"velorin"});
    RecordingProc proc;
    const auto saver = platform.createWindow(
        {WindowKind::Borderless, "Velorin", {0, 0}, platform.screenSize()}, proc);
    platform.showWindow(saver, port::ShowCommand::Show);

    struct Step {
        const char* change;
        const char* command;
        Geometry saver;
        std::vector<Geometry> shown; // the saver's and the black windows, in order
    };
    const Step steps[] = {
        {"as started", "true", {600, 0, 424, 500}, {{0, 0, 600, 768}, {600, 0, 424, 500}}},
        {"the monitors deleted",
         "xrandr --delmonitor right && xrandr --delmonitor left",
         {0, 0, 1024, 768},
         {{0, 0, 1024, 768}}},
        {"a smaller resolution",
         "xrandr --output screen --mode velorin-test",
         {0, 0, 800, 600},
         {{0, 0, 800, 600}}},
        {"the first resolution",
         "xrandr --output screen --mode 1024x768",
         {0, 0, 1024, 768},
         {{0, 0, 1024, 768}}},
        {"set again, the primary on the left",
         "xrandr --setmonitor '*left' 600/160x768/200+0+0 screen && "
         "xrandr --setmonitor right 424/110x500/130+600+0 none",
         {0, 0, 600, 768},
         {{0, 0, 600, 768}, {600, 0, 424, 500}}},
    };
    for (const Step& step : steps) {
        ASSERT_EQ(Shell(std::string(step.command) + " >/dev/null"), 0) << step.change;
        const bool arranged = WaitUntil([&] {
            TakeWaiting(platform);
            return probe.geometry(saver) == step.saver && ShownWindows(probe) == step.shown;
        });
        EXPECT_TRUE(arranged) << step.change;
    }
    platform.destroyWindow(saver);
    Sync(platform);
    EXPECT_TRUE(WaitUntil([&] { return ShownWindows(probe).empty(); }));
}

INSTANTIATE_TEST_SUITE_P(WindowManager, X11MonitorsChanging, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "openbox" : "bare";
                         });

} // namespace
} // namespace x11test
