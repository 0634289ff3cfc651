// Only one copy runs: a second hands over to the first and ends. Real processes on Xvfb.
#include <gtest/gtest.h>

#include "tests/e2e/program_process.h"
#include "tests/x11/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>

namespace {

using e2e::ProgramProcess;
using e2e::Sandbox;

// Runs copies of the program side by side in one Sandbox and checks which of them stays, which
// ends, and how the windows stack afterwards. A first copy must have its window up before the
// second starts, or the two would race for the first place. The Probe adds bystander windows to
// the display: one to cover the saver, one to share its name. Stacking is read from the root's
// children, since only siblings are stacked against each other.
constexpr int Soon = 5000;

class SingleInstanceE2E : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) windowManager = std::make_unique<x11test::WindowManager>();
    }

    Window waitForWindow(ProgramProcess& process) {
        Window found = 0;
        x11test::WaitUntil(
            [&] {
                auto windows = e2e::ViewableWindowsOf(probe.display(), process.pid());
                if (!windows.empty()) found = windows.front();
                return found != 0;
            },
            Soon);
        return found;
    }

    // Whether window is the topmost of the program windows and others that are mapped.
    bool onTop(Window window) {
        // XQueryTree lists children from bottom to top, so only an index above this one can cover
        // the window. With the saver at 3 and the other window at 4 the answer is false; after a
        // raise it is true.
        const int index = probe.stackingIndex(window);
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(probe.display(), probe.root(), &root, &parent, &children, &count);
        bool top = true;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            // Unmapped, input-only and one-pixel-wide windows may lie above without counting, as
            // they hide next to nothing.
            if (static_cast<int>(i) > index &&
                XGetWindowAttributes(probe.display(), children[i], &a) &&
                a.map_state == IsViewable && a.c_class == InputOutput && a.width > 1)
                top = false;
        }
        if (children) XFree(children);
        return top;
    }

    // The root's children, bottom to top.
    std::vector<Window> stackingOrder() {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(probe.display(), probe.root(), &root, &parent, &children, &count);
        std::vector<Window> order(children, children + count);
        if (children) XFree(children);
        return order;
    }

    std::unique_ptr<x11test::WindowManager> windowManager;
    x11test::Probe probe;
    Sandbox sandbox;
};

TEST_P(SingleInstanceE2E, ASecondCopyHandsOverToTheFirstAndEnds) {
    ProgramProcess first(sandbox, {"/s"});
    const Window saver = waitForWindow(first);
    ASSERT_NE(saver, 0u) << first.output();
    // Something else on top of the saver, for the hand-over to undo.
    const Window other = probe.createForeignWindow("Other", "other", true);
    XRaiseWindow(probe.display(), other);
    // Xlib only queues the raise; the sync has the server take it before the second copy starts.
    XSync(probe.display(), False);
    for (const char* mode : {"/s", "/c"}) {
        ProgramProcess second(sandbox, {mode});
        EXPECT_EQ(second.waitForExit(Soon), 0) << mode;
        EXPECT_TRUE(first.running()) << mode;
        EXPECT_TRUE(x11test::WaitUntil([&] { return onTop(saver); }, Soon)) << mode;
        // Covers the saver again, so that the next mode too has something to undo and cannot pass
        // on the last one's raise.
        XRaiseWindow(probe.display(), other);
        XSync(probe.display(), False);
    }
    ProgramProcess noSwitch(sandbox, {});
    EXPECT_EQ(noSwitch.waitForExit(Soon), 0);
    EXPECT_TRUE(first.running());
}

TEST_P(SingleInstanceE2E, AnotherFileNameIsAnotherTitleAndBothRun) {
    const auto renamed = sandbox.root() / "nightsky";
    // A link gives the same program another file name, with the sandbox and its settings
    // unchanged.
    std::filesystem::create_symlink(VELORIN_PROGRAM, renamed);
    ProgramProcess first(sandbox, {"/s"});
    ASSERT_NE(waitForWindow(first), 0u);
    ProgramProcess second(sandbox, {"/s"}, renamed.string());
    ASSERT_NE(waitForWindow(second), 0u);
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(second.running());
}

TEST_P(SingleInstanceE2E, AKilledCopyLeavesNoLockBehind) {
    {
        ProgramProcess first(sandbox, {"/s"});
        ASSERT_NE(waitForWindow(first), 0u);
        first.signal(SIGKILL);
        // SIGKILL cannot be caught, so no clean-up code of the program runs. Waiting here lets the
        // process go before the next one starts.
        first.waitForExit(Soon);
    }
    ProgramProcess next(sandbox, {"/s"});
    EXPECT_NE(waitForWindow(next), 0u);
    EXPECT_FALSE(next.waitForExit(500).has_value()); // a first copy again: it keeps running
}

TEST_P(SingleInstanceE2E, AnUnrelatedWindowNamedLikeTheTitleIsLeftAlone) {
    ProgramProcess first(sandbox, {"/s"});
    ASSERT_NE(waitForWindow(first), 0u);
    // Beneath the saver, where a raise by mistake would show.
    const Window stranger = probe.createForeignWindow("Stranger", "velorin", true);
    // A window manager may put the window inside a frame, and then the frame, not the window, is
    // what stacks among the root's children.
    XLowerWindow(probe.display(), probe.topLevelOf(stranger));
    XSync(probe.display(), False);
    x11test::WaitUntil([&] { return probe.viewable(stranger); });
    const auto before = stackingOrder();
    ProgramProcess second(sandbox, {"/s"});
    EXPECT_EQ(second.waitForExit(Soon), 0);
    EXPECT_EQ(probe.textProperty(stranger, "WM_NAME"), "velorin");
    EXPECT_EQ(probe.textProperty(stranger, "_NET_WM_NAME"), "velorin");
    // Only the running copy's window moves (it comes to the front); the others, the stranger
    // among them, keep their order.
    std::vector<Window> moved;
    for (Window w : e2e::ViewableWindowsOf(probe.display(), first.pid()))
        moved.push_back(probe.topLevelOf(w));
    // Drops windows that came after the first look and the running copy's own. From before [A, B,
    // saver] and after [B, A, saver, new] it leaves [A, B] and [B, A], so a raised A shows. A
    // window that vanished also makes a difference, as it stays in the first list.
    auto keep = [&](std::vector<Window> order) {
        std::erase_if(order, [&](Window w) {
            return std::find(before.begin(), before.end(), w) == before.end() ||
                   std::find(moved.begin(), moved.end(), w) != moved.end();
        });
        return order;
    };
    EXPECT_EQ(keep(stackingOrder()), keep(before));
}

INSTANTIATE_TEST_SUITE_P(WindowManager, SingleInstanceE2E, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "openbox" : "bare";
                         });

TEST(SingleInstanceMinimisedE2E, AMinimisedFirstCopyIsRestored) {
    // Minimising is the window manager's work, so this test has no bare variant.
    x11test::WindowManager windowManager;
    x11test::Probe probe;
    Sandbox sandbox;
    ProgramProcess first(sandbox, {"/s"});
    Window saver = 0;
    ASSERT_TRUE(x11test::WaitUntil(
        [&] {
            auto windows = e2e::ViewableWindowsOf(probe.display(), first.pid());
            if (!windows.empty()) saver = windows.front();
            return saver != 0;
        },
        Soon));
    x11test::Shell("xdotool windowminimize " + std::to_string(saver));
    // Without this wait the last check could pass on a window that had not yet been minimised.
    ASSERT_TRUE(x11test::WaitUntil([&] { return !probe.viewable(saver); }, Soon));
    ProgramProcess second(sandbox, {"/s"});
    EXPECT_EQ(second.waitForExit(Soon), 0);
    EXPECT_TRUE(x11test::WaitUntil([&] { return probe.viewable(saver); }, Soon));
    EXPECT_TRUE(first.running());
}

} // namespace
