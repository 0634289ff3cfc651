/*
 * Draws the program's icon at any requested size from shapes fixed in canvas units. IconPixels
 * maps sample points of each pixel onto the canvas, ColourAt finds the topmost shape there, and
 * the samples are averaged into one colour and an alpha. The tables are constant, so calls share
 * no changing state.
 */
#include "core/icon.h"

#include <array>
#include <cstddef>

namespace core {
namespace {

// The shapes on a 256 x 256 canvas, as in data/icons/velorin.svg.
struct Point {
    double x, y;
};
// The colour is 0xRRGGBB; alpha comes later, from the share of samples covered.
struct Circle {
    double x, y, radius;
    std::uint32_t colour;
};

// A lighter rim keeps the sky's edge seen on a dark menu.
constexpr Circle Rim{128, 128, 120, 0x4A66B0};
constexpr Circle Sky{128, 128, 110, 0x142052};
constexpr std::array<Circle, 3> SmallStars{
    {{196, 62, 12, 0xFFFFFF}, {60, 60, 9, 0xFFFFFF}, {200, 200, 7, 0xFFFFFF}}};
constexpr std::uint32_t StarColour = 0xFFF2B8;
// Outer and inner corners alternate, starting at the top tip, with y growing downwards.
constexpr std::array<Point, 10> Star{{{128, 44},
                                      {150.3, 105.3},
                                      {215.5, 107.6},
                                      {164.1, 147.7},
                                      {182.1, 210.4},
                                      {128, 174},
                                      {73.9, 210.4},
                                      {91.9, 147.7},
                                      {40.5, 107.6},
                                      {105.7, 105.3}}};

bool InCircle(const Circle& c, double x, double y) {
    return (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) <= c.radius * c.radius;
}

// Even-odd crossing test; the star's outline never crosses itself.
bool InStar(double x, double y) {
    bool inside = false;
    // j trails i by one and starts at the last corner, so the closing edge is tested too.
    for (std::size_t i = 0, j = Star.size() - 1; i < Star.size(); j = i++) {
        const Point& a = Star[i];
        const Point& b = Star[j];
        // An edge counts when its ends lie on different sides of y, which also rules out
        // horizontal edges and so a zero divisor. At (128, 128) two edges qualify, crossing near x
        // = 66.6 and x = 189.4; only the second is to the right, so one flip gives inside.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// The colour at a point of the canvas, and whether anything is there.
bool ColourAt(double x, double y, std::uint32_t& colour) {
    if (!InCircle(Rim, x, y)) return false;
    // Painted back to front, later shapes overwriting earlier ones; nothing shows outside the rim.
    colour = InCircle(Sky, x, y) ? Sky.colour : Rim.colour;
    if (InStar(x, y)) colour = StarColour;
    for (const Circle& small : SmallStars)
        if (InCircle(small, x, y)) colour = small.colour;
    return true;
}

} // namespace

std::vector<std::uint32_t> IconPixels(std::int32_t size) {
    if (size < 1) return {};
    // Each pixel the mean of 8 x 8 samples, so that edges are smooth at every size.
    constexpr int Samples = 8;
    // Canvas units per pixel: at size 32 it is 8, so the samples fall one unit apart, at 0.5, 1.5
    // and so on.
    const double scale = 256.0 / size;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) *
                                      static_cast<std::size_t>(size));
    for (std::int32_t py = 0; py < size; ++py) {
        for (std::int32_t px = 0; px < size; ++px) {
            unsigned covered = 0;
            unsigned red = 0, green = 0, blue = 0;
            for (int sy = 0; sy < Samples; ++sy) {
                for (int sx = 0; sx < Samples; ++sx) {
                    const double x = (px + (sx + 0.5) / Samples) * scale;
                    const double y = (py + (sy + 0.5) / Samples) * scale;
                    std::uint32_t colour = 0;
                    // Uncovered samples stay out of the sums, so edge pixels keep their full
                    // colour and fade through alpha alone.
                    if (!ColourAt(x, y, colour)) continue;
                    ++covered;
                    red += (colour >> 16) & 0xFF;
                    green += (colour >> 8) & 0xFF;
                    blue += colour & 0xFF;
                }
            }
            std::uint32_t pixel = 0;
            // Without a covered sample the mean would divide by zero; the pixel stays 0, fully
            // transparent. Adding half the divisor rounds to nearest: 32 of 64 samples give (8160
            // + 32) / 64 = 128.
            if (covered > 0) {
                const unsigned alpha =
                    (covered * 255 + Samples * Samples / 2) / (Samples * Samples);
                const auto mean = [&](unsigned sum) { return (sum + covered / 2) / covered; };
                pixel = alpha << 24 | mean(red) << 16 | mean(green) << 8 | mean(blue);
            }
            pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(size) +
                   static_cast<std::size_t>(px)] = pixel;
        }
    }
    return pixels;
}

} // namespace core
