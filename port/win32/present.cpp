#include "port/present_clip.h"
#include "port/win32/win32_state.h"

#include <stdexcept>

namespace port {
namespace {

void CheckPixels(const Image& image) {
    const auto needed = static_cast<std::uint64_t>(image.width < 0 ? 0 : image.width) *
                        static_cast<std::uint64_t>(image.height < 0 ? 0 : image.height);
    if (image.pixels.size() < needed) {
        throw std::invalid_argument("velorin: the image holds fewer pixels than its size says");
    }
}

// A window of ours with its client area's size, for the time of one present.
class ClientContext {
public:
    ClientContext(const Win32Platform::Impl& impl, WindowId window) : handle_(ToHandle(window)) {
        WindowRecord* record = impl.find(handle_);
        if (record == nullptr) return; // no window of ours: never the whole screen
        RECT client{};
        if (!GetClientRect(handle_, &client)) return;
        size_ = {client.right - client.left, client.bottom - client.top};
        if (record->presentContext == nullptr) record->presentContext = GetDC(handle_);
        context_ = record->presentContext;
    }
    ClientContext(const ClientContext&) = delete;
    ClientContext& operator=(const ClientContext&) = delete;

    explicit operator bool() const { return context_ != nullptr; }
    Size size() const { return size_; }

    // Our pixels are 0x00RRGGBB words, which in memory are the blue, green, red, unused bytes of
    // a 32-bit DIB: the image goes to the screen as it is, with no conversion. The DIB handed
    // over starts at the first row of the area, so that only its columns need an offset.
    void put(const Image& image, const PresentArea& area) const {
        if (area.empty()) return;
        const Rect& source = area.source;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = image.width;
        info.bmiHeader.biHeight = -source.height(); // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(context_, area.at.x, area.at.y, static_cast<DWORD>(source.width()),
                          static_cast<DWORD>(source.height()), source.left, 0, 0,
                          static_cast<UINT>(source.height()), image.row(source.top), &info,
                          DIB_RGB_COLORS);
    }

private:
    HWND handle_;
    HDC context_ = nullptr;
    Size size_;
};

} // namespace

void Win32Platform::present(WindowId window, const Image& image, const Rect& source, Point dest) {
    CheckPixels(image);
    const ClientContext client(*impl_, window);
    if (!client) return;
    client.put(image, ClipPresent({image.width, image.height}, source, dest, client.size()));
}

// A frame's changed rectangles, each its own small put through the one device context: no
// full-frame copy.
void Win32Platform::presentRects(WindowId window, const Image& image, std::span<const Rect> rects,
                                 Point offset) {
    CheckPixels(image);
    const ClientContext client(*impl_, window);
    if (!client) return;
    for (const Rect& rect : rects)
        client.put(image,
                   ClipPresentPart({image.width, image.height}, rect, offset, client.size()));
}

} // namespace port
