#pragma once
#include "port/image.h"
#include "vcl/controls.h"
#include "vcl/forms.h"

#include <cstdint>

namespace vcl {

// An up and a down arrow button stacked in one control, each half its height. Holding the
// left button on an arrow repeats: the first step 400 ms after the press, then one every
// 100 ms while the pointer stays over that arrow, and one more when it is released over it;
// a click shorter than that steps once, at the release. It takes no keyboard focus.
class TSpinButton : public TControl {
public:
    explicit TSpinButton(TForm* form, TControl* parent = nullptr);
    ~TSpinButton() override;

    static constexpr std::uint32_t InitialRepeatMs = 400;
    static constexpr std::uint32_t RepeatMs = 100;

    // 9 x 6 black triangles on light grey; the bottom-left pixel names the transparent colour.
    port::Image UpGlyph;
    port::Image DownGlyph;
    TNotifyEvent OnUpClick;
    TNotifyEvent OnDownClick;

    void Paint(TCanvas& canvas) override;
    void MouseDown(TMouseButton button, std::int32_t x, std::int32_t y) override;
    void MouseMove(std::int32_t x, std::int32_t y) override;
    void MouseUp(TMouseButton button, std::int32_t x, std::int32_t y) override;

private:
    enum class Arrow { None, Up, Down };
    Arrow arrowAt(std::int32_t x, std::int32_t y) const;
    port::Rect arrowRect(Arrow arrow) const;
    void repeatTick();
    void step(Arrow arrow);
    void endPress();
    void setOver(bool over);

    Arrow held_ = Arrow::None;
    bool over_ = false;
    std::uint32_t timer_ = 0;
    bool repeating_ = false; // past the initial pause
};

// The default glyphs: a triangle 4 rows high (1, 3, 5 and 7 pixels) pointing up or down.
port::Image SpinArrowGlyph(bool up);

} // namespace vcl
