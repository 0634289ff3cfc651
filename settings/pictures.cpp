/*
 * Draws the two pictures from fixed seeds, so that repeated calls give the same image. Both
 * drawing functions scatter their dots with a PatternGenerator of their own and set them through
 * Grey and PutPixel. The contact picture then gets its text through the canvas of the same bitmap;
 * the sky has to be filled first, or it would cover stars and text.
 */
#include "settings/pictures.h"

#include "vcl/graphics.h"

#include <cstdint>
#include <string>

namespace settings {

namespace {

// A small generator of our own: the pictures must never change, and must not move the
// saver's random sequence.
class PatternGenerator {
public:
    // The seed must not be zero: xorshift turns zero into zero, and the dots would all land at 0,
    // 0.
    explicit PatternGenerator(std::uint32_t seed) : state_(seed) {}
    std::uint32_t next() {
        // xorshift32
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Gives 0 to limit - 1; limit must be positive, as zero would divide by zero.
    std::int32_t below(std::int32_t limit) {
        return static_cast<std::int32_t>(next() % static_cast<std::uint32_t>(limit));
    }

private:
    std::uint32_t state_;
};

// The level must lie in 0 to 255: 0x100 would spill into the next channel.
vcl::TColor Grey(std::int32_t level) {
    const auto v = static_cast<std::uint32_t>(level);
    return (v << 16) | (v << 8) | v;
}

// Drops points outside the image, so callers need not check edges: a pair's second pixel beside x
// = 411 falls on 412 and is skipped.
void PutPixel(port::Image& image, std::int32_t x, std::int32_t y, vcl::TColor colour) {
    if (image.contains(x, y)) image.row(y)[x] = colour;
}

} // namespace

port::Image ConfigBackground() {
    constexpr std::int32_t width = ConfigBackgroundSize.width;
    constexpr std::int32_t height = ConfigBackgroundSize.height;
    constexpr std::int32_t dots = 2000;
    port::Image image(width, height, vcl::clBlack);
    PatternGenerator generator(0x5EED1234u);
    for (std::int32_t i = 0; i < dots; ++i) {
        // The order of the draws fixes the pattern: one more or one fewer changes the dots that
        // follow.
        const std::int32_t x = generator.below(width);
        const std::int32_t y = generator.below(height);
        // Mostly faint; a few reach the brightest grey allowed.
        const std::int32_t level =
            0x28 + generator.below(0x40) + (generator.below(8) == 0 ? 0x18 : 0);
        // The level runs from 0x28 to 0x28 + 0x3F + 0x18 = 0x7F, so level - 0x10 below cannot go
        // under zero.
        PutPixel(image, x, y, Grey(level));
        // One dot in eight is two pixels, side by side or one above the other.
        if (generator.below(8) == 0) {
            if (generator.below(2) == 0)
                PutPixel(image, x + 1, y, Grey(level - 0x10));
            else
                PutPixel(image, x, y + 1, Grey(level - 0x10));
        }
    }
    return image;
}

namespace {

constexpr vcl::TColor Sky = 0x000814;

void Star(port::Image& image, std::int32_t x, std::int32_t y, vcl::TColor core, bool big) {
    PutPixel(image, x, y, core);
    if (!big) return;
    // Halves the three channels at once; the mask clears the bits that drop into a neighbour:
    // 0xFFFFFF shifts to 0x7FFFFF and becomes 0x7F7F7F.
    const vcl::TColor glow = (core >> 1) & 0x7F7F7F;
    PutPixel(image, x - 1, y, glow);
    PutPixel(image, x + 1, y, glow);
    PutPixel(image, x, y - 1, glow);
    PutPixel(image, x, y + 1, glow);
}

void Line(vcl::TCanvas& canvas, std::int32_t x, std::int32_t y, const vcl::TFont& font,
          const std::string& text) {
    canvas.Font = font;
    canvas.TextOutTransparent(x, y, text);
}

} // namespace

port::Image ContactPicture() {
    constexpr std::int32_t width = ContactPictureSize.width, height = ContactPictureSize.height;
    constexpr std::int32_t shownWidth = ContactClientSize.width;
    constexpr std::int32_t shownHeight = ContactClientSize.height;
    vcl::TBitmap picture;
    picture.SetWidth(width);
    picture.SetHeight(height);
    vcl::TCanvas& canvas = picture.Canvas();
    canvas.Brush.Color = Sky;
    canvas.FillRect({0, 0, width, height});

    port::Image& image = picture.Image();
    PatternGenerator generator(0xC0FFEEu);
    for (std::int32_t i = 0; i < 90; ++i) {
        const std::int32_t x = generator.below(shownWidth);
        const std::int32_t y = generator.below(shownHeight);
        const std::int32_t level = 0x40 + generator.below(0x60);
        Star(image, x, y, Grey(level), false);
    }
    Star(image, 268, 22, 0xFFFFFF, true);
    Star(image, 290, 58, 0xC8D8FF, true);
    Star(image, 22, 160, 0xFFF0C8, true);

    // A thin rule under the name, fading from the left.
    for (std::int32_t x = 16; x < 216; ++x)
        PutPixel(image, x, 50, Grey(0xA0 - (x - 16) * 0x80 / 200));

    const vcl::TFont name{"System", 28, true, 0xFFFFFF};
    const vcl::TFont plain{"MS Sans Serif", 13, false, 0xC8D0E0};
    const vcl::TFont accent{"MS Sans Serif", 13, true, 0x90B8FF};
    Line(canvas, 16, 14, name, "Velorin");
    // The pieces join at compile time, so VELORIN_VERSION must be a string literal.
    Line(canvas, 16, 60, accent, "Version " VELORIN_VERSION);
    Line(canvas, 16, 80, plain, "Star field screen saver");
    Line(canvas, 16, 118, plain, "See README.md in the source tree");
    Line(canvas, 16, 138, plain, "Report issues on the project's issue tracker");
    return picture.Image();
}

} // namespace settings
