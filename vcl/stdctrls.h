#pragma once
#include "vcl/controls.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"

#include <cstdint>
#include <string>

namespace vcl {

// A push button. It clicks once per press: the left button released over it after a press on
// it, Space released after it went down while focused, Enter while focused, or its
// accelerator (the letter after '&' in the caption) as a dialog key.
class TButton : public TControl {
public:
    TButton(TForm* form, TControl* parent = nullptr);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TNotifyEvent OnClick;
    void Click();

    bool CanFocus() const override { return Enabled(); }
    char Accelerator() const override;
    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton button, std::int32_t x, std::int32_t y) override;
    void MouseMove(std::int32_t x, std::int32_t y) override;
    void MouseUp(TMouseButton button, std::int32_t x, std::int32_t y) override;
    bool KeyDown(std::uint32_t key, std::uint32_t modifiers) override;
    bool KeyUp(std::uint32_t key, std::uint32_t modifiers) override;
    void Activate() override { Click(); }
    void FocusChanged() override;

protected:
    bool Pressed() const { return (mouseHeld_ && mouseOver_) || spaceHeld_; }
    // Draws what the face shows inside the edges; a pressed button shifts it one pixel.
    virtual void PaintFace(TCanvas& canvas, const port::Rect& face);

private:
    bool over(std::int32_t x, std::int32_t y) const;
    std::string caption_;
    bool mouseHeld_ = false;
    bool mouseOver_ = false;
    bool spaceHeld_ = false;
};

// A one-line text field. Only its disabled form is needed: grey text, no focus, no typing.
class TEdit : public TControl {
public:
    TEdit(TForm* form, TControl* parent = nullptr);
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);
    void Paint(TCanvas& canvas) override;

private:
    std::string text_;
};

// A switch: a 13 x 13 box, ticked or not, with its caption to the right in its own font and
// colours. A click or Space (while focused) toggles it.
class TCheckBox : public TControl {
public:
    TCheckBox(TForm* form, TControl* parent = nullptr);

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool Checked() const { return checked_; }
    void SetChecked(bool checked);
    TFont Font;
    TColor Color = clBtnFace;
    TNotifyEvent OnClick; // after each toggle by the user

    bool CanFocus() const override { return Enabled(); }
    char Accelerator() const override;
    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton button, std::int32_t x, std::int32_t y) override;
    void MouseMove(std::int32_t x, std::int32_t y) override;
    void MouseUp(TMouseButton button, std::int32_t x, std::int32_t y) override;
    bool KeyDown(std::uint32_t key, std::uint32_t modifiers) override;
    bool KeyUp(std::uint32_t key, std::uint32_t modifiers) override;
    void Activate() override { Toggle(); }
    void FocusChanged() override;

private:
    void Toggle();
    bool over(std::int32_t x, std::int32_t y) const;
    std::string caption_;
    bool checked_ = false;
    bool mouseHeld_ = false;
    bool mouseOver_ = false;
    bool spaceHeld_ = false;
};

// An etched frame with a caption at its top-left. Controls whose parent it is sit inside it;
// it takes no focus, but its TabOrder places its children among the form's other controls.
class TGroupBox : public TControl {
public:
    TGroupBox(TForm* form, TControl* parent = nullptr);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TFont Font;
    TColor Color = clBtnFace;
    void Paint(TCanvas& canvas) override;

private:
    std::string caption_;
};

} // namespace vcl
