#pragma once
// One table of presents, run against every backend: a numbered image put onto a black client
// area, and the pixel each client position must show afterwards, worked out pixel by pixel in
// 64 bits (not with the clipping rule under test).
#include "port/geometry.h"
#include "port/image.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>

namespace present_cases {

constexpr port::Size ImageSize{24, 16};
constexpr port::Size ClientSize{32, 20};
constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();

struct Case {
    const char* name;
    port::Rect source;
    port::Point dest;
};

inline constexpr Case Cases[] = {
    {"whole image", {0, 0, 24, 16}, {0, 0}},
    {"part, moved", {3, 2, 12, 9}, {5, 4}},
    {"source beyond the image", {-4, -3, 40, 30}, {0, 0}},
    {"dest off the top left", {0, 0, 24, 16}, {-7, -5}},
    {"dest past the bottom right", {0, 0, 24, 16}, {20, 10}},
    {"entirely outside", {0, 0, 24, 16}, {40, 0}},
    {"empty source", {2, 2, 2, 9}, {0, 0}},
    {"inverted source", {9, 2, 3, 9}, {0, 0}},
    {"far-away coordinates", {-2147483647, 0, 3, 1}, {-2147483645, 0}},
    // In 32 bits the landing column wraps round to -2 and columns 2 and 3 would show.
    {"a landing beyond the 32-bit range", {Min + 1, 0, 4, 16}, {Max, 0}},
    {"the whole 32-bit range", {Min, Min, Max, Max}, {Min, Min}},
    {"far right onto far left", {Max - 8, 0, Max, 16}, {Min, 0}},
};

// Pixel (x, y) holds a value of its own, with every colour channel in use.
inline port::Image Numbered() {
    port::Image image(ImageSize.width, ImageSize.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.row(y)[x] = static_cast<std::uint32_t>(0x400000 + y * 0x10000 + x * 0x101);
    return image;
}

// What the client area shows at (x, y) after the present onto black.
inline std::uint32_t Expected(const Case& c, const port::Image& image, int x, int y) {
    const std::int64_t sx = std::int64_t{x} - c.dest.x + c.source.left;
    const std::int64_t sy = std::int64_t{y} - c.dest.y + c.source.top;
    const bool copied = sx >= c.source.left && sx < c.source.right && sy >= c.source.top &&
                        sy < c.source.bottom && sx >= 0 && sx < image.width && sy >= 0 &&
                        sy < image.height;
    return copied ? image.at(static_cast<int>(sx), static_cast<int>(sy)) : 0u;
}

// presentRects puts a rectangle at its own place moved by an offset: the offset that puts the
// case's source at its dest, when it fits 32 bits.
inline std::optional<port::Point> OffsetOf(const Case& c) {
    const std::int64_t x = std::int64_t{c.dest.x} - c.source.left;
    const std::int64_t y = std::int64_t{c.dest.y} - c.source.top;
    if (x < Min || x > Max || y < Min || y > Max) return std::nullopt;
    return port::Point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

// ---- A frame's scattered changes, however a backend gathers them into puts ----

constexpr port::Size ChangesClient{300, 200};

// The frame the changes are made to, every pixel a value of its own.
inline port::Image ChangesFrame() {
    port::Image frame(280, 180);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            frame.row(y)[x] = static_cast<std::uint32_t>(0x200000 + y * 0x10101 + x * 0x301);
    return frame;
}

inline constexpr port::Rect Changes[] = {
    // dots: a cluster, a star's last one and its new one, ones alone, one far from the last
    {50, 50, 52, 52},
    {54, 51, 56, 53},
    {50, 55, 53, 57},
    {60, 50, 62, 52},
    {20, 120, 22, 122},
    {25, 121, 27, 123},
    {200, 20, 203, 22},
    {10, 170, 12, 172},
    {5, 170, 7, 172},
    // overlapping
    {100, 100, 110, 104},
    {105, 102, 115, 108},
    // large enough for a backend's way with large areas
    {120, 30, 200, 100},
    // partly outside the image, and empty
    {275, 90, 285, 94},
    {-3, -2, 2, 3},
    {30, 30, 30, 40},
    // partly past the client area at the second offset
    {255, 100, 270, 103},
    {150, 168, 154, 175},
};

// The offsets the frame is presented at: none, and one that takes changes past the client area.
inline constexpr port::Point ChangesOffsets[] = {{0, 0}, {40, 30}};

// The next frame: frame with the pixels of every change inverted.
inline port::Image Changed(const port::Image& frame) {
    port::Image changed = frame;
    for (const port::Rect& change : Changes) {
        const port::Rect area = port::Intersect(change, changed.bounds());
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) changed.row(y)[x] ^= 0xFFFFFFu;
    }
    return changed;
}

// The next frame as a star field's mostly is: each change painted one colour, taken in turn
// from eight, more than a frame of stars has; where two changes overlap, the first has two.
inline port::Image Painted(const port::Image& frame) {
    constexpr std::uint32_t colours[] = {0xFFFFFF, 0x000000, 0x808080, 0x404040,
                                         0xC0C0C0, 0x102030, 0xFF0000, 0x00FF00};
    port::Image painted = frame;
    std::size_t next = 0;
    for (const port::Rect& change : Changes) {
        const port::Rect area = port::Intersect(change, painted.bounds());
        const std::uint32_t colour = colours[next++ % std::size(colours)];
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) painted.row(y)[x] = colour;
    }
    return painted;
}

// What the client area shows at (x, y) once the frame went out whole at offset onto black and
// then the changed one's changes: the changed frame where it lands, black elsewhere.
inline std::uint32_t ShownAfterChanges(const port::Image& changed, port::Point offset, int x,
                                       int y) {
    const int fx = x - offset.x, fy = y - offset.y;
    return changed.contains(fx, fy) ? changed.at(fx, fy) : 0u;
}

} // namespace present_cases
