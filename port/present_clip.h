#pragma once
// Where a present lands: one rule for every backend. A present puts source (a rectangle of an
// image) onto a window's client area with source's top-left corner at dest; only what lies in
// both the image and the client area is put.
#include "port/geometry.h"

#include <algorithm>
#include <cstdint>

namespace port {

struct PresentArea {
    Rect source; // inside the image; empty when nothing lands
    Point at;    // where source's top-left corner lands in the client area
    bool empty() const { return source.empty(); }
};

// In 64-bit arithmetic: a source or a destination anywhere in the 32-bit range (or a rectangle
// moved by an offset beyond it) must neither overflow nor wrap round onto the window.
inline PresentArea ClipPresent(Size image, const Rect& source, std::int64_t destX,
                               std::int64_t destY, Size client) {
    using Wide = std::int64_t;
    // A client-area column is an image column plus shift.
    const Wide shiftX = destX - source.left;
    const Wide shiftY = destY - source.top;
    const Wide left = std::max({Wide{source.left}, Wide{0}, -shiftX});
    const Wide top = std::max({Wide{source.top}, Wide{0}, -shiftY});
    const Wide right =
        std::min({Wide{source.right}, Wide{std::max(image.width, 0)}, client.width - shiftX});
    const Wide bottom =
        std::min({Wide{source.bottom}, Wide{std::max(image.height, 0)}, client.height - shiftY});
    if (left >= right || top >= bottom) return {};
    // Inside the image and the client area now, so every value fits 32 bits again.
    return {{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
             static_cast<std::int32_t>(right), static_cast<std::int32_t>(bottom)},
            {static_cast<std::int32_t>(left + shiftX), static_cast<std::int32_t>(top + shiftY)}};
}

inline PresentArea ClipPresent(Size image, const Rect& source, Point dest, Size client) {
    return ClipPresent(image, source, dest.x, dest.y, client);
}

// Where rect of a presentRects call lands: its own place moved by offset.
inline PresentArea ClipPresentPart(Size image, const Rect& rect, Point offset, Size client) {
    return ClipPresent(image, rect, std::int64_t{offset.x} + rect.left,
                       std::int64_t{offset.y} + rect.top, client);
}

// Where the rects of one presentRects call land, worked out once for them all: the image's area
// that lands, within which a rect's part lands at its own place moved by offset. part(rect) is
// what ClipPresentPart gives.
class PresentParts {
public:
    PresentParts(Size image, Point offset, Size client)
        : lands_(ClipPresentPart(image, {0, 0, std::max(image.width, 0), std::max(image.height, 0)},
                                 offset, client)
                     .source),
          offset_(offset) {}
    PresentArea part(const Rect& rect) const {
        const Rect inside = Intersect(rect, lands_);
        return {inside, {inside.left + offset_.x, inside.top + offset_.y}};
    }

private:
    Rect lands_;
    Point offset_;
};

// What one put of area costs a backend, in pixels carried: perPut for the put itself and perRow
// for each of its rows, besides the pixels themselves. Backends that gather nearby rectangles
// into one put weigh their choices by it.
inline std::int64_t PutCostOf(const Rect& area, std::int64_t perPut, std::int64_t perRow) {
    return perPut + std::int64_t{area.height()} * (perRow + area.width());
}

} // namespace port
