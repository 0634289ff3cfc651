// Drawing the message box: a grey face, the stop icon, the text and a raised OK button that
// has the focus, sized to the text.
#include "port/common/messagebox_face.h"

#include <algorithm>

namespace port::common {
namespace {

const Font boxFont{"MS Sans Serif", 11, false};
const Font captionFont{"System", 13, true};

constexpr Colour Face = 0xC0C0C0;
constexpr Colour Black = 0x000000;
constexpr Colour White = 0xFFFFFF;
constexpr Colour Shadow = 0x808080;
constexpr Colour StopRed = 0xFF0000;
constexpr Colour StopRim = 0x800000;
constexpr Colour CaptionBar = 0x000080;

constexpr std::int32_t FrameWidth = 3;
constexpr std::int32_t CaptionHeight = 18;

constexpr std::int32_t Margin = 12;
constexpr std::int32_t IconSize = 32;
constexpr std::int32_t IconGap = 14;
constexpr std::int32_t ButtonWidth = 75;
constexpr std::int32_t ButtonHeight = 23;
constexpr std::int32_t ButtonGap = 14;
constexpr std::int32_t MinimumWidth = 160;
constexpr std::int32_t TextRightMargin = Margin + 6;
constexpr std::int32_t MinimumTextWidth = 40; // however little room there is
constexpr std::string_view Ellipsis = "...";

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

// Where a character may be cut: every index but those inside a UTF-8 sequence, and the end.
std::vector<std::size_t> CharacterBoundaries(std::string_view text) {
    std::vector<std::size_t> boundaries;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) boundaries.push_back(i);
    }
    boundaries.push_back(text.size());
    return boundaries;
}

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

MessageBoxFace::MessageBoxFace(Platform& platform, std::string_view text, bool stopIcon,
                               bool framed, std::string_view caption, Size room)
    : platform_(platform), stopIcon_(stopIcon), framed_(framed), caption_(caption) {
    content_ = framed_ ? Point{FrameWidth, FrameWidth + CaptionHeight} : Point{0, 0};
    const std::int32_t border = framed_ ? FrameWidth : 0;
    lineHeight_ = std::max(platform_.measureText(boxFont, "Ag").height, 1);
    const std::int32_t textLeft = stopIcon_ ? Margin + IconSize + IconGap : Margin + 6;

    // A report as long as a bad settings value must still fit the screen: wrap it to the room
    // there is, and cut it where it would push the button off the bottom.
    const std::int32_t widest =
        std::max(room.width - 2 * border - textLeft - TextRightMargin, MinimumTextWidth);
    for (const std::string& line : SplitLines(text)) {
        for (std::string& part : wrap(line, widest)) lines_.push_back(std::move(part));
    }
    const std::int32_t aroundText =
        content_.y + Margin + ButtonGap + ButtonHeight + Margin + border;
    const auto mostLines =
        static_cast<std::size_t>(std::max((room.height - aroundText) / lineHeight_, 1));
    if (lines_.size() > mostLines) {
        lines_.resize(mostLines);
        lines_.back() = withEllipsis(std::move(lines_.back()), widest);
    }

    std::int32_t textWidth = 0;
    for (const std::string& line : lines_) textWidth = std::max(textWidth, widthOf(line));
    const std::int32_t textHeight = lineHeight_ * static_cast<std::int32_t>(lines_.size());
    // A short text sits level with the middle of the icon.
    const std::int32_t textTop =
        stopIcon_ && textHeight < IconSize ? Margin + (IconSize - textHeight) / 2 : Margin;
    textOrigin_ = {content_.x + textLeft, content_.y + textTop};
    const std::int32_t contentBottom =
        std::max(textTop + textHeight, stopIcon_ ? Margin + IconSize : 0);

    std::int32_t width =
        std::max({textLeft + textWidth + TextRightMargin, ButtonWidth + 2 * Margin, MinimumWidth});
    if (framed_) {
        // A caption too long for the room is cut by the frame's edge, as a title bar cuts it.
        const std::int32_t captionWidth = platform_.measureText(captionFont, caption_).width + 16;
        width = std::max(width, std::min(captionWidth, room.width - 2 * border));
    }
    size_.width = width + 2 * border;
    const std::int32_t buttonTop = content_.y + contentBottom + ButtonGap;
    const std::int32_t buttonLeft = (size_.width - ButtonWidth) / 2;
    button_ = {buttonLeft, buttonTop, buttonLeft + ButtonWidth, buttonTop + ButtonHeight};
    size_.height = button_.bottom + Margin + border;
}

std::int32_t MessageBoxFace::widthOf(std::string_view text) const {
    return platform_.measureText(boxFont, text).width;
}

// Breaks a line into parts no wider than width: after the last space that fits, else after the
// last character that fits (at least one a part, however narrow the room).
std::vector<std::string> MessageBoxFace::wrap(const std::string& line, std::int32_t width) const {
    std::vector<std::string> parts;
    std::string_view rest = line;
    while (widthOf(rest) > width) {
        const std::vector<std::size_t> boundaries = CharacterBoundaries(rest);
        // The longest prefix that fits: widths grow with the prefix, so a binary search finds it.
        std::size_t low = 0; // boundaries[low] always taken, fitting or not
        std::size_t high = boundaries.size() - 1;
        while (low < high) {
            const std::size_t middle = (low + high + 1) / 2;
            if (widthOf(rest.substr(0, boundaries[middle])) <= width) {
                low = middle;
            } else {
                high = middle - 1;
            }
        }
        const std::size_t fits = boundaries[low];
        // A space just past what fits breaks there as well as one within it.
        const std::size_t space = rest.rfind(' ', fits);
        if (space != std::string_view::npos && space > 0) {
            parts.emplace_back(rest.substr(0, space));
            rest.remove_prefix(space);
        } else {
            parts.emplace_back(rest.substr(0, fits));
            rest.remove_prefix(fits);
        }
        // The spaces where a line broke are not shown at the next one's start.
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        if (rest.empty()) return parts;
    }
    parts.emplace_back(rest);
    return parts;
}

// The line with "..." after as much of it as leaves room for them.
std::string MessageBoxFace::withEllipsis(std::string line, std::int32_t width) const {
    while (!line.empty() && widthOf(line + std::string(Ellipsis)) > width) {
        const std::vector<std::size_t> boundaries = CharacterBoundaries(line);
        line.resize(boundaries.size() > 1 ? boundaries[boundaries.size() - 2] : 0);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + std::string(Ellipsis);
}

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
    constexpr double centre = (IconSize - 1) / 2.0;
    constexpr double radius = IconSize / 2.0;
    constexpr double crossHalfLength = 7.0;
    constexpr double crossHalfWidth = 1.6;
    for (std::int32_t y = 0; y < IconSize; ++y) {
        for (std::int32_t x = 0; x < IconSize; ++x) {
            const double dx = x - centre;
            const double dy = y - centre;
            const double distance2 = dx * dx + dy * dy;
            if (distance2 > radius * radius) continue;
            Colour colour = distance2 > (radius - 1.5) * (radius - 1.5) ? StopRim : StopRed;
            const bool alongCross = (dx - dy) * (dx - dy) / 2 <= crossHalfWidth * crossHalfWidth ||
                                    (dx + dy) * (dx + dy) / 2 <= crossHalfWidth * crossHalfWidth;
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
        HorizontalLine(image, inner.left, inner.right - 1, inner.top, White);
        VerticalLine(image, inner.left, inner.top, inner.bottom - 1, White);
        HorizontalLine(image, inner.left, inner.right, inner.bottom - 1, Black);
        VerticalLine(image, inner.right - 1, inner.top, inner.bottom, Black);
        HorizontalLine(image, inner.left + 1, inner.right - 1, inner.bottom - 2, Shadow);
        VerticalLine(image, inner.right - 2, inner.top + 1, inner.bottom - 1, Shadow);
    }
    const Size label = platform_.measureText(boxFont, "OK");
    const std::int32_t shift = down ? 1 : 0;
    const Point origin{b.left + (b.width() - label.width) / 2 + shift,
                       b.top + (b.height() - label.height) / 2 + shift};
    platform_.drawText(image, origin, boxFont, "OK", Black, false, Face);
    DottedFrame(image, {b.left + 4, b.top + 4, b.right - 4, b.bottom - 4}, Black);
}

} // namespace port::common
