#include "port/present_clip.h"
#include "port/win32/win32_state.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace port {
namespace {

// What a put costs Wine, in pixels copied: for the call, and for each row. Measured on Xvfb with
// the saver's frames (velorin_saver_bench), where the call costs as much as about a thousand
// pixels and the gathering pays best about there.
constexpr std::int64_t PutCost = 1000;
constexpr std::int64_t RowCost = 30;
// Rectangles side by side in their hundreds keep no more boxes open than this, so that
// gathering them stays linear.
constexpr std::size_t MaxOpenBoxes = 64;

std::int64_t CostOf(const Rect& area) {
    return PutCostOf(area, PutCost, RowCost);
}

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

// A frame's changed rectangles are a few hundred dots, thickest about the middle of the
// screen, and under Wine a put costs as much as copying a thousand pixels more: rectangles near
// one another go out as one put of their bounding box wherever that costs less than putting
// them apart, through the one device context. The pixels between them are the frame's as the
// screen shows them already. From the top down, each rectangle joins the box above it that it
// saves the most to join, or starts a box of its own; boxes may overlap, which only puts those
// pixels twice.
void Win32Platform::presentRects(WindowId window, const Image& image, std::span<const Rect> rects,
                                 Point offset) {
    CheckPixels(image);
    const ClientContext client(*impl_, window);
    if (!client) return;
    // Clipped, each part of the image lands at its own place moved by offset, and so does any
    // box of them.
    std::vector<Rect>& boxes = impl_->presentBoxes;
    boxes.clear();
    const PresentParts parts({image.width, image.height}, offset, client.size());
    for (const Rect& rect : rects) {
        const PresentArea area = parts.part(rect);
        if (!area.empty()) boxes.push_back(area.source);
    }
    std::sort(boxes.begin(), boxes.end(),
              [](const Rect& a, const Rect& b) { return a.top < b.top; });

    std::vector<std::size_t>& open = impl_->openBoxes; // the boxes a later part may join
    open.clear();
    std::size_t made = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Rect part = boxes[i];
        std::int64_t bestSaving = 0;
        std::size_t best = 0;
        for (std::size_t k = 0; k < open.size();) {
            const Rect& box = boxes[open[k]];
            // Its gap's rows alone cost more than the put a join would save, for this part and
            // every later one, which lies no higher.
            if (std::int64_t{part.top - box.bottom} * RowCost >= PutCost) {
                open[k] = open.back();
                open.pop_back();
                continue;
            }
            const std::int64_t saving = CostOf(box) + CostOf(part) - CostOf(Union(box, part));
            if (saving > bestSaving) {
                bestSaving = saving;
                best = open[k];
            }
            ++k;
        }
        if (bestSaving > 0) {
            boxes[best] = Union(boxes[best], part);
            continue;
        }
        // Made boxes are kept at the front, in the places of parts already taken.
        if (open.size() == MaxOpenBoxes) open.erase(open.begin());
        open.push_back(made);
        boxes[made++] = part;
    }
    boxes.resize(made);
    for (const Rect& box : boxes)
        client.put(image, {box, {box.left + offset.x, box.top + offset.y}});
}

} // namespace port
