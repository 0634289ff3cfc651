#pragma once
#include "port/geometry.h"
#include "port/image.h"
#include "vcl/graphics.h"

#include <cstdint>

// The drawing pieces the classic 3-D controls share: edges, the dotted focus rectangle and
// glyphs with a transparent colour.
namespace vcl {

constexpr TColor clBtnDkShadow = 0x000000; // the outer shadow of a raised edge

// One-pixel lines, right and bottom exclusive as everywhere.
void HorizontalLine(TCanvas& canvas, std::int32_t left, std::int32_t right, std::int32_t y,
                    TColor colour);
void VerticalLine(TCanvas& canvas, std::int32_t x, std::int32_t top, std::int32_t bottom,
                  TColor colour);

// A one-pixel frame: topLeft on the top and left sides, bottomRight on the other two (which
// also take the top-right and bottom-left corners).
void FrameEdge(TCanvas& canvas, const port::Rect& rect, TColor topLeft, TColor bottomRight);

// Two-pixel edges; each returns the rectangle inside them.
port::Rect RaisedEdge(TCanvas& canvas, const port::Rect& rect); // a button at rest
port::Rect SunkenEdge(TCanvas& canvas, const port::Rect& rect); // a field or a held arrow

// Every other pixel of the rectangle's outline.
void DottedFocusRect(TCanvas& canvas, const port::Rect& rect, TColor colour);

// Draws the glyph with its top-left at (x, y), leaving out every pixel of its transparent
// colour: the colour of its bottom-left pixel.
void DrawTransparentGlyph(TCanvas& canvas, std::int32_t x, std::int32_t y,
                          const port::Image& glyph);

} // namespace vcl
