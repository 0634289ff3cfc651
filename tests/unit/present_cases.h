#pragma once
// One table of presents, run against every backend: a numbered image put onto a black client
// area, and the pixel each client position must show afterwards, worked out pixel by pixel in
// 64 bits (not with the clipping rule under test).
#include "port/geometry.h"
#include "port/image.h"

#include <cstdint>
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

} // namespace present_cases
