#pragma once
#include "vcl/controls.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vcl {

// Shows a picture unscaled at its top-left corner. The picture comes into being, with the
// control's size, the first time something draws on it, and every drawing repaints its area.
class TImage : public TControl {
public:
    explicit TImage(TForm* form, TControl* parent = nullptr);
    TCanvas& Canvas();
    bool HasPicture() const { return picture_ != nullptr; }
    TBitmap& Picture();
    void SetPicture(const port::Image& image);
    void Paint(TCanvas& canvas) override;
    // After each drawing on the picture, with the changed rectangle in picture coordinates: for
    // whoever keeps a copy made from it.
    std::function<void(const port::Rect&)> OnPictureChange;

private:
    std::unique_ptr<TBitmap> picture_;
};

// Text on the form; it sizes itself to its caption.
class TLabel : public TControl {
public:
    explicit TLabel(TForm* form, TControl* parent = nullptr);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TFont Font;
    TColor Color = clBtnFace;
    bool Transparent = false;
    bool AutoSize = true;
    void AdjustSize();
    void Paint(TCanvas& canvas) override;

private:
    std::string caption_;
};

// Ticks through the owner form's window about every Interval milliseconds.
class TTimer : public TComponent {
public:
    // Throws "Not enough timers available" when the system has no timer to give.
    explicit TTimer(TForm* form);
    ~TTimer() override;
    std::uint32_t Interval() const { return interval_; }
    void SetInterval(std::uint32_t interval);
    bool Enabled() const { return id_ != 0; }
    void SetEnabled(bool enabled);
    TNotifyEvent OnTimer;

private:
    TForm* form_;
    std::uint32_t interval_ = 1000;
    std::uint32_t id_ = 0;
};

} // namespace vcl
