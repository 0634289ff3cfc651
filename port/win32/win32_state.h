#pragma once
#include "port/win32/win32_platform.h"
#include "port/win32/windows_headers.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace port {

// The class of every window of the program; findProgramWindow looks only at this class, so
// that no other program's window with the same caption is taken for one of ours.
inline constexpr char WindowClassName[] = "Velorin";
// On an application window: the handle of the main window it stands for. A property rather
// than a field, so that another copy of the program can read it.
inline constexpr char MainWindowProperty[] = "Velorin.MainWindow";

struct WindowRecord {
    Win32Platform::Impl* owner = nullptr;
    WindowProc* proc = nullptr;
    WindowKind kind = WindowKind::Dialog;
    // The device context presents go through, taken at the first present and kept until the
    // window goes: taking one costs more than a frame's puts.
    HDC presentContext = nullptr;
};

struct Win32Platform::Impl {
    HINSTANCE instance = nullptr;
    std::unordered_map<HWND, std::unique_ptr<WindowRecord>> windows;
    // The screen's size as last read, until the system says it changed.
    std::optional<Size> screen;
    Point pointerStart; // the cursor position when the pointer watch started

    // The message peekMessage took last, for dispatchMessage to hand to DispatchMessageA.
    MSG last{};
    Message lastMessage;
    bool haveLast = false;

    // While a message box is up its own loop dispatches our windows' messages: they are kept
    // here and put back on the queue when it closes, so that the program sees them in turn.
    int messageBoxDepth = 0;
    std::vector<MSG> deferred;
    std::vector<HWND> deferredPaint;

    // presentRects' boxes and the indices of those still open, kept from frame to frame.
    std::vector<Rect> presentBoxes;
    std::vector<std::size_t> openBoxes;

    WindowRecord* find(HWND window) const;
};

inline HWND ToHandle(WindowId window) {
    return reinterpret_cast<HWND>(window);
}
inline WindowId ToId(HWND window) {
    return reinterpret_cast<WindowId>(window);
}

// The keys held now, as the message being handled saw them.
std::uint32_t HeldModifiers();
// Whether the program hears about messages of this number, rather than only the system.
bool IsProgramMessage(UINT message);
// The program's view of a queue or window message.
Message ToMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

LRESULT CALLBACK VelorinWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace port
