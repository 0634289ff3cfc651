/*
 * Plain integer value types for points, sizes and rectangles, where a rectangle without area
 * counts as nothing: Intersect reduces it to zeros and Union ignores it.
 */
#pragma once
#include <cstdint>

namespace port {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// Right and bottom are exclusive.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
    // Crossed edges count as empty too, and then width() or height() is negative.
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

inline Rect Intersect(const Rect& a, const Rect& b) {
    Rect r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
           a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    // Spans 0 to 10 and 20 to 30 give left 20, right 10; zeros replace such crossed edges, so all
    // empty results compare equal.
    if (r.empty()) return {};
    return r;
}

inline Rect Union(const Rect& a, const Rect& b) {
    // Without this, an all-zero a would stretch b {50, 50, 60, 60} to {0, 0, 60, 60}. If both are
    // empty, b returns unchanged, not zeroed.
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
            a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// 24-bit RGB as 0x00RRGGBB.
using Colour = std::uint32_t;

} // namespace port
