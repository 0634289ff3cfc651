/*
 * Implements a picture, a text label and a timer that live on a form. The picture's bitmap is made
 * on first use, and drawing on its canvas is turned into repaints of the form and a change event.
 * The label measures its own text to size itself, and the timer holds an id from the form while it
 * runs.
 */
#include "vcl/extctrls.h"

namespace vcl {

TImage::TImage(TForm* form, TControl* parent) : TControl(form, parent) {}

TBitmap& TImage::Picture() {
    // The bitmap takes the control's size at the first call; a later SetBounds does not resize it.
    if (!picture_) {
        picture_ = std::make_unique<TBitmap>();
        picture_->SetWidth(Width);
        picture_->SetHeight(Height);
        // Drawing on the picture repaints only what changed.
        picture_->Canvas().OnChange = [this](const port::Rect& rect) {
            // The changed rectangle is in picture coordinates, so it is moved to the form's and
            // clipped to the control. With a 20-pixel-wide control at 10, a change from 0 to 30
            // repaints 10 to 30. OnPictureChange gets the unclipped rectangle, even while the
            // control is hidden.
            const port::Rect b = BoundsOnForm();
            const port::Rect onForm{b.left + rect.left, b.top + rect.top, b.left + rect.right,
                                    b.top + rect.bottom};
            if (ShowingOnForm()) Form()->Invalidate(port::Intersect(onForm, b));
            if (OnPictureChange) OnPictureChange(rect);
        };
    }
    return *picture_;
}

TCanvas& TImage::Canvas() {
    return Picture().Canvas();
}

void TImage::SetPicture(const port::Image& image) {
    TBitmap& picture = Picture();
    picture.Image() = image;
    // The canvas is set onto the new image before the repaint and the event, whose handler may
    // draw on it.
    picture.Canvas().Reset(&picture.Image());
    Invalidate();
    if (OnPictureChange) OnPictureChange(picture.Image().bounds());
}

void TImage::Paint(TCanvas& canvas) {
    if (picture_) canvas.Draw(0, 0, picture_->Image());
}

TLabel::TLabel(TForm* form, TControl* parent) : TControl(form, parent) {}

void TLabel::SetCaption(const std::string& caption) {
    caption_ = caption;
    if (AutoSize) AdjustSize();
    Invalidate();
}

void TLabel::AdjustSize() {
    // A canvas of its own lets the label be measured outside painting.
    TCanvas measure;
    measure.Font = Font;
    const port::Size size = measure.TextExtent(caption_);
    // The old rectangle is repainted too, so nothing of a longer caption remains.
    SetBounds(Left, Top, size.width, size.height);
}

void TLabel::Paint(TCanvas& canvas) {
    canvas.Font = Font;
    if (!Transparent) {
        canvas.Brush.Color = Color;
        canvas.FillRect({0, 0, Width, Height});
    }
    canvas.TextOutTransparent(0, 0, caption_);
}

TTimer::TTimer(TForm* form) : TComponent(form), form_(form) {
    // A new timer runs at once, with the default interval.
    SetEnabled(true);
}

TTimer::~TTimer() {
    // The form's callback captures this object, so it must be stopped before the object goes.
    SetEnabled(false);
}

void TTimer::SetEnabled(bool enabled) {
    // Keeps a second start from overwriting id_ and losing the running timer, and makes stopping
    // twice harmless.
    if (enabled == Enabled()) return;
    if (!enabled) {
        form_->StopTimer(id_);
        id_ = 0;
        return;
    }
    id_ = form_->StartTimer(
        [this] {
            if (OnTimer) OnTimer(nullptr);
        },
        interval_);
}

void TTimer::SetInterval(std::uint32_t interval) {
    interval_ = interval;
    // The interval is handed over only at the start, so a running timer is stopped and started
    // again to take the new one.
    if (Enabled()) {
        SetEnabled(false);
        SetEnabled(true);
    }
}

} // namespace vcl
