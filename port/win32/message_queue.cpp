// The thread's message queue, passed through: the system generates paints, input and timers
// exactly as the program was designed around.
#include "port/win32/win32_state.h"

namespace port {
namespace {

WPARAM FirstParameter(const Message& message) {
    if (message.message == msg::Activate) return message.active ? WA_ACTIVE : WA_INACTIVE;
    return static_cast<WPARAM>(message.key);
}

LPARAM SecondParameter(const Message& message) {
    const auto x = static_cast<std::uint16_t>(message.point.x);
    const auto y = static_cast<std::uint16_t>(message.point.y);
    return static_cast<LPARAM>(MAKELONG(x, y));
}

bool SameMessage(const Message& a, const Message& b) {
    return a.window == b.window && a.message == b.message && a.key == b.key && a.point == b.point &&
           a.modifiers == b.modifiers && a.active == b.active;
}

} // namespace

// Messages the program does not hear about (non-client input, system commands, other
// classes' windows of this thread) get their default handling here, so that the program only
// ever sees its own windows' messages.
bool Win32Platform::peekMessage(Message& message) {
    MSG taken{};
    while (PeekMessageA(&taken, nullptr, 0, 0, PM_REMOVE)) {
        if (taken.message == WM_QUIT) {
            impl_->haveLast = false;
            message = Message{};
            message.message = msg::Quit;
            message.key = static_cast<std::uint32_t>(taken.wParam);
            return true;
        }
        const bool ours = taken.hwnd == nullptr || impl_->find(taken.hwnd) != nullptr;
        if (!ours || !IsProgramMessage(taken.message)) {
            TranslateMessage(&taken);
            DispatchMessageA(&taken);
            continue;
        }
        if (taken.message == WM_PAINT) {
            // The paint is owed from now on: should the program never dispatch it, the system
            // would otherwise report the same paint for ever.
            ValidateRect(taken.hwnd, nullptr);
        }
        impl_->last = taken;
        impl_->lastMessage = ToMessage(taken.hwnd, taken.message, taken.wParam, taken.lParam);
        impl_->haveLast = true;
        message = impl_->lastMessage;
        return true;
    }
    return false;
}

// The message peekMessage gave goes through the system, which translates key presses into
// characters and calls the window procedure. Any other message goes straight to the proc of
// its window, as the program wrote it.
void Win32Platform::dispatchMessage(const Message& message) {
    if (impl_->haveLast && SameMessage(message, impl_->lastMessage)) {
        impl_->haveLast = false;
        TranslateMessage(&impl_->last);
        DispatchMessageA(&impl_->last);
        return;
    }
    WindowRecord* record = impl_->find(ToHandle(message.window));
    if (record != nullptr && record->proc != nullptr) record->proc->handleMessage(message);
}

void Win32Platform::waitMessage() {
    WaitMessage();
}

void Win32Platform::postQuit(int exitCode) {
    PostQuitMessage(exitCode);
}

void Win32Platform::postMessage(const Message& message) {
    PostMessageA(ToHandle(message.window), message.message, FirstParameter(message),
                 SecondParameter(message));
}

bool Win32Platform::setTimer(WindowId window, std::uint32_t id, std::uint32_t intervalMs) {
    if (window == 0) return false; // a thread timer would get an id of the system's choosing
    return SetTimer(ToHandle(window), id, intervalMs, nullptr) != 0;
}

void Win32Platform::killTimer(WindowId window, std::uint32_t id) {
    KillTimer(ToHandle(window), id);
}

} // namespace port
