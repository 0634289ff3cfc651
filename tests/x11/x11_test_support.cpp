/*
 * Polls a platform for messages without dispatching them, opens windows and waits for the server
 * to take the request, and reads the cursor image where XFixes is built in.
 */
#include "tests/x11/x11_test_support.h"

#include <chrono>
#include <thread>

#ifdef VELORIN_HAVE_XFIXES
#include <X11/extensions/Xfixes.h>
#endif

namespace x11test {

#ifdef VELORIN_HAVE_XFIXES
bool CursorVisible(Display* display) {
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (!image) return true;
    bool visible = false;
    for (int i = 0; i < image->width * image->height; ++i) {
        // The top byte of a pixel is its alpha, so an opaque black one, 0xFF000000, counts as
        // visible.
        if ((image->pixels[i] >> 24) != 0) visible = true;
    }
    XFree(image);
    return visible;
}
#endif

std::vector<port::Message> TakeUntil(port::Platform& platform,
                                     const std::function<bool(const port::Message&)>& wanted,
                                     int timeoutMs) {
    std::vector<port::Message> taken;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        port::Message message;
        if (platform.peekMessage(message)) {
            taken.push_back(message);
            if (wanted(message)) return taken;
        } else {
            // Sleeps only when the queue is empty, so a burst is drained without pauses.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return taken;
}

std::vector<port::Message> TakeFor(port::Platform& platform, int milliseconds) {
    return TakeUntil(
        platform, [](const port::Message&) { return false; }, milliseconds);
}

port::WindowId X11Test::createShown(port::WindowKind kind, port::Point position, port::Size size,
                                    const std::string& caption) {
    const port::WindowId window = platform.createWindow({kind, caption, position, size}, proc);
    platform.showWindow(window, port::ShowCommand::Show);
    // The show request may still sit in this connection's buffer, and a probe looking through
    // another connection would not see its effect.
    Sync(platform);
    return window;
}

} // namespace x11test
