#include "port/win32/win32_state.h"

#include <stdexcept>
#include <utility>

namespace port {
namespace {

// Registered once per process: every platform instance of the process shares the class.
void RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_HREDRAW | CS_VREDRAW; // a new size repaints the whole client area
    windowClass.lpfnWndProc = VelorinWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(1)); // none: the system's own
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = WindowClassName;
    if (RegisterClassExA(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throw std::runtime_error("velorin: the window class could not be registered");
    }
}

} // namespace

WindowRecord* Win32Platform::Impl::find(HWND window) const {
    const auto found = windows.find(window);
    return found == windows.end() ? nullptr : found->second.get();
}

Win32Platform::Win32Platform(std::vector<std::string> arguments)
    : HostPlatform(std::move(arguments)), impl_(std::make_unique<Impl>()) {
    impl_->instance = GetModuleHandleA(nullptr);
    RegisterWindowClass(impl_->instance);
}

Win32Platform::~Win32Platform() {
    while (!impl_->windows.empty()) destroyWindow(ToId(impl_->windows.begin()->first));
}

Size Win32Platform::screenSize() {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

Point Win32Platform::cursorPos() {
    POINT position{};
    GetCursorPos(&position);
    return {position.x, position.y};
}

// The system keeps the counter, per thread, and hides the cursor over our windows while it is
// below zero.
void Win32Platform::startPointerWatch() {
    impl_->pointerStart = cursorPos();
}

bool Win32Platform::pointerMovedInBothAxes() {
    const Point now = cursorPos();
    return now.x != impl_->pointerStart.x && now.y != impl_->pointerStart.y;
}

int Win32Platform::showCursor(bool show) {
    return ShowCursor(show ? TRUE : FALSE);
}

} // namespace port
