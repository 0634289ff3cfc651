#include "saver/saver_form.h"

#include "core/settings.h"
#include "vcl/sysutils.h"

// Once a second: the frames drawn since the last tick, in the label of the windowed layout or
// into the backdrop of the full-screen one, which the next frame's copy carries on screen.
void TForm1::Timer1Timer(vcl::TControl*) {
    if (settings::full == 1) {
        vcl::TCanvas& backdrop = Image1->Canvas();
        backdrop.Font.Color = vcl::clWhite;
        if (settings::fps == 1) {
            // The black brush wipes the last number, so no digit of a longer one remains.
            backdrop.FillRect(lastFpsCell_);
            const std::string text = vcl::IntToStr(FrameCount);
            const port::Size size = backdrop.TextExtent(text);
            lastFpsCell_ = {20, 20, 20 + size.width, 20 + size.height};
            backdrop.TextOut(20, 20, text);
        }
    } else if (settings::fps == 1) {
        Label1->SetCaption(vcl::IntToStr(FrameCount));
    }
    FrameCount = 0;
}
