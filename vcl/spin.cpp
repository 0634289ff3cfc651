/*
 * Runs a press as a small state machine: MouseDown picks the arrow and starts a timer, MouseMove
 * tracks whether the pointer is still on it, and MouseUp or a throwing handler ends the press
 * through endPress. Painting and hit testing share arrowRect, so the halves drawn are the halves
 * that respond. Steps come from repeatTick and MouseUp, both through step, which calls the owner's
 * handler if one is set.
 */
#include "vcl/spin.h"

#include "vcl/edges.h"

namespace vcl {

port::Image SpinArrowGlyph(bool up) {
    constexpr std::int32_t width = 9, height = 6, rows = 4, centre = 4;
    port::Image glyph(width, height, clSilver);
    for (std::int32_t row = 0; row < rows; ++row) {
        // Pointing up, row 2 has halfWidth 2 and fills x 2 to 6; pointing down, the same row has 3
        // - 2 = 1 and fills x 3 to 5.
        const std::int32_t halfWidth = up ? row : rows - 1 - row;
        for (std::int32_t x = centre - halfWidth; x <= centre + halfWidth; ++x)
            glyph.row(1 + row)[x] = clBlack;
    }
    return glyph;
}

TSpinButton::TSpinButton(TForm* form, TControl* parent)
    : TControl(form, parent), UpGlyph(SpinArrowGlyph(true)), DownGlyph(SpinArrowGlyph(false)) {}

TSpinButton::~TSpinButton() {
    // The timer's callback captures this, so it must not outlive the control.
    if (timer_) Form()->StopTimer(timer_);
}

port::Rect TSpinButton::arrowRect(Arrow arrow) const {
    // An odd Height gives the lower arrow the extra row: 15 splits into 0 to 7 and 7 to 15.
    const std::int32_t middle = Height / 2;
    if (arrow == Arrow::Up) return {0, 0, Width, middle};
    if (arrow == Arrow::Down) return {0, middle, Width, Height};
    return {};
}

TSpinButton::Arrow TSpinButton::arrowAt(std::int32_t x, std::int32_t y) const {
    if (arrowRect(Arrow::Up).contains({x, y})) return Arrow::Up;
    if (arrowRect(Arrow::Down).contains({x, y})) return Arrow::Down;
    return Arrow::None;
}

void TSpinButton::Paint(TCanvas& canvas) {
    for (const Arrow arrow : {Arrow::Up, Arrow::Down}) {
        const port::Rect rect = arrowRect(arrow);
        const bool pressed = held_ == arrow && over_;
        const port::Rect face = pressed ? SunkenEdge(canvas, rect) : RaisedEdge(canvas, rect);
        canvas.Brush.Color = clBtnFace;
        canvas.FillRect(face);
        const port::Image& glyph = arrow == Arrow::Up ? UpGlyph : DownGlyph;
        const std::int32_t shift = pressed ? 1 : 0;
        DrawTransparentGlyph(canvas, rect.left + (rect.width() - glyph.width) / 2 + shift,
                             rect.top + (rect.height() - glyph.height) / 2 + shift, glyph);
    }
}

void TSpinButton::setOver(bool over) {
    if (over == over_) return;
    over_ = over;
    Invalidate();
}

void TSpinButton::MouseDown(TMouseButton button, std::int32_t x, std::int32_t y) {
    if (button != TMouseButton::mbLeft || held_ != Arrow::None) return;
    held_ = arrowAt(x, y);
    if (held_ == Arrow::None) return;
    // Cleared first so that setOver sees a change and is sure to invalidate.
    over_ = false;
    setOver(true);
    repeating_ = false;
    timer_ = Form()->StartTimer([this] { repeatTick(); }, InitialRepeatMs);
}

void TSpinButton::MouseMove(std::int32_t x, std::int32_t y) {
    if (held_ != Arrow::None) setOver(arrowAt(x, y) == held_);
}

void TSpinButton::MouseUp(TMouseButton button, std::int32_t x, std::int32_t y) {
    if (button != TMouseButton::mbLeft || held_ == Arrow::None) return;
    const Arrow arrow = held_;
    const bool releasedOver = arrowAt(x, y) == arrow;
    // The press ends before the step, so the handler runs with the timer stopped and held_
    // cleared, even if it throws; that is why arrow and releasedOver are taken beforehand.
    endPress();
    if (releasedOver) step(arrow);
}

// The timer keeps ticking while the pointer is off the arrow, so that coming back resumes
// on the beat.
void TSpinButton::repeatTick() {
    if (held_ == Arrow::None) return;
    if (!repeating_) {
        repeating_ = true;
        Form()->StopTimer(timer_);
        timer_ = Form()->StartTimer([this] { repeatTick(); }, RepeatMs);
    }
    if (!over_) return;
    try {
        step(held_);
    } catch (...) {
        // On a real desktop the error box takes the mouse from the arrow: the press is over.
        endPress();
        throw;
    }
}

void TSpinButton::step(Arrow arrow) {
    const TNotifyEvent& handler = arrow == Arrow::Up ? OnUpClick : OnDownClick;
    if (handler) handler(this);
}

void TSpinButton::endPress() {
    if (timer_) Form()->StopTimer(timer_);
    // Zero means no timer, which keeps the destructor from stopping this one again.
    timer_ = 0;
    repeating_ = false;
    held_ = Arrow::None;
    setOver(false);
}

} // namespace vcl
