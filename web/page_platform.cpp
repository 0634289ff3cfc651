/*
 * Mirrors what the program presents into an RGBA byte canvas and keeps a list of the screen
 * rectangles touched. Both present paths let the base class update the window's surface, clip the
 * request to the client area, and hand the result to show, which copies pixels from that surface
 * and appends to changed_. takeChanged then passes the list on and starts a new one. Text takes a
 * separate path: it is measured by formula, and drawing only records the string and its origin.
 */
#include "web/page_platform.h"

#include "port/present_clip.h"

namespace web {

PagePlatform::PagePlatform(const Options& options)
    : port::HeadlessPlatform(options),
      canvas_(static_cast<std::size_t>(options.screen.width) *
                  static_cast<std::size_t>(options.screen.height) * 4,
              0) {
    // An empty screen is black, as the desktop's screenshot is.
    for (std::size_t i = 3; i < canvas_.size(); i += 4) canvas_[i] = 0xFF;
}

void PagePlatform::present(port::WindowId window, const port::Image& image,
                           const port::Rect& source, port::Point dest) {
    // Must come first: show reads the window's surface, not image, so copying earlier would put
    // the old pixels on the canvas.
    port::HeadlessPlatform::present(window, image, source, dest);
    const port::PresentArea area =
        port::ClipPresent({image.width, image.height}, source, dest, clientSize(window));
    if (area.empty()) return;
    show(window,
         {area.at.x, area.at.y, area.at.x + area.source.width(), area.at.y + area.source.height()});
}

void PagePlatform::presentRects(port::WindowId window, const port::Image& image,
                                std::span<const port::Rect> rects, port::Point offset) {
    port::HeadlessPlatform::presentRects(window, image, rects, offset);
    const port::PresentParts parts({image.width, image.height}, offset, clientSize(window));
    for (const port::Rect& rect : rects) {
        const port::PresentArea area = parts.part(rect);
        if (area.empty()) continue;
        show(window, {area.at.x, area.at.y, area.at.x + area.source.width(),
                      area.at.y + area.source.height()});
    }
}

void PagePlatform::show(port::WindowId window, const port::Rect& area) {
    const WindowRecord& record = this->window(window);
    if (!record.visible || record.iconic || record.kind == port::WindowKind::Application) return;
    // Only the saver window is shown while the saver runs, so the window's pixels are the
    // screen's wherever it lies.
    const port::Size screen = screenSize();
    // Moves the area from client to screen coordinates and clips it, which keeps the writes below
    // inside canvas_.
    const port::Rect onScreen =
        port::Intersect({area.left + record.position.x, area.top + record.position.y,
                         area.right + record.position.x, area.bottom + record.position.y},
                        {0, 0, screen.width, screen.height});
    if (onScreen.empty()) return;
    for (std::int32_t y = onScreen.top; y < onScreen.bottom; ++y) {
        // Shifted by the window's left edge so that from[x] takes a screen x: with the window at
        // 100, x = 130 reads surface column 30.
        const std::uint32_t* from = record.surface.row(y - record.position.y) - record.position.x;
        std::uint8_t* to = canvas_.data() + (static_cast<std::size_t>(y) * screen.width) * 4;
        for (std::int32_t x = onScreen.left; x < onScreen.right; ++x) {
            const std::uint32_t pixel = from[x];
            std::uint8_t* out = to + static_cast<std::size_t>(x) * 4;
            // A pixel of 0x112233 is stored as 0x11, 0x22, 0x33; the fourth byte keeps the 0xFF
            // set by the constructor.
            out[0] = static_cast<std::uint8_t>(pixel >> 16);
            out[1] = static_cast<std::uint8_t>(pixel >> 8);
            out[2] = static_cast<std::uint8_t>(pixel);
        }
    }
    // Rectangles are neither merged nor checked for overlap.
    changed_.insert(changed_.end(), {onScreen.left, onScreen.top, onScreen.right, onScreen.bottom});
}

const std::vector<std::int32_t>& PagePlatform::takeChanged() {
    // The swap leaves the previously taken list in changed_, hence the clear. The returned
    // reference stays valid, but its contents are replaced at the next call.
    taken_.swap(changed_);
    changed_.clear();
    return taken_;
}

port::Size PagePlatform::measureText(const port::Font& font, std::string_view text) {
    // Integer arithmetic: height 20 gives cells 13 wide, so five bytes of text measure 65 by 25.
    const std::int32_t cell = font.height * 3 / 5 + 1;
    return {static_cast<std::int32_t>(text.size()) * cell, font.height + font.height / 4};
}

void PagePlatform::drawText(port::Image& image, port::Point origin, const port::Font&,
                            std::string_view text, port::Colour, bool, port::Colour) {
    // Matched by address, so nothing is noted until noteTextIn has named an image.
    if (&image != notedImage_) return;
    lastText_ = text;
    lastTextAt_ = origin;
}

} // namespace web
