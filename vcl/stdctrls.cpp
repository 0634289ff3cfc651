/*
 * Turns mouse, keyboard and accelerator input into presses and draws the standard controls.
 * TButtonControl keeps the held state and calls Press when a press completes; TButton answers with
 * a click, TCheckBox by toggling and then calling OnClick. Setters and input handlers only change
 * fields and call Invalidate, leaving Paint to rebuild the look from those fields. TEdit and
 * TGroupBox take no part in presses: they hold a text and paint it.
 */
#include "vcl/stdctrls.h"

#include "vcl/captions.h"
#include "vcl/edges.h"

#include <algorithm>

namespace vcl {

namespace {

constexpr std::int32_t CheckBoxSize = 13;
constexpr std::int32_t CheckBoxCaptionGap = 4;

port::Rect Inset(const port::Rect& rect, std::int32_t by) {
    return {rect.left + by, rect.top + by, rect.right - by, rect.bottom - by};
}

port::Rect Shifted(const port::Rect& rect, std::int32_t by) {
    return {rect.left + by, rect.top + by, rect.right + by, rect.bottom + by};
}

// What the system's focus rectangle, drawn by inverting, shows on a plain background.
TColor FocusColourOn(TColor background) {
    // Flips the low 24 bits: 0xC0C0C0 becomes 0x3F3F3F.
    return background ^ 0xFFFFFFu;
}

// The classic check mark, 7 x 7.
constexpr const char* Tick[] = {
    "......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X....",
};

} // namespace

// ---- TButtonControl ----

void TButtonControl::SetCaption(const std::string& caption) {
    caption_ = caption;
    Invalidate();
}

char TButtonControl::Accelerator() const {
    return AcceleratorOf(caption_);
}

bool TButtonControl::over(std::int32_t x, std::int32_t y) const {
    // The right and bottom limits are exclusive: with Width 75, x 74 is over the control and x 75
    // is not.
    return x >= 0 && y >= 0 && x < Width && y < Height;
}

void TButtonControl::MouseDown(TMouseButton button, std::int32_t, std::int32_t) {
    if (button != TMouseButton::mbLeft) return;
    mouseHeld_ = true;
    mouseOver_ = true;
    Invalidate();
}

void TButtonControl::MouseMove(std::int32_t x, std::int32_t y) {
    // Repaints only when the pointer crosses the edge. mouseHeld_ stays set outside, so moving
    // back in pushes the control in again.
    if (!mouseHeld_ || over(x, y) == mouseOver_) return;
    mouseOver_ = !mouseOver_;
    Invalidate();
}

void TButtonControl::MouseUp(TMouseButton button, std::int32_t x, std::int32_t y) {
    if (button != TMouseButton::mbLeft || !mouseHeld_) return;
    // The hold is cleared before Press, so a handler that throws leaves the control let go. A
    // release outside ends the hold without a press.
    mouseHeld_ = false;
    Invalidate();
    if (over(x, y)) Press();
}

bool TButtonControl::KeyDown(std::uint32_t key, std::uint32_t) {
    if (key != port::vk::Space) return false;
    // Further key-downs while Space is held are still consumed but change nothing, so one hold
    // gives one press.
    if (!spaceHeld_) {
        spaceHeld_ = true;
        Invalidate();
    }
    return true;
}

bool TButtonControl::KeyUp(std::uint32_t key, std::uint32_t) {
    // A release without a hold recorded here, such as one dropped by losing the focus, is left
    // unhandled and presses nothing.
    if (key != port::vk::Space || !spaceHeld_) return false;
    spaceHeld_ = false;
    Invalidate();
    Press();
    return true;
}

void TButtonControl::FocusChanged() {
    // Losing the focus drops a held Space, so its later release does not press; a mouse hold is
    // left as it is.
    if (!Focused()) spaceHeld_ = false;
    Invalidate();
}

// ---- TButton ----

TButton::TButton(TForm* form, TControl* parent) : TButtonControl(form, parent) {}

void TButton::Click() {
    if (OnClick) OnClick(this);
}

bool TButton::KeyDown(std::uint32_t key, std::uint32_t modifiers) {
    // Enter clicks at key-down and keeps no held state, unlike Space, which the base class
    // completes on release.
    if (key == port::vk::Return) {
        Click();
        return true;
    }
    return TButtonControl::KeyDown(key, modifiers);
}

void TButton::Paint(TCanvas& canvas) {
    port::Rect outline{0, 0, Width, Height};
    const bool focused = Focused();
    // The focused button wears the dark frame of the button Enter presses.
    if (focused) {
        FrameEdge(canvas, outline, clBtnDkShadow, clBtnDkShadow);
        outline = Inset(outline, 1);
    }
    port::Rect face;
    if (Pressed()) {
        FrameEdge(canvas, outline, clBtnShadow, clBtnShadow);
        face = Inset(outline, 1);
    } else {
        face = RaisedEdge(canvas, outline);
    }
    canvas.Brush.Color = clBtnFace;
    canvas.FillRect(face);
    PaintFace(canvas, Pressed() ? Shifted(face, 1) : face);
    // Measured from the whole control, not from face, so the rectangle stays put when a press
    // shifts the caption.
    if (focused) DottedFocusRect(canvas, Inset({0, 0, Width, Height}, 4), FocusColourOn(clBtnFace));
}

void TButton::PaintFace(TCanvas& canvas, const port::Rect& face) {
    if (!Enabled()) canvas.Font.Color = clGray;
    const port::Size size = CaptionExtent(canvas, Caption());
    DrawCaption(canvas, face.left + (face.width() - size.width) / 2,
                face.top + (face.height() - size.height) / 2, Caption());
}

// ---- TEdit ----

TEdit::TEdit(TForm* form, TControl* parent) : TControl(form, parent) {}

void TEdit::SetText(const std::string& text) {
    text_ = text;
    Invalidate();
}

void TEdit::Paint(TCanvas& canvas) {
    canvas.Brush.Color = clWhite;
    canvas.FillRect({0, 0, Width, Height});
    if (!Enabled()) canvas.Font.Color = clGray;
    const port::Size size = canvas.TextExtent(text_);
    canvas.TextOutTransparent(4, (Height - size.height) / 2, text_);
    // The edge last, so that a long text ends under it.
    SunkenEdge(canvas, {0, 0, Width, Height});
}

// ---- TCheckBox ----

TCheckBox::TCheckBox(TForm* form, TControl* parent) : TButtonControl(form, parent) {}

// Does not call OnClick, so code can set the box without setting off the handler; Press calls it
// after the change.
void TCheckBox::SetChecked(bool checked) {
    if (checked == checked_) return;
    checked_ = checked;
    Invalidate();
}

void TCheckBox::Press() {
    SetChecked(!checked_);
    if (OnClick) OnClick(this);
}

void TCheckBox::Paint(TCanvas& canvas) {
    canvas.Brush.Color = Color;
    canvas.FillRect({0, 0, Width, Height});

    // Centres the box vertically: with Height 17, boxTop is 2 and the box spans rows 2 to 15.
    const std::int32_t boxTop = (Height - CheckBoxSize) / 2;
    const port::Rect inside = SunkenEdge(canvas, {0, boxTop, CheckBoxSize, boxTop + CheckBoxSize});
    // A box being pressed shows the face colour until it is let go.
    canvas.Brush.Color = Pressed() || !Enabled() ? clBtnFace : clWhite;
    canvas.FillRect(inside);
    if (checked_) {
        const TColor ink = Enabled() ? clBlack : clGray;
        for (std::int32_t row = 0; row < 7; ++row)
            for (std::int32_t column = 0; column < 7; ++column)
                if (Tick[row][column] == 'X')
                    canvas.SetPixel(inside.left + 1 + column, inside.top + 1 + row, ink);
    }

    canvas.Font = Font;
    if (!Enabled()) canvas.Font.Color = clGray;
    const port::Size size = CaptionExtent(canvas, Caption());
    const std::int32_t textLeft = CheckBoxSize + CheckBoxCaptionGap;
    const std::int32_t textTop = (Height - size.height) / 2;
    DrawCaption(canvas, textLeft, textTop, Caption());
    if (Focused()) {
        // One pixel larger than the caption on each side, then limited to the control: a caption
        // as tall as the control has textTop 0, and max keeps the top at 0 instead of -1.
        const port::Rect around{textLeft - 1, std::max(textTop - 1, 0),
                                std::min(textLeft + size.width + 1, Width),
                                std::min(textTop + size.height + 1, Height)};
        DottedFocusRect(canvas, around, FocusColourOn(Color));
    }
}

// ---- TGroupBox ----

TGroupBox::TGroupBox(TForm* form, TControl* parent) : TControl(form, parent) {}

void TGroupBox::SetCaption(const std::string& caption) {
    caption_ = caption;
    Invalidate();
}

void TGroupBox::Paint(TCanvas& canvas) {
    canvas.Brush.Color = Color;
    canvas.FillRect({0, 0, Width, Height});
    canvas.Font = Font;
    // An extent 13 high puts the frame's top at 6, so the caption, drawn from row 0, straddles the
    // line.
    const port::Size size = canvas.TextExtent(caption_);
    // The etched line runs through the middle of the caption.
    const port::Rect frame{0, size.height / 2, Width, Height};
    FrameEdge(canvas, {frame.left, frame.top, frame.right - 1, frame.bottom - 1}, clBtnShadow,
              clBtnShadow);
    // The same frame moved one pixel right and down. It is drawn second, so the highlight wins
    // where the two cross, and the pair reads as a groove.
    FrameEdge(canvas, {frame.left + 1, frame.top + 1, frame.right, frame.bottom}, clBtnHighlight,
              clBtnHighlight);
    if (caption_.empty()) return;
    canvas.Brush.Color = Color;
    canvas.TextOut(8, 0, caption_);
}

} // namespace vcl
