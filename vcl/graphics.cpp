#include "vcl/graphics.h"

#include "vcl/forms.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vcl {

void TCanvas::Attach(port::Image* target, port::Point origin, const port::Rect& clip) {
    target_ = target;
    origin_ = origin;
    clip_ = port::Intersect(clip, target ? target->bounds() : port::Rect{});
}

void TCanvas::Reset(port::Image* target) {
    Attach(target, {}, target ? target->bounds() : port::Rect{});
}

port::Rect TCanvas::toTarget(const port::Rect& rect) const {
    return {rect.left + origin_.x, rect.top + origin_.y, rect.right + origin_.x,
            rect.bottom + origin_.y};
}

void TCanvas::changed(const port::Rect& rect) {
    if (rect.empty()) return;
    if (OnChange) OnChange(rect);
}

void TCanvas::FillRect(const port::Rect& rect) {
    if (!target_) return;
    const port::Rect area = port::Intersect(toTarget(rect), clip_);
    for (std::int32_t y = area.top; y < area.bottom; ++y)
        std::fill_n(target_->row(y) + area.left, area.width(), Brush.Color);
    changed(rect);
}

void TCanvas::Rectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom) {
    if (!target_ || right <= left || bottom <= top) return;
    const port::Rect area = port::Intersect(toTarget({left, top, right, bottom}), clip_);
    const port::Rect whole = toTarget({left, top, right, bottom});
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        std::uint32_t* row = target_->row(y);
        const bool edgeRow = y == whole.top || y == whole.bottom - 1;
        for (std::int32_t x = area.left; x < area.right; ++x) {
            const bool edge = edgeRow || x == whole.left || x == whole.right - 1;
            row[x] = edge ? Pen.Color : Brush.Color;
        }
    }
    changed({left, top, right, bottom});
}

namespace {

// One axis of a copy's rectangle, set upright: where it starts, how long it is, and whether
// the rectangle ran backwards (right before left, or bottom above top) along it. Either way it
// starts at its first edge and leaves out its second: backwards, from..to covers from down to
// to + 1, as with the system's stretching copy.
struct Span {
    std::int32_t start, length;
    bool reversed;
};

Span SpanOf(std::int32_t from, std::int32_t to) {
    if (to < from) return {to + 1, from - to, true};
    return {from, to - from, false};
}

} // namespace

void TCanvas::CopyRect(const port::Rect& dest, const TCanvas& source,
                       const port::Rect& sourceRect) {
    if (!target_) return;
    // A rectangle may run backwards. Where the source runs against the destination along an
    // axis, the picture comes out mirrored along it, as the system's stretching copy does;
    // either way every pixel of the destination is written.
    const Span destX = SpanOf(dest.left, dest.right), destY = SpanOf(dest.top, dest.bottom);
    const Span srcX = SpanOf(sourceRect.left, sourceRect.right);
    const Span srcY = SpanOf(sourceRect.top, sourceRect.bottom);
    if (destX.length == 0 || destY.length == 0 || srcX.length == 0 || srcY.length == 0) return;
    const bool mirrorX = destX.reversed != srcX.reversed;
    const bool mirrorY = destY.reversed != srcY.reversed;
    const port::Image* src = source.target_;
    const port::Rect upright{destX.start, destY.start, destX.start + destX.length,
                             destY.start + destY.length};
    const port::Rect to = toTarget(upright);
    const port::Rect area = port::Intersect(to, clip_);
    if (area.empty()) return;
    const std::int32_t dw = destX.length, dh = destY.length;
    const std::int32_t sw = srcX.length, sh = srcY.length;
    const std::int32_t srcLeft = srcX.start + source.origin_.x;
    const std::int32_t srcTop = srcY.start + source.origin_.y;

    // Each destination pixel takes the source pixel under its centre; a mirrored axis counts
    // from the source's far edge.
    auto sourceColumn = [&](std::int32_t dx) {
        const auto u =
            static_cast<std::int32_t>((2 * std::int64_t{dx} + 1) * sw / (2 * std::int64_t{dw}));
        return srcLeft + (mirrorX ? sw - 1 - u : u);
    };
    auto sourceRow = [&](std::int32_t dy) {
        const auto v =
            static_cast<std::int32_t>((2 * std::int64_t{dy} + 1) * sh / (2 * std::int64_t{dh}));
        return srcTop + (mirrorY ? sh - 1 - v : v);
    };

    // Columns map monotonically, so the ones inside the source form one run; the rest is black.
    thread_local std::vector<std::int32_t> columns;
    const std::int32_t n = area.width();
    columns.resize(static_cast<std::size_t>(n));
    std::int32_t firstInside = n, lastInside = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const std::int32_t sx = sourceColumn(area.left - to.left + i); // identity when 1:1
        columns[static_cast<std::size_t>(i)] = sx;
        if (src && sx >= 0 && sx < src->width) {
            firstInside = std::min(firstInside, i);
            lastInside = i + 1;
        }
    }
    if (lastInside < firstInside) lastInside = firstInside;
    const bool straight = sw == dw && !mirrorX; // one source row's run, copied as it stands
    const std::int32_t* column = columns.data();

    std::int32_t previousSourceRow = INT32_MIN;
    for (std::int32_t y = area.top; y < area.bottom; ++y) {
        std::uint32_t* out = target_->row(y) + area.left;
        const std::int32_t sy = sourceRow(y - to.top);
        if (sy == previousSourceRow) { // a magnified row repeats the one above it
            std::memcpy(out, out - target_->width,
                        sizeof(std::uint32_t) * static_cast<std::size_t>(n));
            continue;
        }
        previousSourceRow = sy;
        if (!src || sy < 0 || sy >= src->height) {
            std::fill_n(out, n, clBlack);
            continue;
        }
        const std::uint32_t* in = src->row(sy);
        std::fill_n(out, firstInside, clBlack);
        if (lastInside == firstInside) {
            // nothing of this row lies inside the source
        } else if (straight)
            std::memcpy(out + firstInside, in + column[firstInside],
                        sizeof(std::uint32_t) * static_cast<std::size_t>(lastInside - firstInside));
        else
            for (std::int32_t i = firstInside; i < lastInside; ++i) out[i] = in[column[i]];
        std::fill_n(out + lastInside, n - lastInside, clBlack);
    }
    changed(upright);
}

void TCanvas::Draw(std::int32_t x, std::int32_t y, const port::Image& image) {
    if (window_) { // straight to the screen: a window keeps no copy of what is drawn on it
        window_->PresentImage(image, {x + origin_.x, y + origin_.y});
        return;
    }
    if (!target_) return;
    const port::Rect to = toTarget({x, y, x + image.width, y + image.height});
    const port::Rect area = port::Intersect(to, clip_);
    for (std::int32_t row = area.top; row < area.bottom; ++row)
        std::memcpy(target_->row(row) + area.left, image.row(row - to.top) + (area.left - to.left),
                    sizeof(std::uint32_t) * static_cast<std::size_t>(area.width()));
    changed({x, y, x + image.width, y + image.height});
}

void TCanvas::DrawRects(std::int32_t x, std::int32_t y, const port::Image& image,
                        std::span<const port::Rect> rects) {
    if (window_) {
        window_->PresentImageRects(image, {x + origin_.x, y + origin_.y}, rects);
        return;
    }
    if (!target_) return;
    for (const port::Rect& rect : rects) {
        const port::Rect part = port::Intersect(rect, image.bounds());
        const port::Rect to =
            toTarget({x + part.left, y + part.top, x + part.right, y + part.bottom});
        const port::Rect area = port::Intersect(to, clip_);
        for (std::int32_t row = area.top; row < area.bottom; ++row)
            std::memcpy(target_->row(row) + area.left,
                        image.row(part.top + row - to.top) + part.left + (area.left - to.left),
                        sizeof(std::uint32_t) * static_cast<std::size_t>(area.width()));
        changed({x + part.left, y + part.top, x + part.right, y + part.bottom});
    }
}

port::Size TCanvas::TextExtent(const std::string& text) const {
    return port::Current().measureText(Font.PortFont(), text);
}

namespace {

// Draws text clipped to the canvas: the port clips only to the image, so draw through a
// scratch image when the clip is narrower.
void DrawClippedText(port::Image& target, const port::Rect& clip, port::Point at, const TFont& font,
                     const std::string& text, bool opaque, TColor background) {
    auto& platform = port::Current();
    const port::Size size = platform.measureText(font.PortFont(), text);
    const port::Rect cell{at.x, at.y, at.x + size.width, at.y + size.height};
    const port::Rect visible = port::Intersect(cell, clip);
    if (visible.empty()) return;
    if (visible == port::Intersect(cell, target.bounds())) {
        platform.drawText(target, at, font.PortFont(), text, font.Color, opaque, background);
        return;
    }
    port::Image scratch(size.width, size.height);
    for (std::int32_t y = 0; y < size.height; ++y)
        for (std::int32_t x = 0; x < size.width; ++x)
            if (target.contains(at.x + x, at.y + y))
                scratch.row(y)[x] = target.at(at.x + x, at.y + y);
    platform.drawText(scratch, {0, 0}, font.PortFont(), text, font.Color, opaque, background);
    for (std::int32_t y = visible.top; y < visible.bottom; ++y)
        for (std::int32_t x = visible.left; x < visible.right; ++x)
            target.row(y)[x] = scratch.at(x - at.x, y - at.y);
}

} // namespace

void TCanvas::TextOut(std::int32_t x, std::int32_t y, const std::string& text) {
    if (!target_) return;
    DrawClippedText(*target_, clip_, {x + origin_.x, y + origin_.y}, Font, text, true, Brush.Color);
    const port::Size size = TextExtent(text);
    changed({x, y, x + size.width, y + size.height});
}

void TCanvas::TextOutTransparent(std::int32_t x, std::int32_t y, const std::string& text) {
    if (!target_) return;
    DrawClippedText(*target_, clip_, {x + origin_.x, y + origin_.y}, Font, text, false, 0);
    const port::Size size = TextExtent(text);
    changed({x, y, x + size.width, y + size.height});
}

TBitmap::TBitmap() {
    canvas_.Reset(&image_);
}

void TBitmap::resize(std::int32_t width, std::int32_t height) {
    port::Image next(width, height, clWhite);
    const std::int32_t w = std::min(width, image_.width), h = std::min(height, image_.height);
    for (std::int32_t y = 0; y < h; ++y)
        std::memcpy(next.row(y), image_.row(y),
                    sizeof(std::uint32_t) * static_cast<std::size_t>(w));
    image_ = std::move(next);
    canvas_.Reset(&image_);
}

void TBitmap::SetWidth(std::int32_t width) {
    resize(std::max(width, 0), image_.height);
}
void TBitmap::SetHeight(std::int32_t height) {
    resize(image_.width, std::max(height, 0));
}

} // namespace vcl
