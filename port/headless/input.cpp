// Scripted input: keys, the cursor and its buttons, and the close box, queued as the system
// would queue them for a person at the keyboard.
#include "port/headless/headless_platform.h"

namespace port {
namespace {

struct ButtonMessages {
    std::uint32_t down;
    std::uint32_t up;
};

// Middle leaves the switch and shares the return below it, so every path returns a pair, even for
// a value outside the enum.
ButtonMessages MessagesOf(HeadlessPlatform::Button button) {
    switch (button) {
    case HeadlessPlatform::Button::Left:
        return {msg::LButtonDown, msg::LButtonUp};
    case HeadlessPlatform::Button::Right:
        return {msg::RButtonDown, msg::RButtonUp};
    case HeadlessPlatform::Button::Middle:
        break;
    }
    return {msg::MButtonDown, msg::MButtonUp};
}

// The bit follows the enum's order: Left is 1, Right 2, Middle 4. Left and Middle held together
// make buttonsHeld_ 5.
unsigned BitOf(HeadlessPlatform::Button button) {
    return 1u << static_cast<unsigned>(button);
}

// Keys pressed with Alt held, Alt itself and F10 belong to the menu: they come as system keys.
bool IsSystemKey(std::uint32_t virtualKey, std::uint32_t modifiers) {
    return (modifiers & mod::Alt) != 0 || virtualKey == vk::Menu || virtualKey == vk::F10;
}

} // namespace

void HeadlessPlatform::startPointerWatch() {
    pointerStart_ = cursor_;
}

// Compares end points, not the path: from (100, 100) to (140, 100) is false because y is
// unchanged, and a cursor that went away and came back also gives false.
bool HeadlessPlatform::pointerMovedInBothAxes() {
    return cursor_.x != pointerStart_.x && cursor_.y != pointerStart_.y;
}

void HeadlessPlatform::setCursorPos(Point screen) {
    cursor_ = screen;
}

int HeadlessPlatform::showCursor(bool show) {
    cursorCounter_ += show ? 1 : -1;
    return cursorCounter_;
}

// The map runs in creation order, not stacking order, so the whole of it is scanned for the
// highest stacking value. 0 means the bare desktop.
WindowId HeadlessPlatform::windowAt(Point screen) const {
    const WindowRecord* top = nullptr;
    for (const auto& entry : windows_) {
        const WindowRecord& record = entry.second;
        if (!displayed(record)) continue;
        const Rect client{record.position.x, record.position.y,
                          record.position.x + record.clientSize.width,
                          record.position.y + record.clientSize.height};
        if (client.contains(screen) && (!top || record.stacking > top->stacking)) top = &record;
    }
    return top ? top->id : 0;
}

WindowId HeadlessPlatform::focusedWindow() const {
    // The override needs only to exist: a hidden or minimised window still gets the keys. An id
    // that is gone falls through to the automatic choice.
    if (focusOverride_ != 0 && find(focusOverride_)) return focusOverride_;
    const WindowRecord* top = nullptr;
    for (const auto& entry : windows_) {
        const WindowRecord& record = entry.second;
        if (displayed(record) && (!top || record.stacking > top->stacking)) top = &record;
    }
    return top ? top->id : 0;
}

void HeadlessPlatform::queueInput(WindowId window, std::uint32_t message, std::uint32_t key,
                                  std::uint32_t modifiers, Point point) {
    if (window == 0) return; // nobody there: the desktop takes it
    Message input = MessageFor(window, message, key);
    input.point = point;
    input.modifiers = modifiers;
    deliver(input);
}

// Turns the cursor into client coordinates: cursor (110, 70) over a window at (100, 50) gives (10,
// 20). During a capture they can be negative or beyond the client size. Window 0 has no record, so
// nothing is queued for the desktop.
void HeadlessPlatform::queueMouse(WindowId window, std::uint32_t message) {
    const WindowRecord* record = find(window);
    if (!record) return;
    queueInput(window, message, 0, 0,
               {cursor_.x - record->position.x, cursor_.y - record->position.y});
}

void HeadlessPlatform::pressKey(std::uint32_t virtualKey, std::uint32_t modifiers) {
    const WindowId target = focusedWindow();
    queueInput(target, IsSystemKey(virtualKey, modifiers) ? msg::SysKeyDown : msg::KeyDown,
               virtualKey, modifiers);
    // The window menu's shortcut for closing.
    if (virtualKey == vk::F4 && (modifiers & mod::Alt) != 0) {
        // Queued after the system key and to the same target, so the window gets SysKeyDown first
        // and then Close.
        queueInput(target, msg::Close, 0, 0);
    }
}

// Focus is looked up again here, so if it changed since the press, the key-up goes to a different
// window than the key-down.
void HeadlessPlatform::releaseKey(std::uint32_t virtualKey, std::uint32_t modifiers) {
    queueInput(focusedWindow(), IsSystemKey(virtualKey, modifiers) ? msg::SysKeyUp : msg::KeyUp,
               virtualKey, modifiers);
}

void HeadlessPlatform::moveCursor(Point screen) {
    cursor_ = screen;
    // cursor_ must be set first, as queueMouse reads it. If the press began on the desktop,
    // capture_ is 0 and moves queue nothing until the buttons are up, even over a window.
    queueMouse(buttonsHeld_ != 0 ? capture_ : windowAt(screen), msg::MouseMove);
}

// The window under the first button pressed captures the mouse until every button is up.
void HeadlessPlatform::pressButton(Button button) {
    if (buttonsHeld_ == 0) capture_ = windowAt(cursor_);
    buttonsHeld_ |= BitOf(button);
    queueMouse(capture_, MessagesOf(button).down);
}

void HeadlessPlatform::releaseButton(Button button) {
    // Chosen before the bit and the capture are cleared; otherwise the last release would miss the
    // window that got the press whenever the cursor had left it.
    const WindowId target = buttonsHeld_ != 0 ? capture_ : windowAt(cursor_);
    buttonsHeld_ &= ~BitOf(button);
    if (buttonsHeld_ == 0) capture_ = 0;
    queueMouse(target, MessagesOf(button).up);
}

void HeadlessPlatform::click(Point screen, Button button) {
    moveCursor(screen);
    pressButton(button);
    releaseButton(button);
}

void HeadlessPlatform::closeWindow(WindowId window) {
    queueInput(window, msg::Close, 0, 0);
}

} // namespace port
