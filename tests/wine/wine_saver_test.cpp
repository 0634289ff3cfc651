// velorin.scr as Windows runs it, under Wine on a real X server: the switches, the saver's
// window and the hand-over between two copies.
#include "tests/wine/saver_under_wine.h"

#include <X11/Xutil.h>

#include <cstdint>

namespace {

using winetest::SaverUnderWine;
using winetest::WineProcess;

constexpr int Soon = 5000; // ms: with the wineserver up

class SaverSwitchesUnderWine : public SaverUnderWine {
protected:
    // Windows mapped on the display since the last call, by any client.
    std::vector<Window> mappedSince() {
        XSync(probe.display(), False);
        std::vector<Window> mapped;
        while (XPending(probe.display())) {
            XEvent event;
            XNextEvent(probe.display(), &event);
            if (event.type == MapNotify) mapped.push_back(event.xmap.window);
        }
        return mapped;
    }
};

TEST_P(SaverSwitchesUnderWine, AnythingButASwitchEndsWith0AndMapsNoWindow) {
    XSelectInput(probe.display(), probe.root(), SubstructureNotifyMask);
    mappedSince();
    const std::vector<std::vector<std::string>> lines = {
        {}, {"/S"}, {"/s:1"}, {"x"}, {"/p", "123"}};
    for (const auto& arguments : lines) {
        const std::string line = arguments.empty() ? "(none)" : arguments[0];
        auto process = start(arguments);
        EXPECT_EQ(process->waitForExit(winetest::WineSoon), 0) << line << process->output();
        EXPECT_TRUE(mappedSince().empty()) << line;
    }
}

class SaverWindowUnderWine : public SaverUnderWine {
protected:
    // The saver's window once it covers the screen; 0 when it does not.
    Window waitForSaverWindow(WineProcess& process) {
        return waitForWindow(process, [&](Window w) {
            const x11test::Geometry g = probe.geometry(w);
            return g.x == 0 && g.y == 0 && g.width == 1024 && g.height == 768;
        });
    }

    // Whether window's top level is above every other mapped window of any size.
    bool onTop(Window window) const {
        const int index = probe.stackingIndex(window);
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        XQueryTree(probe.display(), probe.root(), &root, &parent, &children, &count);
        bool top = index >= 0;
        for (unsigned i = static_cast<unsigned>(index + 1); i < count; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(probe.display(), children[i], &a) &&
                a.map_state == IsViewable && a.c_class == InputOutput && a.width > 1)
                top = false;
        }
        if (children) XFree(children);
        return top;
    }
};

TEST_P(SaverWindowUnderWine, CoversTheScreenShowsStarsAndEndsOnAKey) {
    auto process = start({"/s"});
    const Window window = waitForSaverWindow(*process);
    ASSERT_NE(window, 0u) << process->output();
    // The windowed layout's frame (no settings: the defaults): stars within (180, 100) -
    // (844, 678), none above it.
    EXPECT_TRUE(x11test::WaitUntil(
        [&] {
            return probe.starPixels(window, {180, 100, 844, 678}) > 0;
        },
        Soon));
    EXPECT_EQ(probe.starPixels(window, {0, 0, 1024, 100}), 0);
    EXPECT_EQ(x11test::Shell("xdotool key a"), 0);
    EXPECT_EQ(process->waitForExit(Soon), 0) << process->output();
}

TEST_P(SaverWindowUnderWine, ASecondCopyEndsWith0AndTheFirstComesBackOnTop) {
    auto first = start({"/s"});
    const Window saverWindow = waitForSaverWindow(*first);
    ASSERT_NE(saverWindow, 0u) << first->output();
    // Another program's window raised over the saver, for the hand-over to undo. openbox keeps
    // the topmost saver above it, so only the bare server shows it on top.
    const Window other = probe.createForeignWindow("Other", "other", true);
    XRaiseWindow(probe.display(), other);
    XSync(probe.display(), False);
    if (!windowManager) {
        ASSERT_TRUE(x11test::WaitUntil([&] { return !onTop(saverWindow); }, Soon));
    }

    auto second = start({"/s"});
    EXPECT_EQ(second->waitForExit(Soon), 0) << second->output();
    EXPECT_TRUE(first->running());
    EXPECT_TRUE(x11test::WaitUntil([&] { return onTop(saverWindow); }, Soon));
    EXPECT_FALSE(first->waitForExit(500).has_value()); // the first copy keeps running
}

INSTANTIATE_TEST_SUITE_P(WindowManager, SaverSwitchesUnderWine, ::testing::Values(false, true),
                         winetest::WindowManagerName);

INSTANTIATE_TEST_SUITE_P(WindowManager, SaverWindowUnderWine, ::testing::Values(false, true),
                         winetest::WindowManagerName);

} // namespace
