// Finding the program's windows across processes and the single-instance hand-over: a second
// copy (here a second platform, which is a separate X client) restores or raises the first.
#include "tests/x11/x11_test_support.h"

#include <X11/Xatom.h>

namespace x11test {
namespace {

using port::Message;
using port::WindowKind;
namespace msg = port::msg;

TEST_F(X11Test, FindsTheTopmostProgramWindowWithTheCaption) {
    const auto ours = platform.createWindow({WindowKind::Application, "velorin", {}, {}}, proc);
    platform.createWindow({WindowKind::Application, "velorinx", {}, {}}, proc);
    Sync(platform);
    // Another program's window with the same caption, above ours, does not count.
    const Window stranger = probe.createForeignWindow("Other", "velorin", true);
    EXPECT_EQ(platform.findProgramWindow("velorin"), ours);
    EXPECT_EQ(platform.findProgramWindow("Velorin"), 0u); // exact caption only
    EXPECT_EQ(platform.findProgramWindow("velo"), 0u);
    EXPECT_EQ(platform.findProgramWindow(""), 0u);

    // Another copy's window, created later, is the topmost one.
    const Window copy = probe.createForeignWindow("Velorin", "velorin");
    EXPECT_EQ(platform.findProgramWindow("velorin"), copy);
    XDestroyWindow(probe.display(), copy);
    XDestroyWindow(probe.display(), stranger);
    XSync(probe.display(), False);
    EXPECT_EQ(platform.findProgramWindow("velorin"), ours);
}

TEST_F(X11Test, FindsFramedWindowsUnderAWindowManager) {
    WindowManager manager;
    const auto dialog = createShown(WindowKind::Dialog, {40, 40}, {200, 100}, "Velorin Setup");
    // Managed: framed, and marked as a client with WM_STATE.
    ASSERT_TRUE(WaitUntil([&] {
        return probe.topLevelOf(static_cast<Window>(dialog)) != static_cast<Window>(dialog) &&
               !probe.longsProperty(static_cast<Window>(dialog), "WM_STATE").empty();
    }));
    const auto application =
        platform.createWindow({WindowKind::Application, "Velorin Setup", {}, {}}, proc);
    Sync(platform);
    // The application window, unmapped and unframed, is a root child created last: topmost.
    EXPECT_EQ(platform.findProgramWindow("Velorin Setup"), application);
    platform.destroyWindow(application);
    EXPECT_EQ(platform.findProgramWindow("Velorin Setup"), dialog);
}

TEST_F(X11Test, CaptionAndStateCallsWorkOnAnotherProgramsWindow) {
    const Window foreign = probe.createForeignWindow("Other", "Some editor", true);
    EXPECT_EQ(platform.windowText(foreign), "Some editor");
    platform.setWindowText(foreign, "Renamed");
    Sync(platform);
    EXPECT_EQ(probe.textProperty(foreign, "WM_NAME"), "Renamed");
    EXPECT_EQ(probe.textProperty(foreign, "_NET_WM_NAME"), "Renamed");
    EXPECT_FALSE(platform.isIconic(foreign));
    platform.showWindow(foreign, port::ShowCommand::Minimise);
    Sync(platform);
    EXPECT_TRUE(platform.isIconic(foreign));
    EXPECT_FALSE(probe.viewable(foreign));
    platform.showWindow(foreign, port::ShowCommand::Restore);
    Sync(platform);
    EXPECT_FALSE(platform.isIconic(foreign));
    EXPECT_TRUE(probe.viewable(foreign));

    // A window that has gone answers empty and is no reason to fail.
    XDestroyWindow(probe.display(), foreign);
    XSync(probe.display(), False);
    EXPECT_EQ(platform.windowText(foreign), "");
    EXPECT_FALSE(platform.isIconic(foreign));
    platform.bringToTop(foreign);
    platform.showWindow(foreign, port::ShowCommand::Show);
    platform.setWindowText(foreign, "gone");
    EXPECT_EQ(platform.clientSize(foreign), (port::Size{0, 0}));
    Sync(platform);
}

// The first copy: an application window standing for a main dialog.
struct FirstCopy {
    FirstCopy() {
        application = platform.createWindow({WindowKind::Application, "velorin", {}, {}}, proc);
        main = platform.createWindow({WindowKind::Dialog, "Velorin Setup", {100, 100}, {300, 200}},
                                     proc);
        platform.setApplicationMainWindow(application, main);
        platform.showWindow(main, port::ShowCommand::Show);
        Sync(platform);
    }
    std::vector<Message> takeUntil(std::uint32_t type) {
        return TakeUntil(platform, [&](const Message& m) { return m.message == type; });
    }
    port::X11Platform platform{{"velorin"}};
    RecordingProc proc;
    port::WindowId application = 0;
    port::WindowId main = 0;
};

void ExpectHandOver(Probe& probe, bool managed) {
    FirstCopy first;
    port::X11Platform second({"velorin"});
    const port::WindowId found = second.findProgramWindow("velorin");
    ASSERT_EQ(found, first.application);
    EXPECT_FALSE(second.isIconic(found));

    // The first copy minimises; the second sees it through the application window.
    first.platform.showWindow(first.main, port::ShowCommand::Minimise);
    Sync(first.platform);
    EXPECT_TRUE(WaitUntil([&] { return second.isIconic(found); }));

    // Restoring the application window asks the first copy and restores its main window.
    second.showWindow(found, port::ShowCommand::Restore);
    Sync(second);
    auto taken = first.takeUntil(msg::RestoreRequest);
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back().message, msg::RestoreRequest);
    EXPECT_EQ(taken.back().window, first.application);
    EXPECT_TRUE(WaitUntil([&] {
        return !second.isIconic(found) && probe.viewable(static_cast<Window>(first.main));
    }));

    // Raising it asks to raise, and brings the main window above a window in the way.
    const Window inTheWay = probe.createForeignWindow("Other", "in the way", true);
    second.bringToTop(found);
    Sync(second);
    taken = first.takeUntil(msg::RaiseRequest);
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back().message, msg::RaiseRequest);
    EXPECT_EQ(taken.back().window, first.application);
    EXPECT_TRUE(WaitUntil([&] {
        return probe.stackingIndex(static_cast<Window>(first.main)) > probe.stackingIndex(inTheWay);
    })) << (managed ? "with" : "without")
        << " a window manager";
}

TEST_F(X11Test, AnotherCopyRestoresAndRaisesThisOne) {
    ExpectHandOver(probe, false);
}

TEST_F(X11Test, AnotherCopyRestoresAndRaisesThisOneUnderAWindowManager) {
    WindowManager manager;
    ExpectHandOver(probe, true);
}

TEST_F(X11Test, ShowingOurOwnApplicationWindowShowsItsMainWindow) {
    const auto application =
        platform.createWindow({WindowKind::Application, "velorin", {}, {}}, proc);
    const auto main =
        platform.createWindow({WindowKind::Dialog, "Velorin Setup", {10, 10}, {100, 100}}, proc);
    platform.setApplicationMainWindow(application, main);
    platform.showWindow(application, port::ShowCommand::Restore);
    Sync(platform);
    EXPECT_TRUE(probe.viewable(static_cast<Window>(main)));
    EXPECT_FALSE(probe.viewable(static_cast<Window>(application)));
    // No request to ourselves: the program is already doing what it asked for.
    for (const Message& message : TakeFor(platform, 200)) {
        EXPECT_NE(message.message, msg::RestoreRequest);
    }
}

// The hand-over as the program asks for it, by each new copy once: a minimised copy is
// restored, a shown one raised, and the copy that hands over loses the title from its own
// application window.
struct NewCopy {
    NewCopy() {
        own = platform.createWindow({WindowKind::Application, "velorin", {}, {}}, proc);
        Sync(platform);
        platform.handOverToRunningCopy("velorin");
        Sync(platform);
    }
    port::X11Platform platform{{"velorin"}};
    RecordingProc proc;
    port::WindowId own = 0;
};

TEST_F(X11Test, HandingOverRestoresAMinimisedCopyAndRaisesAShownOne) {
    FirstCopy first;
    first.platform.showWindow(first.main, port::ShowCommand::Minimise);
    Sync(first.platform);
    ASSERT_TRUE(WaitUntil([&] { return first.platform.isIconic(first.application); }));

    NewCopy second;
    EXPECT_EQ(second.platform.windowText(second.own), "");
    auto taken = first.takeUntil(msg::RestoreRequest);
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back().message, msg::RestoreRequest);
    EXPECT_EQ(taken.back().window, first.application);
    EXPECT_TRUE(WaitUntil([&] { return probe.viewable(static_cast<Window>(first.main)); }));

    const Window inTheWay = probe.createForeignWindow("Other", "in the way", true);
    NewCopy third;
    EXPECT_EQ(third.platform.windowText(third.own), "");
    EXPECT_EQ(first.platform.windowText(first.application), "velorin");
    taken = first.takeUntil(msg::RaiseRequest);
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back().message, msg::RaiseRequest);
    EXPECT_EQ(taken.back().window, first.application);
    EXPECT_TRUE(WaitUntil([&] {
        return probe.stackingIndex(static_cast<Window>(first.main)) > probe.stackingIndex(inTheWay);
    }));
}

// Without a running copy's window the hand-over changes nothing of anyone's.
TEST_F(X11Test, HandingOverWithNoCopyToFindDoesNothing) {
    const Window stranger = probe.createForeignWindow("Other", "velorin", true);
    platform.handOverToRunningCopy("velorin");
    Sync(platform);
    EXPECT_EQ(probe.textProperty(stranger, "WM_NAME"), "velorin");
}

// The pointer watch that ends the saver: one axis is not enough.
TEST_F(X11Test, ThePointerWatchWantsAMoveInBothAxes) {
    ASSERT_EQ(Shell("xdotool mousemove --sync 300 200"), 0);
    platform.startPointerWatch();
    EXPECT_FALSE(platform.pointerMovedInBothAxes());
    ASSERT_EQ(Shell("xdotool mousemove --sync 400 200"), 0);
    EXPECT_FALSE(platform.pointerMovedInBothAxes());
    ASSERT_EQ(Shell("xdotool mousemove --sync 300 250"), 0);
    EXPECT_FALSE(platform.pointerMovedInBothAxes());
    ASSERT_EQ(Shell("xdotool mousemove --sync 301 201"), 0);
    EXPECT_TRUE(platform.pointerMovedInBothAxes());
    // A new watch starts from where the pointer is now.
    platform.startPointerWatch();
    EXPECT_FALSE(platform.pointerMovedInBothAxes());
}

} // namespace
} // namespace x11test
