#pragma once
#include "port/geometry.h"
#include "port/image.h"
#include "port/platform.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace vcl {

using TColor = port::Colour;
constexpr TColor clBlack = 0x000000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBtnFace = 0xC0C0C0;
constexpr TColor clBtnShadow = 0x808080;
constexpr TColor clBtnHighlight = 0xFFFFFF;
constexpr TColor clWindowText = 0x000000;

struct TFont {
    std::string Name = "MS Sans Serif";
    std::int32_t Height = 11; // character height in pixels: 8 points at 96 dpi
    bool Bold = false;
    TColor Color = clBlack;
    port::Font PortFont() const { return {Name, Height, Bold}; }
};

struct TBrush {
    TColor Color = clWhite; // always solid
};

struct TPen {
    TColor Color = clBlack; // always 1 pixel wide
};

class TForm;

// A drawing surface over a pixel buffer: an off-screen image's, a control's view of its form
// (offset and clipped) while the form paints, or a window's, which holds no pixels and puts
// the images drawn on it straight onto the screen.
class TCanvas {
public:
    TCanvas() = default;
    explicit TCanvas(port::Image* target) : target_(target) {}

    TBrush Brush;
    TPen Pen;
    TFont Font;

    void FillRect(const port::Rect& rect);
    // Outline with the pen, inside with the brush; a 2 x 2 rectangle is all outline.
    void Rectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // A point outside the image leaves no mark.
    void SetPixel(std::int32_t x, std::int32_t y, TColor colour) {
        x += origin_.x;
        y += origin_.y;
        if (clip_.contains({x, y})) target_->row(y)[x] = colour;
    }
    // Copies source's rectangle onto this one, stretching or shrinking to fit with nearest
    // pixels and no smoothing; source pixels beyond the source image come out black. A rectangle
    // may run backwards (right < left: it covers left down to right + 1); where the source runs
    // against the destination along an axis, the copy comes out mirrored along it.
    void CopyRect(const port::Rect& dest, const TCanvas& source, const port::Rect& sourceRect);
    // Draws a whole image unscaled with its top-left corner at (x, y).
    void Draw(std::int32_t x, std::int32_t y, const port::Image& image);
    // Draws only the given rectangles of the image, as Draw would place them: on a window, the
    // parts of a frame that changed go to the screen together.
    void DrawRects(std::int32_t x, std::int32_t y, const port::Image& image,
                   std::span<const port::Rect> rects);
    // Text in the font over an opaque cell in the brush colour.
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text);
    // Text in the font with no background.
    void TextOutTransparent(std::int32_t x, std::int32_t y, const std::string& text);
    port::Size TextExtent(const std::string& text) const;

    // For the library: where drawing lands.
    void Attach(port::Image* target, port::Point origin, const port::Rect& clip);
    void Reset(port::Image* target);
    void SetWindow(TForm* window) { window_ = window; }
    // Called with the changed rectangle (in this canvas's coordinates) after each drawing.
    std::function<void(const port::Rect&)> OnChange;

private:
    void changed(const port::Rect& rect);
    port::Rect toTarget(const port::Rect& rect) const;

    port::Image* target_ = nullptr;
    port::Point origin_;
    port::Rect clip_;
    TForm* window_ = nullptr;
};

// An off-screen image and its drawing surface.
class TBitmap {
public:
    TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    std::int32_t Width() const { return image_.width; }
    std::int32_t Height() const { return image_.height; }
    // Resizing keeps what overlaps; new pixels are white, as a fresh image's are.
    void SetWidth(std::int32_t width);
    void SetHeight(std::int32_t height);
    TCanvas& Canvas() { return canvas_; }
    const TCanvas& Canvas() const { return canvas_; }
    const port::Image& Image() const { return image_; }
    port::Image& Image() { return image_; }

private:
    void resize(std::int32_t width, std::int32_t height);
    port::Image image_;
    TCanvas canvas_;
};

} // namespace vcl
