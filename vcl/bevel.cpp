#include "vcl/bevel.h"

#include "vcl/edges.h"

namespace vcl {

TBevel::TBevel(TForm* form, TControl* parent) : TControl(form, parent) {}

void TBevel::Paint(TCanvas& canvas) {
    const bool lowered = Style == TBevelStyle::bsLowered;
    const TColor topLeft = lowered ? clBtnShadow : clBtnHighlight;
    const TColor bottomRight = lowered ? clBtnHighlight : clBtnShadow;
    // The left line runs the full height; the bottom line starts one pixel in.
    VerticalLine(canvas, 0, 0, Height, topLeft);
    HorizontalLine(canvas, 1, Width - 1, 0, topLeft);
    VerticalLine(canvas, Width - 1, 0, Height, bottomRight);
    HorizontalLine(canvas, 1, Width - 1, Height - 1, bottomRight);
}

} // namespace vcl
