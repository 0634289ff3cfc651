// The X11 backend's event queue: real keys and clicks typed with xdotool, paints, closes,
// timers, the quit and the termination signals.
#include "tests/x11/x11_test_support.h"

#include <X11/Xatom.h>
#include <signal.h>

#include <chrono>
#include <thread>

namespace x11test {
namespace {

using port::Message;
using port::WindowKind;
namespace msg = port::msg;
namespace vk = port::vk;
namespace mod = port::mod;

bool Is(const Message& message, std::uint32_t type, std::uint32_t key) {
    return message.message == type && message.key == key;
}

// Gives the first match in arrival order, or null when there is none. The pointer leads into the
// caller's vector, so it holds only while that vector lives unchanged. With anyKey the key is
// ignored; without it the default asks for key 0, which is what the button messages are looked up
// with.
const Message* Find(const std::vector<Message>& messages, std::uint32_t type, std::uint32_t key = 0,
                    bool anyKey = false) {
    for (const Message& message : messages) {
        if (message.message == type && (anyKey || message.key == key)) return &message;
    }
    return nullptr;
}

TEST_F(X11Test, TypedKeysArriveWithTheirVirtualKeyCodes) {
    struct Case {
        const char* typed;
        std::uint32_t message; // for the key itself, the last one pressed
        std::uint32_t key;
        std::uint32_t modifiers;
    };
    // The modifiers are those in force with the key itself included: Shift_L, Control_L and Alt_L
    // each report their own bit on the way down. F10 is a system key even with no modifier held.
    const Case cases[] = {
        {"a", msg::KeyDown, 'A', 0},
        {"shift+a", msg::KeyDown, 'A', mod::Shift},
        {"7", msg::KeyDown, '7', 0},
        {"Escape", msg::KeyDown, vk::Escape, 0},
        {"Return", msg::KeyDown, vk::Return, 0},
        {"space", msg::KeyDown, vk::Space, 0},
        {"BackSpace", msg::KeyDown, vk::Back, 0},
        {"shift+Tab", msg::KeyDown, vk::Tab, mod::Shift},
        {"ctrl+Left", msg::KeyDown, vk::Left, mod::Control},
        {"Down", msg::KeyDown, vk::Down, 0},
        {"F1", msg::KeyDown, 0x70, 0},
        {"F12", msg::KeyDown, 0x7B, 0},
        {"alt+x", msg::SysKeyDown, 'X', mod::Alt},
        {"F10", msg::SysKeyDown, vk::F10, 0},
        {"Alt_L", msg::SysKeyDown, vk::Menu, mod::Alt},
        {"Shift_L", msg::KeyDown, vk::Shift, mod::Shift},
        {"Control_L", msg::KeyDown, vk::Control, mod::Control},
    };
    const auto saver = createSaverWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_EQ(Shell(std::string("xdotool key ") + c.typed), 0);
        // xdotool lets go of the modifiers first, so the key itself comes up as a plain key
        // unless it is Alt or F10.
        const auto taken = TakeUntil(platform, [&](const Message& m) {
            return (m.message == msg::KeyUp || m.message == msg::SysKeyUp) && m.key == c.key;
        });
        // Looked up by key because a combination brings the modifier's press first: shift+a gives
        // Shift and then A.
        const Message* down = Find(taken, c.message, c.key);
        ASSERT_NE(down, nullptr);
        EXPECT_EQ(down->window, saver);
        EXPECT_EQ(down->modifiers, c.modifiers);
        ASSERT_FALSE(taken.empty());
        EXPECT_EQ(taken.back().window, saver);
        // While Alt is held no key comes down as a plain key.
        if (c.message == msg::SysKeyDown) {
            // The search takes any key, so for alt+x it covers the press of Alt as well as that of
            // X.
            EXPECT_EQ(Find(taken, msg::KeyDown, 0, true), nullptr);
        }
        for (const Message& message : taken) {
            // The range test relies on the key messages being numbered together, with KeyDown
            // lowest and SysKeyUp highest.
            if (message.message >= msg::KeyDown && message.message <= msg::SysKeyUp) {
                EXPECT_NE(message.key, 0u);
            }
        }
    }
}

TEST_F(X11Test, ClicksArriveInClientCoordinates) {
    struct Case {
        int button;
        std::uint32_t down;
        std::uint32_t up;
    };
    const Case cases[] = {
        {1, msg::LButtonDown, msg::LButtonUp},
        {2, msg::MButtonDown, msg::MButtonUp},
        {3, msg::RButtonDown, msg::RButtonUp},
    };
    const auto window = createShown(WindowKind::Dialog, {100, 150}, {300, 200});
    // The pointer is placed in root coordinates. With the client area at (100, 150), the point
    // (130, 170) becomes (30, 20), which both the press and the release must carry.
    ASSERT_EQ(Shell("xdotool mousemove --sync 130 170"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_EQ(Shell("xdotool click " + std::to_string(c.button)), 0);
        const auto taken = TakeUntil(platform, [&](const Message& m) { return m.message == c.up; });
        const Message* down = Find(taken, c.down);
        ASSERT_NE(down, nullptr);
        EXPECT_EQ(down->window, window);
        EXPECT_EQ(down->point, (port::Point{30, 20}));
        ASSERT_FALSE(taken.empty());
        EXPECT_EQ(taken.back().point, (port::Point{30, 20}));
    }
    // The wheel gives no button messages.
    ASSERT_EQ(Shell("xdotool click 4 click 5"), 0);
    // X reports wheel steps as buttons 4 and 5. That nothing comes of them can only be shown by
    // collecting messages for a fixed time.
    for (const Message& message : TakeFor(platform, 200)) {
        EXPECT_TRUE(message.message == msg::MouseMove || message.message == msg::Paint)
            << std::hex << message.message;
    }
}

TEST_F(X11Test, WhileAButtonIsHeldTheWindowKeepsTheMouse) {
    const auto window = createShown(WindowKind::Dialog, {100, 150}, {300, 200});
    // Presses inside the window, then moves and releases outside it. The release at (20, 30) is
    // (20 - 100, 30 - 150) = (-80, -120) from the client origin, so client coordinates must be
    // able to go negative.
    ASSERT_EQ(Shell("xdotool mousemove --sync 150 200 mousedown 1 mousemove --sync 20 30 "
                    "mouseup 1"),
              0);
    const auto taken =
        TakeUntil(platform, [](const Message& m) { return m.message == msg::LButtonUp; });
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back().window, window);
    EXPECT_EQ(taken.back().point, (port::Point{-80, -120}));
    // The move that left the window has to arrive too, not just the release that follows it.
    const auto moved = std::find_if(taken.begin(), taken.end(), [](const Message& m) {
        return m.message == msg::MouseMove && m.point == port::Point{-80, -120};
    });
    EXPECT_NE(moved, taken.end());
}

TEST_F(X11Test, AnExposedWindowGetsOnePaint) {
    const auto window = createShown(WindowKind::Dialog, {10, 10}, {200, 200});
    // Cover it, then uncover it twice over: the paints collapse into one.
    const Window cover = probe.createForeignWindow("Other", "cover", true);
    XUnmapWindow(probe.display(), cover);
    XMapRaised(probe.display(), cover);
    XUnmapWindow(probe.display(), cover);
    // Makes the server carry out the whole sequence before the platform reads anything, so both
    // exposures are already waiting when the first message is taken. Taken one at a time, they
    // could rightly give two paints.
    XSync(probe.display(), False);
    const auto taken = TakeFor(platform, 300);
    const auto paints = std::count_if(taken.begin(), taken.end(), [&](const Message& m) {
        return m.message == msg::Paint && m.window == window;
    });
    EXPECT_EQ(paints, 1);
}

TEST_F(X11Test, TheWindowManagersCloseBecomesClose) {
    WindowManager manager;
    const auto window = createShown(WindowKind::Dialog, {50, 50}, {200, 100}, "Velorin close");
    // Managed and focused first; on a loaded machine the manager may still be taking its key
    // bindings after that, so the key is pressed again until its close arrives.
    ASSERT_TRUE(WaitUntil([&] {
        // A top level other than the window itself means that the manager has put it in a frame.
        // Focus matters because the manager's alt+F4 acts on the focused window.
        return probe.topLevelOf(static_cast<Window>(window)) != static_cast<Window>(window) &&
               !probe.longsProperty(static_cast<Window>(window), "WM_STATE").empty() &&
               probe.focus() == static_cast<Window>(window);
    }));
    std::vector<Message> taken;
    // Gives up after five presses. Each attempt replaces the messages taken, so the checks after
    // the loop look at the last attempt alone.
    for (int attempt = 0; attempt < 5 && (taken.empty() || taken.back().message != msg::Close);
         ++attempt) {
        ASSERT_EQ(Shell("xdotool key alt+F4"), 0);
        taken = TakeUntil(
            platform, [](const Message& m) { return m.message == msg::Close; }, 1000);
    }
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.back().message, msg::Close);
    EXPECT_EQ(taken.back().window, window);
}

TEST_F(X11Test, DispatchHandsMessagesToTheirWindowsProc) {
    const auto window = platform.createWindow({WindowKind::Dialog, "a", {0, 0}, {10, 10}}, proc);
    RecordingProc other;
    const auto second = platform.createWindow({WindowKind::Dialog, "b", {0, 0}, {10, 10}}, other);
    platform.dispatchMessage({.window = window, .message = 0x0401, .key = 1});
    platform.dispatchMessage({.window = second, .message = 0x0401, .key = 2});
    platform.destroyWindow(second);
    platform.dispatchMessage({.window = second, .message = 0x0401, .key = 3}); // gone: dropped
    platform.dispatchMessage({.window = 0x5555, .message = 0x0401, .key = 4}); // never ours
    // Dispatch calls the proc before it returns, so the results can be read without running a
    // loop. Keys 3 and 4 must have reached neither proc.
    ASSERT_EQ(proc.received.size(), 1u);
    EXPECT_EQ(proc.received[0].key, 1u);
    ASSERT_EQ(other.received.size(), 1u);
    EXPECT_EQ(other.received[0].key, 2u);
}

TEST_F(X11Test, TheQuitComesAfterTheMessagesPostedBeforeIt) {
    const auto window = platform.createWindow({WindowKind::Dialog, "a", {0, 0}, {10, 10}}, proc);
    platform.postMessage({.window = window, .message = 0x0401, .key = 1});
    platform.postMessage({.window = window, .message = 0x0401, .key = 2});
    // The exit code travels in the key of the Quit message. The quit keeps its place in the queue
    // and does not shut it: the message with key 4, posted later, still comes out after it.
    platform.postQuit(3);
    platform.postMessage({.window = window, .message = 0x0401, .key = 4});
    std::vector<Message> taken;
    Message message;
    while (platform.peekMessage(message)) taken.push_back(message);
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_TRUE(Is(taken[0], 0x0401, 1));
    EXPECT_TRUE(Is(taken[1], 0x0401, 2));
    EXPECT_TRUE(Is(taken[2], msg::Quit, 3));
    EXPECT_TRUE(Is(taken[3], 0x0401, 4));
}

TEST_F(X11Test, TimersFireOnTimeWhenNothingElseWaits) {
    const auto window = platform.createWindow({WindowKind::Dialog, "a", {0, 0}, {10, 10}}, proc);
    // Read before the timers are set: a tick may pass between setting them and reading it.
    const std::uint32_t start = platform.tickCount();
    ASSERT_TRUE(platform.setTimer(window, 7, 100));
    ASSERT_TRUE(platform.setTimer(window, 8, 100000)); // replaced below
    // Setting a timer again with the same window and id replaces its interval. If the 100000 ms
    // one stayed in force, the loop below would wait well over a minute for timer 8.
    ASSERT_TRUE(platform.setTimer(window, 8, 250));
    std::vector<std::uint32_t> fired7; // milliseconds after start
    std::vector<std::uint32_t> fired8;
    while (fired7.size() < 2 || fired8.empty()) {
        platform.waitMessage(); // sleeps until a timer is due
        Message message;
        while (platform.peekMessage(message)) {
            // Other messages, such as paints, may come in between and must not be counted as
            // ticks.
            if (message.message != msg::Timer) continue;
            EXPECT_EQ(message.window, window);
            (message.key == 7 ? fired7 : fired8).push_back(platform.tickCount() - start);
        }
    }
    EXPECT_GE(fired7[0], 100u);
    EXPECT_LT(fired7[0], 2000u);
    // One millisecond of slack: if the first tick is due at 100 but read at 101, and the second is
    // read at 200, the difference is 99 though both were on time.
    EXPECT_GE(fired7[1] - fired7[0], 99u); // the next one is an interval after the last
    EXPECT_GE(fired8[0], 250u);

    // A due timer waits behind queued messages, and only one is pending however late it is.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    platform.postMessage({.window = window, .message = 0x0401});
    Message message;
    ASSERT_TRUE(platform.peekMessage(message));
    EXPECT_EQ(message.message, 0x0401u);
    int timers7 = 0;
    while (platform.peekMessage(message)) timers7 += Is(message, msg::Timer, 7) ? 1 : 0;
    // The sleep spans at least three intervals of timer 7, yet the missed ticks do not pile up.
    EXPECT_EQ(timers7, 1);

    platform.killTimer(window, 7);
    platform.killTimer(window, 8);
    // Longer than both intervals, 100 and 250 ms, so a timer that survived its kill would show up
    // here.
    for (const Message& late : TakeFor(platform, 300)) EXPECT_NE(late.message, msg::Timer);
}

TEST_F(X11Test, ATerminationSignalEndsTheLoopAsAQuit) {
    // The platform must have taken over SIGTERM and SIGHUP by now, since their default action
    // would end the test process.
    const auto window = platform.createWindow({WindowKind::Dialog, "a", {0, 0}, {10, 10}}, proc);
    platform.postMessage({.window = window, .message = 0x0401});
    // Raised in the tight loop: the next peek sees it, after what was queued.
    raise(SIGTERM);
    Message message;
    ASSERT_TRUE(platform.peekMessage(message));
    EXPECT_EQ(message.message, 0x0401u);
    ASSERT_TRUE(platform.peekMessage(message));
    EXPECT_TRUE(Is(message, msg::Quit, 0));

    // Raised while the loop sleeps: the wait ends.
    std::thread later([] {
        // Gives the main thread time to fall asleep in waitMessage, so that the signal meets a
        // sleeping loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // A signal sent to the process may be handled on either thread, so the wait cannot count
        // on its own system call being interrupted.
        kill(getpid(), SIGHUP);
    });
    platform.waitMessage();
    // Joined before the next ASSERT, which returns from the test on failure; destroying a thread
    // that is still joinable would end the whole program.
    later.join();
    ASSERT_TRUE(platform.peekMessage(message));
    EXPECT_TRUE(Is(message, msg::Quit, 0));
}

} // namespace
} // namespace x11test
