#pragma once
#include "port/image.h"
#include "vcl/stdctrls.h"

namespace vcl {

// A push button that shows a glyph instead of a caption. The glyph's bottom-left pixel names
// its transparent colour, through which the button face shows.
class TBitBtn : public TButton {
public:
    explicit TBitBtn(TForm* form, TControl* parent = nullptr);
    void SetGlyph(const port::Image& glyph);

protected:
    void PaintFace(TCanvas& canvas, const port::Rect& face) override;

private:
    port::Image glyph_;
};

} // namespace vcl
