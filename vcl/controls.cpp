/*
 * Keeps a control's place, visibility and enabled state and tells its form what to repaint.
 * Controls register with the form when built and unregister when destroyed; the form also holds
 * the focus, so focus calls are passed on to it.
 */
#include "vcl/controls.h"

#include "vcl/forms.h"

namespace vcl {

TControl::TControl(TForm* form, TControl* parent) : TComponent(form), form_(form), parent_(parent) {
    form_->RegisterControl(this);
}

TControl::~TControl() {
    if (form_) form_->UnregisterControl(this);
}

void TControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height) {
    // Taken before the fields change, or the old place would be lost and not repainted.
    const port::Rect before = BoundsOnForm();
    Left = left;
    Top = top;
    Width = width;
    Height = height;
    if (ShowingOnForm()) form_->Invalidate(port::Union(before, BoundsOnForm()));
}

void TControl::SetVisible(bool visible) {
    if (visible_ == visible) return;
    visible_ = visible;
    // Goes straight to the form, because the control's own Invalidate does nothing once it is
    // hidden.
    form_->Invalidate(BoundsOnForm());
}

void TControl::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // A disabled control must not keep the focus. The flag is already cleared here, so code run by
    // the focus change sees the control as disabled.
    if (!enabled_ && Focused()) form_->SetActiveControl(nullptr);
    Invalidate();
}

port::Rect TControl::BoundsOnForm() const {
    port::Point origin{Left, Top};
    // Adds up the offsets of all parents: a control at (5, 3) in a group box at (10, 20) starts at
    // (15, 23).
    for (const TControl* p = parent_; p; p = p->parent_) {
        origin.x += p->Left;
        origin.y += p->Top;
    }
    return {origin.x, origin.y, origin.x + Width, origin.y + Height};
}

bool TControl::ShowingOnForm() const {
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_) return false;
    return true;
}

void TControl::Invalidate() {
    if (ShowingOnForm()) form_->Invalidate(BoundsOnForm());
}

bool TControl::Focused() const {
    return form_->ActiveControl() == this;
}

void TControl::SetFocus() {
    form_->SetActiveControl(this);
}

} // namespace vcl
