#pragma once
#include "vcl/controls.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"

#include <cstdint>
#include <string>

namespace vcl {

// What push buttons and check boxes share: a caption whose letter after '&' is its
// accelerator, and a press: the left button released over the control after a press on it,
// Space released after it went down while focused, or the accelerator as a dialog key.
class TButtonControl : public TControl {
public:
    using TControl::TControl;

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

    bool CanFocus() const override { return Enabled(); }
    char Accelerator() const override;
    void MouseDown(TMouseButton button, std::int32_t x, std::int32_t y) override;
    void MouseMove(std::int32_t x, std::int32_t y) override;
    void MouseUp(TMouseButton button, std::int32_t x, std::int32_t y) override;
    bool KeyDown(std::uint32_t key, std::uint32_t modifiers) override;
    bool KeyUp(std::uint32_t key, std::uint32_t modifiers) override;
    void Activate() override { Press(); }
    void FocusChanged() override;

protected:
    // A press is complete.
    virtual void Press() = 0;
    // Shown pushed in: held by the mouse over it, or by Space.
    bool Pressed() const { return (mouseHeld_ && mouseOver_) || spaceHeld_; }

private:
    bool over(std::int32_t x, std::int32_t y) const;
    std::string caption_;
    bool mouseHeld_ = false;
    bool mouseOver_ = false;
    bool spaceHeld_ = false;
};

// A push button: it clicks once per press, and on Enter while focused.
class TButton : public TButtonControl {
public:
    explicit TButton(TForm* form, TControl* parent = nullptr);

    TNotifyEvent OnClick;
    void Click();

    void Paint(TCanvas& canvas) override;
    bool KeyDown(std::uint32_t key, std::uint32_t modifiers) override;

protected:
    void Press() override { Click(); }
    // Draws what the face shows inside the edges; a pressed button shifts it one pixel.
    virtual void PaintFace(TCanvas& canvas, const port::Rect& face);
};

// A one-line text field. Only its disabled form is needed: grey text, no focus, no typing.
class TEdit : public TControl {
public:
    explicit TEdit(TForm* form, TControl* parent = nullptr);
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);
    void Paint(TCanvas& canvas) override;

private:
    std::string text_;
};

// A switch: a 13 x 13 box, ticked or not, with its caption to the right in its own font and
// colours. A press toggles it.
class TCheckBox : public TButtonControl {
public:
    explicit TCheckBox(TForm* form, TControl* parent = nullptr);

    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    TFont Font;
    TColor Color = clBtnFace;
    TNotifyEvent OnClick; // after each toggle by the user

    void Paint(TCanvas& canvas) override;

protected:
    void Press() override;

private:
    bool checked_ = false;
};

// An etched frame with a caption at its top-left. Controls whose parent it is sit inside it;
// it takes no focus, but its TabOrder places its children among the form's other controls.
class TGroupBox : public TControl {
public:
    explicit TGroupBox(TForm* form, TControl* parent = nullptr);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TFont Font;
    TColor Color = clBtnFace;
    void Paint(TCanvas& canvas) override;

private:
    std::string caption_;
};

} // namespace vcl
