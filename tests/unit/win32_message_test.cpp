// The Windows backend's message queue and input, on the real window manager.
#ifdef _WIN32
#include "tests/unit/win32_test_support.h"

#include <atomic>
#include <string>
#include <thread>

namespace {

using namespace win32_test;
using port::Point;
using port::Win32Platform;
using port::WindowKind;
namespace vk = port::vk;
namespace mod = port::mod;

// A WindowId carries the system's window handle itself, so the tests can call the system on the
// platform's windows.
HWND Handle(WindowId window) {
    return reinterpret_cast<HWND>(window);
}

Message To(WindowId window, std::uint32_t number, std::uint32_t key = 0, Point point = {}) {
    Message message;
    message.window = window;
    message.message = number;
    message.key = key;
    message.point = point;
    return message;
}

// A shown dialog in the foreground, with its first paint taken.
struct ShownDialog {
    Win32Platform platform;
    RecordingProc proc;
    WindowId window = 0;

    // Showing a window brings messages of its own. They are drained and forgotten here, so a test
    // counts only what it causes itself.
    ShownDialog() {
        window =
            platform.createWindow(RequestFor(WindowKind::Dialog, {100, 100}, {160, 120}), proc);
        platform.showWindow(window, port::ShowCommand::Show);
        Drain(platform);
        proc.received.clear();
    }
};

TEST(Win32Queue, PostedMessagesComeInOrderThenQuit) {
    ShownDialog dialog;
    Win32Platform& platform = dialog.platform;
    // From the range the system leaves to applications (0x8000 to 0xBFFF), so no system message
    // can be mistaken for it.
    const std::uint32_t custom = 0x8010;
    platform.postMessage(To(dialog.window, custom, 7, {-3, 12}));
    platform.postMessage(To(dialog.window, msg::Close));
    // A registered message is the system's business: the program never sees it.
    PostMessageA(Handle(dialog.window), RegisterWindowMessageA("Velorin test broadcast"), 0, 0);
    platform.postMessage(To(dialog.window, custom, 8));
    // Posted last, so its arrival shows that everything before it has been taken.
    platform.postQuit(5);

    std::vector<Message> taken;
    ASSERT_TRUE(PumpUntil(
        platform, [&] { return !taken.empty() && taken.back().message == msg::Quit; }, 5000,
        &taken));
    // Three posted messages and the quit; the registered one must not be among them.
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[0].message, custom);
    EXPECT_EQ(taken[0].window, dialog.window);
    EXPECT_EQ(taken[0].key, 7u);
    EXPECT_EQ(taken[0].point, (Point{-3, 12}));
    EXPECT_EQ(taken[1].message, msg::Close);
    EXPECT_EQ(taken[2].key, 8u);
    EXPECT_EQ(taken[3].key, 5u); // the exit code

    // Dispatching handed each to the proc, and a close request destroys nothing.
    ASSERT_EQ(dialog.proc.received.size(), 3u);
    EXPECT_EQ(dialog.proc.received[0].point, (Point{-3, 12}));
    EXPECT_EQ(dialog.proc.received[1].message, msg::Close);
    EXPECT_TRUE(IsWindow(Handle(dialog.window)));
}

TEST(Win32Queue, DispatchOfAnotherMessageGoesStraightToItsProc) {
    ShownDialog dialog;
    // Nothing is pumped here, so the proc can only have been called from within the dispatch.
    dialog.platform.dispatchMessage(To(dialog.window, 0x8011, 3));
    ASSERT_EQ(dialog.proc.received.size(), 1u);
    EXPECT_EQ(dialog.proc.received[0].key, 3u);
}

TEST(Win32Queue, TimersComeWithTheirIdUntilKilled) {
    ShownDialog dialog;
    Win32Platform& platform = dialog.platform;
    // A timer needs a window to report to, so zero is refused.
    EXPECT_FALSE(platform.setTimer(0, 1, 10));
    ASSERT_TRUE(platform.setTimer(dialog.window, 42, 10));
    // Three ticks show that the timer repeats and does not fire just once.
    EXPECT_TRUE(PumpUntil(platform, [&] { return dialog.proc.count(msg::Timer) >= 3; }));
    EXPECT_EQ(dialog.proc.last(msg::Timer)->key, 42u);
    platform.killTimer(dialog.window, 42);
    // A tick may already be waiting when the timer is killed. This drain takes it before the count
    // is noted; the next one must then add nothing.
    Drain(platform, 50);
    const std::size_t afterKill = dialog.proc.count(msg::Timer);
    Drain(platform, 100);
    EXPECT_EQ(dialog.proc.count(msg::Timer), afterKill);
}

TEST(Win32Queue, TheCloseBoxAsksTheProcAndDestroysNothing) {
    ShownDialog dialog;
    // This is the command the close box sends. SendMessageA returns only after the window
    // procedure has handled it, so no pumping is needed before the count.
    SendMessageA(Handle(dialog.window), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(dialog.proc.count(msg::Close), 1u);
    EXPECT_TRUE(IsWindowVisible(Handle(dialog.window)));
}

// Injected input names no window: it goes to whichever has the keyboard focus, so a test must
// bring its own window to the front first.
void Key(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &input, sizeof(input));
}

// Carries no position: the button acts where the cursor is, so the cursor has to be placed
// beforehand.
void Button(DWORD flags) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof(input));
}

TEST(Win32Input, KeysArriveAsVirtualKeysWithTheirCharacters) {
    ShownDialog dialog;
    Win32Platform& platform = dialog.platform;
    SetForegroundWindow(Handle(dialog.window));
    SetFocus(Handle(dialog.window));
    Key(VK_SHIFT, false);
    Key('A', false);
    Key('A', true);
    Key(VK_SHIFT, true);
    // The second release is that of Shift, the last key sent, so the whole sequence has arrived by
    // then.
    ASSERT_TRUE(PumpUntil(platform, [&] { return dialog.proc.count(msg::KeyUp) >= 2; }));
    // Points into the received messages, so it must not be used after they are cleared below.
    const Message* down = nullptr;
    for (const Message& m : dialog.proc.received) {
        if (m.message == msg::KeyDown && m.key == 'A') down = &m;
    }
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->modifiers, mod::Shift);
    ASSERT_NE(dialog.proc.last(msg::Char), nullptr);
    // The key message carries the key's code, which is 'A' with or without Shift; the character
    // message carries the letter typed, a capital because Shift was down.
    EXPECT_EQ(dialog.proc.last(msg::Char)->key, static_cast<std::uint32_t>('A'));

    // Alt+F4 comes as a system key and then as a request to close.
    dialog.proc.received.clear();
    Key(VK_MENU, false);
    Key(VK_F4, false);
    Key(VK_F4, true);
    Key(VK_MENU, true);
    ASSERT_TRUE(PumpUntil(platform, [&] { return dialog.proc.count(msg::Close) == 1; }));
    bool sawAltF4 = false;
    for (const Message& m : dialog.proc.received) {
        sawAltF4 |= m.message == msg::SysKeyDown && m.key == vk::F4 && m.modifiers == mod::Alt;
    }
    EXPECT_TRUE(sawAltF4);
    EXPECT_TRUE(IsWindow(Handle(dialog.window)));
}

TEST(Win32Input, TheWindowPressedKeepsTheMouseUntilRelease) {
    ShownDialog dialog;
    Win32Platform& platform = dialog.platform;
    POINT inside{20, 30};
    // The cursor is placed in screen coordinates, while messages report points within the window.
    ClientToScreen(Handle(dialog.window), &inside);
    SetCursorPos(inside.x, inside.y);
    Button(MOUSEEVENTF_LEFTDOWN);
    // The press must be handled before the cursor moves away, because the window takes hold of the
    // mouse only then.
    ASSERT_TRUE(PumpUntil(platform, [&] { return dialog.proc.count(msg::LButtonDown) == 1; }));
    EXPECT_EQ(dialog.proc.last(msg::LButtonDown)->point, (Point{20, 30}));

    SetCursorPos(inside.x - 60, inside.y + 200); // off the window
    Button(MOUSEEVENTF_LEFTUP);
    ASSERT_TRUE(PumpUntil(platform, [&] { return dialog.proc.count(msg::LButtonUp) == 1; }));
    // 20 - 60 = -40 and 30 + 200 = 230: still measured from the window's own corner, negative to
    // its left.
    EXPECT_EQ(dialog.proc.last(msg::LButtonUp)->point, (Point{-40, 230}));
    EXPECT_EQ(dialog.proc.last(msg::LButtonUp)->window, dialog.window);
    EXPECT_EQ(GetCapture(), nullptr);
}

// Answers the message box with this caption as a person pressing OK would, once it has been
// up a while, and tells whether the other window was disabled meanwhile. Only calls that send
// no message to the test's thread are used here, since that thread waits for this one at the
// end.
std::thread AnswerMessageBox(const std::string& caption, HWND other, std::atomic<bool>& answered,
                             std::atomic<bool>& otherWasDisabled) {
    return std::thread([caption, other, &answered, &otherWasDisabled] {
        // About ten seconds of looking; if no box turns up, answered stays false.
        for (int tries = 0; tries < 1000; ++tries) {
            // "#32770" is the system's window class for dialog boxes, message boxes included.
            if (const HWND box = FindWindowA("#32770", caption.c_str())) {
                Sleep(100); // let its loop run a while first
                otherWasDisabled = IsWindowEnabled(other) == FALSE;
                // Set before the answer is posted. The box cannot close earlier, so messages that
                // reach the other window after it closes are not counted as heard during it.
                answered = true;
                PostMessageA(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(10);
        }
    });
}

TEST(Win32MessageBox, OtherWindowsWaitAndLoseNothing) {
    Win32Platform platform;
    RecordingProc ownerProc, otherProc;
    const WindowId owner =
        platform.createWindow(RequestFor(WindowKind::Dialog, {100, 100}, {160, 120}), ownerProc);
    const WindowId other =
        platform.createWindow(RequestFor(WindowKind::Dialog, {300, 100}, {160, 120}), otherProc);
    platform.showWindow(other, port::ShowCommand::Show);
    platform.showWindow(owner, port::ShowCommand::Show);
    Drain(platform);
    otherProc.received.clear();

    // Three kinds of message now wait for the other window: a posted one, a repaint and a timer's
    // ticks. The box's own loop must hold back all of them.
    platform.postMessage(To(other, 0x8012, 1));
    InvalidateRect(Handle(other), nullptr, FALSE);
    ASSERT_TRUE(platform.setTimer(other, 9, 10));
    // Unique, so that the answering thread cannot find some other box.
    const std::string caption = UniqueCaption("Velorin box");
    std::atomic<bool> answered{false}, otherWasDisabled{false};
    std::size_t heardDuringTheBox = 0;
    // Adds one for each message that arrives while the box is unanswered. It runs on the test's
    // thread; only the two flags are shared with the other one, hence atomic.
    otherProc.onMessage = [&](const Message&) { heardDuringTheBox += !answered; };
    std::thread answerer = AnswerMessageBox(caption, Handle(other), answered, otherWasDisabled);
    const std::int32_t answer =
        platform.messageBox(owner, "Stars are out.", caption, port::mb::IconStop);
    // The thread holds references to the two flags, so it must end before they go out of scope.
    answerer.join();
    otherProc.onMessage = nullptr;

    EXPECT_EQ(answer, port::mb::IdOk);
    EXPECT_TRUE(answered);
    EXPECT_EQ(heardDuringTheBox, 0u);
    EXPECT_TRUE(otherWasDisabled);
    EXPECT_TRUE(IsWindowEnabled(Handle(other)));
    // What was held back must come now: the posted message exactly once, the repaint and the timer
    // at least once, since both may come again while pumping.
    EXPECT_TRUE(PumpUntil(platform, [&] {
        return otherProc.count(0x8012) == 1 && otherProc.count(msg::Paint) >= 1 &&
               otherProc.count(msg::Timer) >= 1;
    }));
    platform.killTimer(other, 9);
}

} // namespace
#endif
