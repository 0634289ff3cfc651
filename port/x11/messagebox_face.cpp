// Drawing the message box: a grey face, the stop icon, the text and a raised OK button that
// has the focus, sized to the text.
#include "port/x11/messagebox_face.h"

#include <algorithm>

namespace port::x11 {
namespace {

// Lays out a message box once, at construction, and then paints it into a new image on request.
// The constructor measures the text and derives the text origin, the button rectangle and the
// total size; the paint methods only read these, so layout and drawing agree as long as both use
// the same fonts and constants. Positions are in image coordinates, with content_ as the offset
// that makes room for a self-drawn frame and caption. The small drawing helpers treat a
// rectangle's right and bottom as exclusive and leave out pixels beyond the image.
const Font boxFont{"MS Sans Serif", 11, false};
const Font captionFont{"System", 13, true};

constexpr Colour Face = 0xC0C0C0;
constexpr Colour Black = 0x000000;
constexpr Colour White = 0xFFFFFF;
constexpr Colour Shadow = 0x808080;
constexpr Colour StopRed = 0xFF0000;
constexpr Colour StopRim = 0x800000;
constexpr Colour CaptionBar = 0x000080;

// paintFrame draws two rings of lines within this width; the third pixel stays Face, between the
// bevel and the caption bar.
constexpr std::int32_t FrameWidth = 3;
constexpr std::int32_t CaptionHeight = 18;

constexpr std::int32_t Margin = 12;
constexpr std::int32_t IconSize = 32;
constexpr std::int32_t IconGap = 14;
constexpr std::int32_t ButtonWidth = 75;
constexpr std::int32_t ButtonHeight = 23;
constexpr std::int32_t ButtonGap = 14;
constexpr std::int32_t MinimumWidth = 160;

// Returns at least one line, even for empty text, and a trailing newline adds an empty last line:
// "a\r\nb\n" gives "a", "b" and "".
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        std::string line(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string_view::npos) return lines;
        start = end + 1;
    }
}

// The clipping is what keeps the raw row writes below inside the image, for the line helpers too.
void Fill(Image& image, const Rect& rect, Colour colour) {
    const Rect clipped = Intersect(rect, image.bounds());
    for (std::int32_t y = clipped.top; y < clipped.bottom; ++y) {
        std::fill(image.row(y) + clipped.left, image.row(y) + clipped.right, colour);
    }
}

void HorizontalLine(Image& image, std::int32_t left, std::int32_t right, std::int32_t y,
                    Colour colour) {
    Fill(image, {left, y, right, y + 1}, colour);
}

void VerticalLine(Image& image, std::int32_t x, std::int32_t top, std::int32_t bottom,
                  Colour colour) {
    Fill(image, {x, top, x + 1, bottom}, colour);
}

void Frame(Image& image, const Rect& rect, Colour colour) {
    HorizontalLine(image, rect.left, rect.right, rect.top, colour);
    HorizontalLine(image, rect.left, rect.right, rect.bottom - 1, colour);
    VerticalLine(image, rect.left, rect.top, rect.bottom, colour);
    VerticalLine(image, rect.right - 1, rect.top, rect.bottom, colour);
}

// Every other pixel, as the focus rectangle is drawn.
void DottedFrame(Image& image, const Rect& rect, Colour colour) {
    for (std::int32_t x = rect.left; x < rect.right; ++x) {
        // Dots are counted from the rectangle's own corner, so the pattern stays the same wherever
        // the rectangle lies.
        if ((x - rect.left) % 2 != 0) continue;
        if (image.contains(x, rect.top)) image.row(rect.top)[x] = colour;
        if (image.contains(x, rect.bottom - 1)) image.row(rect.bottom - 1)[x] = colour;
    }
    for (std::int32_t y = rect.top; y < rect.bottom; ++y) {
        if ((y - rect.top) % 2 != 0) continue;
        if (image.contains(rect.left, y)) image.row(y)[rect.left] = colour;
        if (image.contains(rect.right - 1, y)) image.row(y)[rect.right - 1] = colour;
    }
}

} // namespace

// The order matters: content_ and lineHeight_ feed the text position, that gives the content's
// bottom, and the button and the height follow from it.
MessageBoxFace::MessageBoxFace(Platform& platform, std::string_view text, bool stopIcon,
                               bool framed, std::string_view caption)
    : platform_(platform), lines_(SplitLines(text)), stopIcon_(stopIcon), framed_(framed),
      caption_(caption) {
    content_ = framed_ ? Point{FrameWidth, FrameWidth + CaptionHeight} : Point{0, 0};
    // At least 1, so that lines advance even if the font measures as nothing.
    lineHeight_ = std::max(platform_.measureText(boxFont, "Ag").height, 1);
    std::int32_t textWidth = 0;
    for (const std::string& line : lines_) {
        textWidth = std::max(textWidth, platform_.measureText(boxFont, line).width);
    }
    const std::int32_t textHeight = lineHeight_ * static_cast<std::int32_t>(lines_.size());
    // Relative to content_: 12 + 32 + 14 = 58 beside the icon, 18 without it.
    const std::int32_t textLeft = stopIcon_ ? Margin + IconSize + IconGap : Margin + 6;
    // A short text sits level with the middle of the icon.
    const std::int32_t textTop =
        stopIcon_ && textHeight < IconSize ? Margin + (IconSize - textHeight) / 2 : Margin;
    textOrigin_ = {content_.x + textLeft, content_.y + textTop};
    const std::int32_t contentBottom =
        std::max(textTop + textHeight, stopIcon_ ? Margin + IconSize : 0);

    // The widest need wins. Text 200 wide without an icon asks for 18 + 200 + 18 = 236; a very
    // short one gets MinimumWidth.
    std::int32_t width =
        std::max({textLeft + textWidth + Margin + 6, ButtonWidth + 2 * Margin, MinimumWidth});
    if (framed_) width = std::max(width, platform_.measureText(captionFont, caption_).width + 16);
    const std::int32_t border = framed_ ? FrameWidth : 0;
    size_.width = width + 2 * border;
    // contentBottom is relative to content_, the button is not, hence the added content_.y. One
    // 13-pixel line without icon or frame ends at 25, so the button spans 39 to 62 and the box is
    // 74 high.
    const std::int32_t buttonTop = content_.y + contentBottom + ButtonGap;
    const std::int32_t buttonLeft = (size_.width - ButtonWidth) / 2;
    button_ = {buttonLeft, buttonTop, buttonLeft + ButtonWidth, buttonTop + ButtonHeight};
    size_.height = button_.bottom + Margin + border;
}

// Each call starts from a fresh image filled with Face, so nothing of an earlier button state
// remains.
Image MessageBoxFace::paint(bool buttonDown) const {
    Image image(size_.width, size_.height, Face);
    if (framed_) paintFrame(image);
    if (stopIcon_) paintIcon(image);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Point origin{textOrigin_.x,
                           textOrigin_.y + lineHeight_ * static_cast<std::int32_t>(i)};
        platform_.drawText(image, origin, boxFont, lines_[i], Black, false, Face);
    }
    paintButton(image, buttonDown);
    return image;
}

// A raised window frame with a caption bar, as a window manager would have drawn.
void MessageBoxFace::paintFrame(Image& image) const {
    const Rect all = image.bounds();
    // The light lines stop one pixel short at the far end and the dark ones are drawn after them,
    // so the top right and bottom left corners belong to the dark sides.
    HorizontalLine(image, 0, all.right - 1, 0, Face);
    VerticalLine(image, 0, 0, all.bottom - 1, Face);
    HorizontalLine(image, 1, all.right - 2, 1, White);
    VerticalLine(image, 1, 1, all.bottom - 2, White);
    HorizontalLine(image, 0, all.right, all.bottom - 1, Black);
    VerticalLine(image, all.right - 1, 0, all.bottom, Black);
    HorizontalLine(image, 1, all.right - 1, all.bottom - 2, Shadow);
    VerticalLine(image, all.right - 2, 1, all.bottom - 1, Shadow);
    const Rect bar{FrameWidth, FrameWidth, all.right - FrameWidth, FrameWidth + CaptionHeight};
    Fill(image, bar, CaptionBar);
    const Size text = platform_.measureText(captionFont, caption_);
    platform_.drawText(image, {bar.left + 3, bar.top + (bar.height() - text.height) / 2},
                       captionFont, caption_, White, false, CaptionBar);
}

// A red disc with a dark rim and a white diagonal cross.
void MessageBoxFace::paintIcon(Image& image) const {
    // 15.5, between the two middle pixels, which makes the disc symmetrical over an even size.
    constexpr double centre = (IconSize - 1) / 2.0;
    constexpr double radius = IconSize / 2.0;
    constexpr double crossHalfLength = 7.0;
    constexpr double crossHalfWidth = 1.6;
    for (std::int32_t y = 0; y < IconSize; ++y) {
        for (std::int32_t x = 0; x < IconSize; ++x) {
            const double dx = x - centre;
            const double dy = y - centre;
            const double distance2 = dx * dx + dy * dy;
            // Pixels outside the disc are left alone, so the face shows at the icon's corners.
            if (distance2 > radius * radius) continue;
            Colour colour = distance2 > (radius - 1.5) * (radius - 1.5) ? StopRim : StopRed;
            // Squared distance to each diagonal, compared without a square root. The limit is
            // 2.56: dx - dy = 2 gives 2 and is white, 3 gives 4.5 and is not.
            const bool alongCross = (dx - dy) * (dx - dy) / 2 <= crossHalfWidth * crossHalfWidth ||
                                    (dx + dy) * (dx + dy) / 2 <= crossHalfWidth * crossHalfWidth;
            // Limiting dx alone is enough to end the arms, since dy nearly equals dx or -dx along
            // them.
            if (alongCross && dx >= -crossHalfLength && dx <= crossHalfLength) colour = White;
            const std::int32_t px = content_.x + Margin + x;
            const std::int32_t py = content_.y + Margin + y;
            if (image.contains(px, py)) image.row(py)[px] = colour;
        }
    }
}

// The default button: a black outline around a raised (or, held, sunken) bevel, and the
// dotted focus rectangle inside.
void MessageBoxFace::paintButton(Image& image, bool down) const {
    const Rect& b = button_;
    Fill(image, b, Face);
    Frame(image, b, Black);
    const Rect inner{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
    if (down) {
        Frame(image, inner, Shadow);
    } else {
        // Light edges first and one pixel short, then black over the full length, then the shadow
        // just inside the black: later lines own the corners they share.
        HorizontalLine(image, inner.left, inner.right - 1, inner.top, White);
        VerticalLine(image, inner.left, inner.top, inner.bottom - 1, White);
        HorizontalLine(image, inner.left, inner.right, inner.bottom - 1, Black);
        VerticalLine(image, inner.right - 1, inner.top, inner.bottom, Black);
        HorizontalLine(image, inner.left + 1, inner.right - 1, inner.bottom - 2, Shadow);
        VerticalLine(image, inner.right - 2, inner.top + 1, inner.bottom - 1, Shadow);
    }
    const Size label = platform_.measureText(boxFont, "OK");
    // The label moves one pixel right and down while held; the outline and the focus rectangle
    // stay put.
    const std::int32_t shift = down ? 1 : 0;
    const Point origin{b.left + (b.width() - label.width) / 2 + shift,
                       b.top + (b.height() - label.height) / 2 + shift};
    platform_.drawText(image, origin, boxFont, "OK", Black, false, Face);
    // Inset by 4 this is 67 by 15; both being odd, the alternate dots land on all four corners.
    DottedFrame(image, {b.left + 4, b.top + 4, b.right - 4, b.bottom - 4}, Black);
}

} // namespace port::x11
