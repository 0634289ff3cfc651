/*
 * Draws the edges, focus dots and glyphs of the 3-D controls from one-pixel filled rectangles and
 * single pixels. The raised and sunken edges are two nested frames, and each frame is four lines.
 * The line functions set the canvas brush and do not restore it, so callers must set their own
 * colour before filling again.
 */
#include "vcl/edges.h"

namespace vcl {

void HorizontalLine(TCanvas& canvas, std::int32_t left, std::int32_t right, std::int32_t y,
                    TColor colour) {
    canvas.Brush.Color = colour;
    canvas.FillRect({left, y, right, y + 1});
}

void VerticalLine(TCanvas& canvas, std::int32_t x, std::int32_t top, std::int32_t bottom,
                  TColor colour) {
    canvas.Brush.Color = colour;
    canvas.FillRect({x, top, x + 1, bottom});
}

void FrameEdge(TCanvas& canvas, const port::Rect& rect, TColor topLeft, TColor bottomRight) {
    if (rect.empty()) return;
    // The first two lines stop a pixel short to leave the shared corners to the other colour. For
    // (0, 0, 10, 5) the top covers columns 0 to 8 and the left side rows 0 to 3.
    HorizontalLine(canvas, rect.left, rect.right - 1, rect.top, topLeft);
    VerticalLine(canvas, rect.left, rect.top, rect.bottom - 1, topLeft);
    HorizontalLine(canvas, rect.left, rect.right, rect.bottom - 1, bottomRight);
    VerticalLine(canvas, rect.right - 1, rect.top, rect.bottom, bottomRight);
}

namespace {

// Does not clamp: a rectangle 3 wide inset by 2 comes out with width -1.
port::Rect Inset(const port::Rect& rect, std::int32_t by) {
    return {rect.left + by, rect.top + by, rect.right - by, rect.bottom - by};
}

} // namespace

port::Rect RaisedEdge(TCanvas& canvas, const port::Rect& rect) {
    // The outer ring comes first, then the one inside it; a 20 by 10 rectangle leaves 16 by 6 for
    // the content.
    FrameEdge(canvas, rect, clBtnHighlight, clBtnDkShadow);
    FrameEdge(canvas, Inset(rect, 1), clBtnFace, clBtnShadow);
    return Inset(rect, 2);
}

port::Rect SunkenEdge(TCanvas& canvas, const port::Rect& rect) {
    FrameEdge(canvas, rect, clBtnShadow, clBtnHighlight);
    FrameEdge(canvas, Inset(rect, 1), clBtnDkShadow, clBtnFace);
    return Inset(rect, 2);
}

void DottedFocusRect(TCanvas& canvas, const port::Rect& rect, TColor colour) {
    if (rect.empty()) return;
    for (std::int32_t x = rect.left; x < rect.right; ++x) {
        // Dots sit where x + y is even, counted in canvas coordinates rather than from the
        // rectangle's corner, so the pattern carries on unbroken around the corners.
        if ((x + rect.top) % 2 == 0) canvas.SetPixel(x, rect.top, colour);
        if ((x + rect.bottom - 1) % 2 == 0) canvas.SetPixel(x, rect.bottom - 1, colour);
    }
    // The top and bottom rows are already done, corners included, so the sides skip them.
    for (std::int32_t y = rect.top + 1; y < rect.bottom - 1; ++y) {
        if ((rect.left + y) % 2 == 0) canvas.SetPixel(rect.left, y, colour);
        if ((rect.right - 1 + y) % 2 == 0) canvas.SetPixel(rect.right - 1, y, colour);
    }
}

void DrawTransparentGlyph(TCanvas& canvas, std::int32_t x, std::int32_t y,
                          const port::Image& glyph) {
    // Without this an empty glyph would be read at row -1 for its transparent colour.
    if (glyph.width <= 0 || glyph.height <= 0) return;
    // The match is exact and covers the whole glyph, so pixels of this colour inside the picture
    // become holes too.
    const TColor transparent = glyph.at(0, glyph.height - 1);
    for (std::int32_t row = 0; row < glyph.height; ++row)
        for (std::int32_t column = 0; column < glyph.width; ++column)
            if (glyph.at(column, row) != transparent)
                canvas.SetPixel(x + column, y + row, glyph.at(column, row));
}

} // namespace vcl
