#include "saver/saver_form.h"
#include "core/settings.h"
#include "vcl/exception.h"

namespace {
bool quitting = false;
}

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

void TForm1::WatchInput(port::Message& message, bool& handled) {
    if (message.message == port::msg::KeyDown && !handled) QuitSaver();
    if (message.message == port::msg::LButtonDown || message.message == port::msg::RButtonDown)
        QuitSaver();
    const port::Point cursor = port::Current().cursorPos();
    if (cursor.x != StartCursorPos.x && cursor.y != StartCursorPos.y) QuitSaver();
}

void QuitSaver() {
    if (quitting) return;
    quitting = true;
    FrameImage.reset();
    Form1->Close();
    port::Current().showCursor(true);
}

void ResetSaverState() {
    quitting = false;
    FrameImage.reset();
    FrameCount = 0;
    StartCursorPos = {};
    FrameWay = FrameMaking::Changes;
}
