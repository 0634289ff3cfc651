/*
 * Draws the arrow as a black run in each row, longest in the middle one.
 */
#include "settings/glyphs.h"

#include "vcl/graphics.h"

#include <cstdlib>

namespace settings {

port::Image StepArrowGlyph(bool pointsLeft) {
    constexpr std::int32_t width = 9, height = 7, firstColumn = 3, lastColumn = 6, middle = 3;
    port::Image glyph(width, height, vcl::clSilver);
    for (std::int32_t row = 0; row < height; ++row) {
        const std::int32_t length = 4 - std::abs(row - middle);
        // Pointing left, the runs end at column 6: row 0 fills 6 alone, row 3 fills 3 to 6.
        const std::int32_t from = pointsLeft ? lastColumn - length + 1 : firstColumn;
        for (std::int32_t x = from; x < from + length; ++x) glyph.row(row)[x] = vcl::clBlack;
    }
    return glyph;
}

} // namespace settings
