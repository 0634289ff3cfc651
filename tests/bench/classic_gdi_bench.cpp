// The classic GDI way of making the same frames, as the yardstick for the saver's own: each
// frame a StretchBlt of the backdrop into an off-screen bitmap, a SetPixel for each pixel of
// each star's dot, and a BitBlt of the whole frame to the window, as fast as the queue allows.
// The stars are the real engine's. Prints frames per second in each layout.
//
//   velorin_classic_gdi_bench [SECONDS [AMOUNT]]   (a Windows program: run it under Wine)
#include "core/random.h"
#include "core/settings.h"
#include "starfield/starfield.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) return 1;
    return DefWindowProcA(window, message, wParam, lParam);
}

// An off-screen bitmap of the given size and a memory context holding it.
struct OffScreen {
    HDC context = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    OffScreen(HDC screen, int width, int height) {
        context = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, width, height);
        previous = SelectObject(context, bitmap);
        PatBlt(context, 0, 0, width, height, BLACKNESS);
    }
    ~OffScreen() {
        SelectObject(context, previous);
        DeleteObject(bitmap);
        DeleteDC(context);
    }
    OffScreen(const OffScreen&) = delete;
    OffScreen& operator=(const OffScreen&) = delete;
};

double Run(HINSTANCE instance, bool full, double seconds) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "VelorinClassic", "Classic", WS_POPUP | WS_VISIBLE,
                                  0, 0, w, h, nullptr, nullptr, instance, nullptr);
    HDC screen = GetDC(window);

    // The backdrop picture: 1024 x 768, black with 500 grey 2 x 2 dots.
    OffScreen backdrop(screen, 1024, 768);
    core::SeedRandom(0, 0, 0, 0);
    for (int i = 0; i < 500; ++i) {
        const int x = 1 + static_cast<int>(core::Random(1024));
        const int y = 1 + static_cast<int>(core::Random(768));
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) SetPixel(backdrop.context, x + dx, y + dy, 0x808080);
    }

    const int fw = full ? w : w - 360, fh = full ? h : h - 190;
    const int sx = full ? 0 : 180, sy = full ? 0 : 100, sw = full ? w : w - 540,
              sh = full ? h : h - 290;
    OffScreen frame(screen, fw, fh);
    starfield::ViewDistance = full ? 300.0L : 400.0L;
    starfield::CentreX = full ? w / 2 : w / 2 - 180;
    starfield::CentreY = full ? h / 2 : h / 2 - 80;
    starfield::InitStars({12, 0, 0, 0});
    starfield::ResetAngles();

    long frames = 0;
    const auto start = Clock::now();
    const auto budget = std::chrono::duration<double>(seconds);
    MSG message;
    while (Clock::now() - start < budget) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageA(&message);
            continue;
        }
        StretchBlt(frame.context, 0, 0, fw, fh, backdrop.context, sx, sy, sw, sh, SRCCOPY);
        starfield::DrawStars([&](std::int32_t x, std::int32_t y, std::uint32_t colour) {
            const COLORREF rgb = RGB(colour >> 16, (colour >> 8) & 0xFF, colour & 0xFF);
            SetPixel(frame.context, x, y, rgb);
        });
        BitBlt(screen, full ? 0 : 180, full ? 0 : 100, fw, fh, frame.context, 0, 0, SRCCOPY);
        starfield::AdvanceAngles();
        ++frames;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    ReleaseDC(window, screen);
    DestroyWindow(window);
    return static_cast<double>(frames) / elapsed;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    settings::amount = argc > 2 ? std::atoi(argv[2]) : 255;
    settings::speed = 1;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "VelorinClassic";
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    RegisterClassA(&windowClass);
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    for (const bool full : {true, false}) {
        const double rate = Run(instance, full, seconds);
        std::printf("%-11s %dx%d: %9.1f frames/s, the classic GDI way\n",
                    full ? "full screen" : "windowed", w, h, rate);
        std::fflush(stdout);
    }
    return 0;
}
