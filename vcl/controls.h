#pragma once
#include "port/geometry.h"
#include "vcl/component.h"
#include "vcl/graphics.h"

#include <cstdint>
#include <functional>
#include <string>

namespace vcl {

class TForm;
class TControl;

using TNotifyEvent = std::function<void(TControl* sender)>;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// A control drawn by the library into its form's image. Positions are relative to the parent
// (the form's client area, or a group box).
class TControl : public TComponent {
public:
    // owner frees the control; parent is the control it sits in (nullptr: the form itself).
    TControl(TForm* form, TControl* parent);
    ~TControl() override;

    // Plain fields, read at the next paint; SetBounds also repaints the old and new place.
    std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    TForm* Form() const { return form_; }
    TControl* Parent() const { return parent_; }
    // The control's rectangle in its form's client area.
    port::Rect BoundsOnForm() const;
    bool ShowingOnForm() const; // it and all its parents are visible
    void Invalidate();

    // Keyboard focus: the form moves it with Tab in TabOrder among controls that can take it.
    virtual bool CanFocus() const { return false; }
    std::int32_t TabOrder = 0;
    bool Focused() const;
    void SetFocus();

    // Accelerator character (upper case) from a "&X" caption, or 0.
    virtual char Accelerator() const { return 0; }

    virtual void Paint(TCanvas& canvas) = 0;
    // Mouse coordinates are local to the control.
    virtual void MouseDown(TMouseButton, std::int32_t, std::int32_t) {}
    virtual void MouseMove(std::int32_t, std::int32_t) {}
    virtual void MouseUp(TMouseButton, std::int32_t, std::int32_t) {}
    // Returns true when the key was used.
    virtual bool KeyDown(std::uint32_t, std::uint32_t) { return false; }
    virtual bool KeyUp(std::uint32_t, std::uint32_t) { return false; }
    // The accelerator was pressed or the control is activated by the keyboard.
    virtual void Activate() {}
    virtual void FocusChanged() { Invalidate(); }

private:
    TForm* form_;
    TControl* parent_;
    bool visible_ = true;
    bool enabled_ = true;
};

} // namespace vcl
