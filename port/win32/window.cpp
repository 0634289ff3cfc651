#include "port/win32/win32_state.h"

#include <stdexcept>
#include <string>

namespace port {
namespace {

struct WindowStyle {
    DWORD style = 0;
    DWORD extended = 0;
};

WindowStyle StyleOf(WindowKind kind) {
    switch (kind) {
    case WindowKind::Application:
        return {WS_POPUP, 0};
    case WindowKind::Borderless:
        return {WS_POPUP, WS_EX_TOPMOST}; // covers the screen, task bar included
    case WindowKind::Dialog:
        return {WS_CAPTION | WS_SYSMENU, 0};
    }
    return {};
}

// The size of the whole window whose client area is clientSize.
SIZE FrameSize(HWND window, Size clientSize) {
    RECT frame{0, 0, clientSize.width, clientSize.height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)));
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// A copy started by the user may hand the foreground to the copy that owns window, which could
// otherwise not come to the front by itself.
void LetOwnerComeForward(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != 0 && process != GetCurrentProcessId()) AllowSetForegroundWindow(process);
}

} // namespace

WindowId Win32Platform::createWindow(const WindowRequest& request, WindowProc& proc) {
    auto record = std::make_unique<WindowRecord>();
    record->owner = impl_.get();
    record->proc = &proc;
    record->kind = request.kind;
    const WindowStyle style = StyleOf(request.kind);

    Rect bounds{request.position.x, request.position.y,
                request.position.x + request.clientSize.width,
                request.position.y + request.clientSize.height};
    if (request.kind == WindowKind::Application) bounds = {};
    if (request.kind == WindowKind::Dialog) {
        RECT frame{0, 0, request.clientSize.width, request.clientSize.height};
        AdjustWindowRectEx(&frame, style.style, FALSE, style.extended);
        bounds.right = bounds.left + (frame.right - frame.left);
        bounds.bottom = bounds.top + (frame.bottom - frame.top);
    }

    const std::string caption(request.caption);
    // Created hidden, whatever the kind: the program shows a window when it is ready.
    const HWND window = CreateWindowExA(
        style.extended, WindowClassName, caption.c_str(), style.style, bounds.left, bounds.top,
        bounds.width(), bounds.height(), nullptr, nullptr, impl_->instance, record.get());
    if (window == nullptr) {
        throw std::runtime_error("velorin: a window could not be created (error " +
                                 std::to_string(GetLastError()) + ")");
    }
    impl_->windows.emplace(window, std::move(record));
    return ToId(window);
}

void Win32Platform::destroyWindow(WindowId window) {
    const HWND handle = ToHandle(window);
    WindowRecord* record = impl_->find(handle);
    if (record == nullptr) return;
    // The proc hears nothing more of the window: what the system sends while destroying it
    // (the loss of activation) could otherwise reach a proc that is itself being destroyed.
    record->proc = nullptr;
    if (record->presentContext) ReleaseDC(handle, record->presentContext);
    DestroyWindow(handle);
    impl_->windows.erase(handle);
    if (impl_->haveLast && impl_->last.hwnd == handle) impl_->haveLast = false;
    std::erase_if(impl_->deferred, [handle](const MSG& kept) { return kept.hwnd == handle; });
    std::erase(impl_->deferredPaint, handle);
}

void Win32Platform::showWindow(WindowId window, ShowCommand command) {
    const HWND handle = ToHandle(window);
    switch (command) {
    case ShowCommand::Hide:
        ShowWindow(handle, SW_HIDE);
        break;
    case ShowCommand::Show:
        ShowWindow(handle, SW_SHOW);
        SetForegroundWindow(handle);
        break;
    case ShowCommand::Restore:
        LetOwnerComeForward(handle);
        ShowWindow(handle, SW_RESTORE);
        break;
    case ShowCommand::Minimise:
        ShowWindow(handle, SW_MINIMIZE);
        break;
    }
}

void Win32Platform::setWindowBounds(WindowId window, const Rect& bounds) {
    const HWND handle = ToHandle(window);
    const SIZE frame = FrameSize(handle, {bounds.width(), bounds.height()});
    SetWindowPos(handle, nullptr, bounds.left, bounds.top, frame.cx, frame.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

Size Win32Platform::clientSize(WindowId window) {
    RECT client{};
    if (!GetClientRect(ToHandle(window), &client)) return {};
    return {client.right - client.left, client.bottom - client.top};
}

// Works on another process's window too: the system keeps every window's caption.
std::string Win32Platform::windowText(WindowId window) {
    const HWND handle = ToHandle(window);
    const int length = GetWindowTextLengthA(handle);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = GetWindowTextA(handle, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

void Win32Platform::setWindowText(WindowId window, std::string_view text) {
    const std::string caption(text);
    SetWindowTextA(ToHandle(window), caption.c_str());
}

// An application window answers for the main window it stands for, also when it belongs to
// another copy of the program: the property is readable from any process.
bool Win32Platform::isIconic(WindowId window) {
    const HWND handle = ToHandle(window);
    if (const HANDLE main = GetPropA(handle, MainWindowProperty); main != nullptr) {
        return IsIconic(static_cast<HWND>(main)) != FALSE;
    }
    return IsIconic(handle) != FALSE;
}

void Win32Platform::bringToTop(WindowId window) {
    const HWND handle = ToHandle(window);
    LetOwnerComeForward(handle);
    BringWindowToTop(handle);
}

void Win32Platform::handOverToRunningCopy(std::string_view title) {
    // Our own application window carries the title too and is found first: blank it, so the
    // second search finds the running copy's.
    if (const WindowId own = findProgramWindow(title)) setWindowText(own, "");
    if (const WindowId running = findProgramWindow(title)) {
        if (isIconic(running)) {
            showWindow(running, ShowCommand::Restore);
        } else {
            bringToTop(running);
        }
    }
}

WindowId Win32Platform::findProgramWindow(std::string_view caption) {
    const std::string captionZ(caption);
    return ToId(FindWindowA(WindowClassName, captionZ.c_str()));
}

void Win32Platform::setApplicationMainWindow(WindowId application, WindowId main) {
    const HWND handle = ToHandle(application);
    if (main == 0) {
        RemovePropA(handle, MainWindowProperty);
    } else {
        SetPropA(handle, MainWindowProperty, reinterpret_cast<HANDLE>(main));
    }
}

} // namespace port
