#include "port/win32/win32_state.h"

#include <limits>
#include <stdexcept>

namespace port {
namespace {

bool FitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

// Our pixels are 0x00RRGGBB words, which in memory are the blue, green, red, unused bytes of a
// 32-bit DIB: the image goes to the screen as it is, with no conversion. The DIB handed over
// starts at the first row of the source, so that only its columns need an offset.
void Win32Platform::present(WindowId window, const Image& image, const Rect& source, Point dest) {
    const auto needed = static_cast<std::uint64_t>(image.width < 0 ? 0 : image.width) *
                        static_cast<std::uint64_t>(image.height < 0 ? 0 : image.height);
    if (image.pixels.size() < needed) {
        throw std::invalid_argument("velorin: the image holds fewer pixels than its size says");
    }
    const Rect clipped = Intersect(source, image.bounds());
    if (clipped.empty()) return;
    const std::int64_t x = std::int64_t{dest.x} + (std::int64_t{clipped.left} - source.left);
    const std::int64_t y = std::int64_t{dest.y} + (std::int64_t{clipped.top} - source.top);
    if (!FitsInt32(x) || !FitsInt32(y)) return; // nowhere near any window's client area

    const HWND handle = ToHandle(window);
    if (impl_->find(handle) == nullptr) return; // no window of ours: never the whole screen
    const HDC context = GetDC(handle);
    if (context == nullptr) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = image.width;
    info.bmiHeader.biHeight = -clipped.height(); // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(context, static_cast<int>(x), static_cast<int>(y),
                      static_cast<DWORD>(clipped.width()), static_cast<DWORD>(clipped.height()),
                      clipped.left, 0, 0, static_cast<UINT>(clipped.height()),
                      image.row(clipped.top), &info, DIB_RGB_COLORS);
    ReleaseDC(handle, context);
}

} // namespace port
