// Presents through the native backend as fast as it goes: the ceiling for the saver's own
// frame rate on this display, whole frames and a frame's worth of small changed rectangles.
// Then, straight through Xlib, what one put of an n x n area costs as a plain XPutImage and
// through a shared-memory segment: where the second starts to win is the backend's threshold.
// Run on the display to measure (DISPLAY=...).
#include "port/x11/x11_platform.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct NoMessages : port::WindowProc {
    void handleMessage(const port::Message&) override {}
};

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The saver's changed rectangles of a frame: 128 stars, each last frame's dot and this one's
// side by side, scattered over the frame.
std::vector<port::Rect> StarRects(port::Size frame, int salt) {
    std::vector<port::Rect> rects;
    unsigned state = 12345u + static_cast<unsigned>(salt);
    for (int i = 0; i < 128; ++i) {
        state = state * 134775813u + 1u;
        const int x = static_cast<int>((state >> 8) % static_cast<unsigned>(frame.width - 3));
        state = state * 134775813u + 1u;
        const int y = static_cast<int>((state >> 8) % static_cast<unsigned>(frame.height - 2));
        rects.push_back({x, y, x + 3, y + 2});
    }
    return rects;
}

void BackendFigures(port::X11Platform& platform) {
    NoMessages proc;
    const port::Size screen = platform.screenSize();
    const port::WindowId window =
        platform.createWindow({port::WindowKind::Borderless, "present", {0, 0}, screen}, proc);
    platform.showWindow(window, port::ShowCommand::Show);
    for (const bool full : {true, false}) {
        const port::Size size = full ? screen : port::Size{screen.width - 360, screen.height - 190};
        port::Image image(size.width, size.height, 0);
        const port::Point at = full ? port::Point{0, 0} : port::Point{180, 100};
        for (const bool whole : {true, false}) {
            long presents = 0;
            const auto start = Clock::now();
            while (Seconds(start) < 2.0) {
                image.pixels[static_cast<std::size_t>(presents) % image.pixels.size()] ^= 0xFFFFFF;
                port::Message message;
                while (platform.peekMessage(message)) {
                }
                if (whole) {
                    platform.present(window, image, image.bounds(), at);
                } else {
                    const auto rects = StarRects(size, static_cast<int>(presents % 64));
                    platform.presentRects(window, image, rects, at);
                }
                ++presents;
            }
            platform.cursorPos(); // a round trip: everything sent has been carried out
            std::printf("%-11s %dx%d: %9.1f presents/s of %s\n", full ? "full screen" : "windowed",
                        size.width, size.height, static_cast<double>(presents) / Seconds(start),
                        whole ? "the whole frame" : "128 stars' changed rectangles");
        }
    }
    platform.destroyWindow(window);
}

// One put of an n x n area each frame, flushed, as the backend sends a frame's area.
void ThresholdFigures() {
    Display* display = XOpenDisplay(nullptr);
    if (!display || !XShmQueryExtension(display)) {
        std::printf("threshold: no display with MIT-SHM\n");
        return;
    }
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const auto depth = static_cast<unsigned>(DefaultDepth(display, screen));
    const Window window =
        XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1024, 768, 0, 0, 0);
    XMapWindow(display, window);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    XSync(display, False);

    std::vector<std::uint32_t> pixels(1024 * 768, 0x123456);
    XImage* plain = XCreateImage(display, visual, depth, ZPixmap, 0,
                                 reinterpret_cast<char*>(pixels.data()), 1024, 768, 32, 1024 * 4);
    XShmSegmentInfo segments[2]{};
    XImage* shared[2]{};
    for (int i = 0; i < 2; ++i) {
        shared[i] =
            XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &segments[i], 1024, 768);
        segments[i].shmid =
            shmget(IPC_PRIVATE, static_cast<std::size_t>(shared[i]->bytes_per_line) * 768,
                   IPC_CREAT | 0600);
        segments[i].shmaddr = shared[i]->data =
            static_cast<char*>(shmat(segments[i].shmid, nullptr, 0));
        segments[i].readOnly = False;
        XShmAttach(display, &segments[i]);
        shmctl(segments[i].shmid, IPC_RMID, nullptr);
    }
    XSync(display, False);

    for (const int n : {2, 4, 8, 16, 32, 64, 96, 128, 192, 256, 384, 512}) {
        const int puts = n <= 32 ? 20000 : n <= 128 ? 3000 : 600;
        auto start = Clock::now();
        for (int i = 0; i < puts; ++i) {
            XPutImage(display, window, gc, plain, i % 64, 0, i % 64, 0, static_cast<unsigned>(n),
                      static_cast<unsigned>(n));
            XFlush(display);
        }
        XSync(display, False);
        const double plainMicros = 1e6 * Seconds(start) / puts;

        // As the backend does: rows copied into the segment, the put, and before a segment is
        // written again the server done with the last put from it.
        start = Clock::now();
        for (int i = 0; i < puts; ++i) {
            XImage* image = shared[i % 2];
            for (int y = 0; y < n; ++y)
                std::memcpy(image->data + y * image->bytes_per_line, pixels.data() + y * 1024,
                            static_cast<std::size_t>(n) * 4);
            XShmPutImage(display, window, gc, image, 0, 0, i % 64, 0, static_cast<unsigned>(n),
                         static_cast<unsigned>(n), False);
            if (i % 2 == 1) XSync(display, False);
        }
        XSync(display, False);
        const double sharedMicros = 1e6 * Seconds(start) / puts;
        std::printf("threshold %4dx%-4d (%6d pixels): plain put %8.2f us, shared memory %8.2f us\n",
                    n, n, n * n, plainMicros, sharedMicros);
    }
    for (int i = 0; i < 2; ++i) {
        XShmDetach(display, &segments[i]);
        shmdt(segments[i].shmaddr);
        shared[i]->data = nullptr;
        XDestroyImage(shared[i]);
    }
    plain->data = nullptr;
    XDestroyImage(plain);
    XFreeGC(display, gc);
    XCloseDisplay(display);
}

} // namespace

int main(int argc, char** argv) {
    {
        port::X11Platform platform({argv, argv + argc});
        BackendFigures(platform);
    }
    ThresholdFigures();
    return 0;
}
