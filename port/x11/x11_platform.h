#pragma once
#include "port/common/no_display_error.h"
#include "port/hack_window.h"
#include "port/host.h"

#include <memory>
#include <string>
#include <vector>

namespace port {

// The display half of the Linux platform: windows, input, timers and presenting on an X server.
// Xlib stays behind this header, so that the program's own files never see it. One instance
// owns the termination signals (SIGTERM, SIGINT, SIGHUP) while it lives: they end its event
// loop as a posted quit would.
class X11Platform : public HostPlatform {
public:
    // Opens the display named by $DISPLAY; throws NoDisplayError when that is not possible,
    // and when hack names a window that is not there.
    explicit X11Platform(std::vector<std::string> arguments, const HackWindow& hack = {});
    ~X11Platform() override;
    X11Platform(const X11Platform&) = delete;
    X11Platform& operator=(const X11Platform&) = delete;

    Size screenSize() override;
    void startPointerWatch() override;
    bool pointerMovedInBothAxes() override;
    int showCursor(bool show) override;
    // Where the pointer is on the root window (a round trip to the server).
    Point cursorPos();

    WindowId createWindow(const WindowRequest& request, WindowProc& proc) override;
    void destroyWindow(WindowId window) override;
    void showWindow(WindowId window, ShowCommand command) override;
    void setWindowBounds(WindowId window, const Rect& bounds) override;
    Size clientSize(WindowId window) override;
    std::string windowText(WindowId window) override;
    void setWindowText(WindowId window, std::string_view text) override;
    void bringToTop(WindowId window) override;
    void setApplicationMainWindow(WindowId application, WindowId main) override;
    void handOverToRunningCopy(std::string_view title) override;
    // What the hand-over is made of. An X display is shared by every client, so these also
    // work on another program's windows: the captions, the iconic state, the raise, and an
    // application window of another copy standing for its main window.
    bool isIconic(WindowId window);
    // The topmost top-level window of this program (any process) whose caption equals caption.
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

    struct Impl; // the X state, shared by the files of port/x11/

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace port
