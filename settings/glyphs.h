#pragma once
#include "port/image.h"

namespace settings {

// The tens-step buttons' glyph: 9 x 7, a black triangle 4 pixels wide (rows of 1, 2, 3, 4, 3,
// 2 and 1 pixels) on light grey, whose left column is the transparent colour.
port::Image StepArrowGlyph(bool pointsLeft);

} // namespace settings
