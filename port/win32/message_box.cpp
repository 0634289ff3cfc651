#include "port/win32/win32_state.h"

#include <string>
#include <utility>

namespace port {

// The system's modal box. It disables only its owner, so every other window of ours is
// disabled for as long as it is up: none of them takes input meanwhile. What its loop takes
// from the queue for our windows is kept and put back when it closes.
std::int32_t Win32Platform::messageBox(WindowId owner, std::string_view text,
                                       std::string_view caption, std::uint32_t flags) {
    std::vector<HWND> disabled;
    for (const auto& [handle, record] : impl_->windows) {
        if (handle != ToHandle(owner) && IsWindowEnabled(handle)) disabled.push_back(handle);
    }
    for (const HWND handle : disabled) EnableWindow(handle, FALSE);

    const std::string textZ(text), captionZ(caption);
    ++impl_->messageBoxDepth;
    const int answer = MessageBoxA(ToHandle(owner), textZ.c_str(), captionZ.c_str(), flags);
    --impl_->messageBoxDepth;

    for (const HWND handle : disabled) {
        if (impl_->find(handle) != nullptr) EnableWindow(handle, TRUE);
    }
    if (impl_->messageBoxDepth == 0) {
        for (const MSG& kept : std::exchange(impl_->deferred, {})) {
            PostMessageA(kept.hwnd, kept.message, kept.wParam, kept.lParam);
        }
        for (const HWND handle : std::exchange(impl_->deferredPaint, {})) {
            InvalidateRect(handle, nullptr, FALSE);
        }
    }
    return answer;
}

} // namespace port
