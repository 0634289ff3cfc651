// The window procedure of the class "Velorin": what the program hears of a window goes from
// here to the window's proc, everything else to the system's default handling.
#include "port/win32/win32_state.h"

#include <algorithm>

namespace port {

std::uint32_t HeldModifiers() {
    std::uint32_t held = 0;
    if (GetKeyState(VK_SHIFT) < 0) held |= mod::Shift;
    if (GetKeyState(VK_CONTROL) < 0) held |= mod::Control;
    if (GetKeyState(VK_MENU) < 0) held |= mod::Alt;
    return held;
}

bool IsProgramMessage(UINT message) {
    switch (message) {
    case WM_ACTIVATE:
    case WM_PAINT:
    case WM_CLOSE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        return true;
    default:
        // The private ranges (WM_USER and WM_APP) belong to the program; registered messages
        // (0xC000 and up) are the system's and other programs'.
        return message >= WM_USER && message < 0xC000;
    }
}

Message ToMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Message converted;
    converted.window = ToId(window);
    converted.message = message;
    converted.modifiers = HeldModifiers();
    switch (message) {
    case WM_ACTIVATE:
        converted.active = LOWORD(wParam) != WA_INACTIVE;
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        converted.point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        break;
    case WM_PAINT:
    case WM_CLOSE:
        break;
    default:
        converted.key = static_cast<std::uint32_t>(wParam);
        if (message >= WM_USER) converted.point = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        break;
    }
    return converted;
}

namespace {

constexpr WPARAM AnyButton = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON;

bool IsButtonDown(UINT message) {
    return message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN;
}
bool IsButtonUp(UINT message) {
    return message == WM_LBUTTONUP || message == WM_RBUTTONUP || message == WM_MBUTTONUP;
}

// What the message box's loop brings from the queue waits until the box has closed. Sent
// messages (activation, close) are answered at once: their sender waits for them.
bool DeferWhileMessageBoxIsUp(WindowRecord& record, HWND window, UINT message, WPARAM wParam,
                              LPARAM lParam) {
    Win32Platform::Impl& impl = *record.owner;
    if (impl.messageBoxDepth == 0 || message == WM_ACTIVATE || message == WM_CLOSE) return false;
    if (message == WM_PAINT) {
        if (std::find(impl.deferredPaint.begin(), impl.deferredPaint.end(), window) ==
            impl.deferredPaint.end()) {
            impl.deferredPaint.push_back(window);
        }
        return true;
    }
    // A timer has at most one message waiting, as the system's own timers do.
    const bool pendingTimer =
        message == WM_TIMER &&
        std::any_of(impl.deferred.begin(), impl.deferred.end(), [&](const MSG& waiting) {
            return waiting.hwnd == window && waiting.message == WM_TIMER &&
                   waiting.wParam == wParam;
        });
    if (!pendingTimer) {
        MSG kept{};
        kept.hwnd = window;
        kept.message = message;
        kept.wParam = wParam;
        kept.lParam = message == WM_TIMER ? 0 : lParam;
        impl.deferred.push_back(kept);
    }
    return true;
}

// The application window is never shown and keeps no size. Another copy of the program that
// restores or raises it is asking this copy to come to the front: that becomes a request to the
// window's proc, which brings the main window forward.
void KeepApplicationWindowHidden(HWND window, WINDOWPOS& position) {
    if (!(position.flags & SWP_NOSIZE)) {
        position.cx = 0;
        position.cy = 0;
    }
    UINT request = 0;
    if (position.flags & SWP_SHOWWINDOW) {
        position.flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
        request = msg::RestoreRequest;
    } else if (!(position.flags & SWP_NOZORDER) && position.hwndInsertAfter == HWND_TOP) {
        request = msg::RaiseRequest;
    }
    if (request != 0) {
        position.flags |= SWP_NOACTIVATE;
        PostMessageA(window, request, 0, 0);
    }
}

} // namespace

LRESULT CALLBACK VelorinWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* creation = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
    }
    auto* record = reinterpret_cast<WindowRecord*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (record == nullptr) return DefWindowProcA(window, message, wParam, lParam);

    switch (message) {
    case WM_NCDESTROY:
        RemovePropA(window, MainWindowProperty);
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_DISPLAYCHANGE:
        record->owner->screen.reset();
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_ERASEBKGND:
        return 1; // the program paints every pixel of the client area itself
    case WM_WINDOWPOSCHANGING:
        if (record->kind == WindowKind::Application) {
            KeepApplicationWindowHidden(window, *reinterpret_cast<WINDOWPOS*>(lParam));
            return 0;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        break;
    }
    default:
        if (!IsProgramMessage(message)) return DefWindowProcA(window, message, wParam, lParam);
        break;
    }

    // While a button is held, the window it was pressed on keeps the mouse.
    if (IsButtonDown(message)) SetCapture(window);
    if (IsButtonUp(message) && (wParam & AnyButton) == 0) ReleaseCapture();

    if (record->proc != nullptr &&
        !DeferWhileMessageBoxIsUp(*record, window, message, wParam, lParam)) {
        record->proc->handleMessage(ToMessage(window, message, wParam, lParam));
    }

    switch (message) {
    case WM_ACTIVATE:
        return DefWindowProcA(window, message, wParam, lParam); // gives the window the focus
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        // Alt+F4 becomes a close request the system sends back as WM_CLOSE.
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        return 0;
    }
}

} // namespace port
