/*
 * Keeps a button's glyph and draws it centred on the face, leaving out its transparent colour.
 */
#include "vcl/buttons.h"

#include "vcl/edges.h"

namespace vcl {

TBitBtn::TBitBtn(TForm* form, TControl* parent) : TButton(form, parent) {}

void TBitBtn::SetGlyph(const port::Image& glyph) {
    glyph_ = glyph;
    Invalidate();
}

void TBitBtn::PaintFace(TCanvas& canvas, const port::Rect& face) {
    // An odd spare pixel falls to the right or bottom: a 16-pixel glyph on a 25-pixel face starts
    // 4 in.
    DrawTransparentGlyph(canvas, face.left + (face.width() - glyph_.width) / 2,
                         face.top + (face.height() - glyph_.height) / 2, glyph_);
}

} // namespace vcl
