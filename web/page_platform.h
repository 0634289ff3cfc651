#pragma once
// The page's desktop: the in-process desktop with the page's canvas for a screen and the page's
// clock and input. What the program presents is also kept as the canvas's own bytes (red, green,
// blue, opaque), and every rectangle it changed is noted, so that the page puts only those.
#include "port/headless/headless_platform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace web {

class PagePlatform : public port::HeadlessPlatform {
public:
    explicit PagePlatform(const Options& options);

    void present(port::WindowId window, const port::Image& image, const port::Rect& source,
                 port::Point dest) override;
    void presentRects(port::WindowId window, const port::Image& image,
                      std::span<const port::Rect> rects, port::Point offset) override;

    // The page draws the counter's digits in the browser's font: text is only measured here, as
    // cells of a fixed width, and what is drawn into the image named by noteTextIn noted.
    port::Size measureText(const port::Font& font, std::string_view text) override;
    void drawText(port::Image& image, port::Point origin, const port::Font& font,
                  std::string_view text, port::Colour colour, bool opaque,
                  port::Colour background) override;

    // The screen as the canvas shows it: width * height * 4 bytes, top row first.
    std::uint8_t* canvasBytes() { return canvas_.data(); }
    // The screen rectangles changed since the last call, as left, top, right, bottom each;
    // lastTaken() lists them again.
    const std::vector<std::int32_t>& takeChanged();
    const std::vector<std::int32_t>& lastTaken() const { return taken_; }
    void noteTextIn(const port::Image* image) { notedImage_ = image; }
    // The text drawn last into that image, and its cell's top-left corner there.
    const std::string& lastText() const { return lastText_; }
    port::Point lastTextAt() const { return lastTextAt_; }

private:
    // Copies what the window now shows in its client rectangle area onto the canvas.
    void show(port::WindowId window, const port::Rect& area);

    std::vector<std::uint8_t> canvas_;
    std::vector<std::int32_t> changed_;
    std::vector<std::int32_t> taken_;
    const port::Image* notedImage_ = nullptr;
    std::string lastText_;
    port::Point lastTextAt_;
};

} // namespace web
