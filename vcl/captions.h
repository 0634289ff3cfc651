#pragma once
#include "port/geometry.h"
#include "vcl/graphics.h"

#include <cstdint>
#include <string>

// Captions with an accelerator: "&Ok" shows "Ok" with the O underlined, and "&&" shows one '&'.
namespace vcl {

std::string CaptionText(const std::string& caption);
// The upper-case letter or digit after the first single '&', or 0.
char AcceleratorOf(const std::string& caption);
port::Size CaptionExtent(const TCanvas& canvas, const std::string& caption);
// Draws the caption in the canvas font with no background, the accelerator underlined.
void DrawCaption(TCanvas& canvas, std::int32_t x, std::int32_t y, const std::string& caption);

} // namespace vcl
