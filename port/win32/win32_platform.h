#pragma once
#include "port/host.h"

#include <memory>
#include <string>
#include <vector>

namespace port {

// The display half of the Windows platform: a thin layer over the window manager, GDI and the
// thread's message queue. The Windows headers stay behind this header, so that the program's
// own files never see them.
//
// Windows of every kind are top-level windows of the class "Velorin", which is how other copies
// of the program find them. setWindowBounds places the whole window's top-left corner, like
// WindowRequest::position, and sizes its client area, like WindowRequest::clientSize.
class Win32Platform : public HostPlatform {
public:
    // arguments are ignored: Windows reads the raw command line itself.
    explicit Win32Platform(std::vector<std::string> arguments = {});
    ~Win32Platform() override;
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;

    Size screenSize() override;
    void startPointerWatch() override;
    bool pointerMovedInBothAxes() override;
    int showCursor(bool show) override;
    Point cursorPos(); // GetCursorPos

    WindowId createWindow(const WindowRequest& request, WindowProc& proc) override;
    void destroyWindow(WindowId window) override;
    void showWindow(WindowId window, ShowCommand command) override;
    void setWindowBounds(WindowId window, const Rect& bounds) override;
    Size clientSize(WindowId window) override;
    std::string windowText(WindowId window) override;
    void setWindowText(WindowId window, std::string_view text) override;
    void bringToTop(WindowId window) override;
    void setApplicationMainWindow(WindowId application, WindowId main) override;
    // FindWindowA and SetWindowTextA, FindWindowA again, then IsIconic and ShowWindow with
    // SW_RESTORE, or BringWindowToTop: the calls below, which work on another process's window.
    void handOverToRunningCopy(std::string_view title) override;
    bool isIconic(WindowId window);
    WindowId findProgramWindow(std::string_view caption);
    void present(WindowId window, const Image& image, const Rect& source, Point dest) override;
    void presentRects(WindowId window, const Image& image, std::span<const Rect> rects,
                      Point offset) override;

    bool peekMessage(Message& message) override;
    void dispatchMessage(const Message& message) override;
    void waitMessage() override;
    void postQuit(int exitCode) override;
    void postMessage(const Message& message) override;
    bool setTimer(WindowId window, std::uint32_t id, std::uint32_t intervalMs) override;
    void killTimer(WindowId window, std::uint32_t id) override;

    std::int32_t messageBox(WindowId owner, std::string_view text, std::string_view caption,
                            std::uint32_t flags) override;

    struct Impl; // the window state, shared by the files of port/win32/

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace port
