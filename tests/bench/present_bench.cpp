// Presents through the native backend as fast as it goes: the ceiling for the saver's own
// frame rate on this display. Run on the display to measure (DISPLAY=...); prints presents/s.
#include "port/x11/x11_platform.h"

#include <chrono>
#include <cstdio>

namespace {
struct NoMessages : port::WindowProc {
    void handleMessage(const port::Message&) override {}
};
} // namespace

int main(int argc, char** argv) {
    port::X11Platform platform({argv, argv + argc});
    NoMessages proc;
    const port::Size screen = platform.screenSize();
    const port::WindowId window =
        platform.createWindow({port::WindowKind::Borderless, "present", {0, 0}, screen}, proc);
    platform.showWindow(window, port::ShowCommand::Show);
    for (const bool full : {true, false}) {
        const port::Size size = full ? screen : port::Size{screen.width - 360, screen.height - 190};
        port::Image image(size.width, size.height, 0);
        const port::Point at = full ? port::Point{0, 0} : port::Point{180, 100};
        long presents = 0;
        const auto start = std::chrono::steady_clock::now();
        auto now = start;
        while (now - start < std::chrono::seconds(2)) {
            image.pixels[static_cast<std::size_t>(presents) % image.pixels.size()] ^= 0xFFFFFF;
            port::Message message;
            while (platform.peekMessage(message)) {}
            platform.present(window, image, image.bounds(), at);
            ++presents;
            now = std::chrono::steady_clock::now();
        }
        std::printf("%s %dx%d: %.1f presents/s\n", full ? "full screen" : "windowed", size.width,
                    size.height, static_cast<double>(presents) / std::chrono::duration<double>(now - start).count());
    }
    return 0;
}
