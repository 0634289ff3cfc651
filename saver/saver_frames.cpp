/*
 * Makes the saver's frames: a backdrop picture held in a control is copied into the frame bitmap,
 * the caller plots the stars over it, and the result goes to the window. CopyBackdrop decides
 * between whole copies and tracked changes and leaves the choice in whole_, which Plotter and
 * Present follow, so a frame has to take the three in that order. MakeControls comes before
 * everything else, since drawing, presenting and counting go through the pointers it stores.
 */
#include "saver/saver_frames.h"

#include "core/random.h"
#include "core/settings.h"
#include "starfield/starfield.h"
#include "vcl/sysutils.h"

#include <utility>

FrameMaking FrameWay = FrameMaking::Changes;

namespace {
constexpr std::int32_t BackdropDots = 500;
}

vcl::TFormDescription SaverWindowDescription(std::string caption) {
    vcl::TFormDescription d;
    d.Caption = std::move(caption);
    d.BorderStyle = vcl::TFormBorderStyle::bsNone;
    d.WindowState = vcl::TWindowState::wsMaximized;
    d.Color = vcl::clBlack;
    return d;
}

// The size is set before the fill, because copyDest spans the new frame. Windowed on a 1024 x 768
// screen, the frame is 664 x 578 and the projection's centre (332, 304).
void PrepareFrame(vcl::TBitmap& frame, const FrameGeometry& g) {
    frame.SetWidth(g.frame.width);
    frame.SetHeight(g.frame.height);
    starfield::ViewDistance = g.viewDistance;
    frame.Canvas().Brush.Color = vcl::clBlack;
    frame.Canvas().FillRect(g.copyDest);
    starfield::CentreY = g.centreY;
    starfield::CentreX = g.centreX;
}

void SaverFrames::MakeControls(vcl::TForm& form, vcl::TImage*& image, vcl::TLabel*& label) {
    form_ = &form;
    image_ = image = new vcl::TImage(&form);
    image->SetBounds(0, 0, BackdropSize.width, BackdropSize.height);

    label_ = label = new vcl::TLabel(&form);
    label->Font = {"System", 13, true, vcl::clWhite};
    label->Color = vcl::clBlack;
    label->SetBounds(8, 8, 80, 16);
    label->SetCaption("FPS Counter");

    // Both callbacks hold this object's address, so it must neither move nor go away while the
    // form can still call them.
    image->OnPictureChange = [this](const port::Rect& area) { damage_.BackdropChanged(area); };
    form.OnPainted = [this](const port::Rect& area) { damage_.WindowRepainted(area); };
}

void SaverFrames::DrawBackdrop() {
    vcl::TCanvas& backdrop = image_->Canvas();
    backdrop.Brush.Color = vcl::clBlack;
    backdrop.FillRect({0, 0, BackdropSize.width, BackdropSize.height});
    backdrop.Pen.Color = vcl::clGray;
    if (settings::back == 1) {
        for (std::int32_t i = 0; i < BackdropDots; ++i) {
            // Two draws a dot, x before y: another order, or another draw in between, would change
            // the pattern.
            const auto x = static_cast<std::int32_t>(1 + core::Random(BackdropSize.width));
            const auto y = static_cast<std::int32_t>(1 + core::Random(BackdropSize.height));
            backdrop.Rectangle(x, y, x + 2, y + 2);
        }
    }
}

void SaverFrames::CopyBackdrop(vcl::TBitmap& frame, const FrameGeometry& g) {
    // A source with no area (a windowed screen narrower than 540 or lower than 290 pixels) gives
    // a frame of a few pixels, whose whole copy costs nothing worth keeping track of.
    whole_ = FrameWay == FrameMaking::WholeCopies || g.copySource.empty();
    if (whole_) {
        frame.Canvas().CopyRect(g.copyDest, image_->Canvas(), g.copySource);
        // Plotter records no dots in this case, so the damage record falls behind. Marking
        // everything makes a later tracked frame restore the whole backdrop instead of trusting
        // it.
        damage_.MarkAll();
    } else {
        damage_.CopyBackdrop(frame, image_->Picture(), g);
    }
}

void SaverFrames::Present(const vcl::TBitmap& frame, const FrameGeometry& g) {
    vcl::TCanvas& window = form_->Canvas();
    // Changed also turns this frame's dots into those the next one restores, so a tracked frame
    // has to be presented exactly once.
    if (whole_)
        window.Draw(g.onWindow.x, g.onWindow.y, frame.Image());
    else
        window.DrawRects(g.onWindow.x, g.onWindow.y, frame.Image(), damage_.Changed());
}

void SaverFrames::ShowCount(bool fullLayout, std::int32_t count) {
    if (fullLayout) {
        vcl::TCanvas& backdrop = image_->Canvas();
        backdrop.Font.Color = vcl::clWhite;
        if (settings::fps == 1) {
            // The black brush wipes the last number, so no digit of a longer one remains.
            backdrop.FillRect(lastCountCell_);
            const std::string text = vcl::IntToStr(count);
            const port::Size size = backdrop.TextExtent(text);
            // Kept for the next wipe: a text measuring 24 x 16 gives the cell (20, 20) to (44,
            // 36).
            lastCountCell_ = {20, 20, 20 + size.width, 20 + size.height};
            backdrop.TextOut(20, 20, text);
        }
    } else if (settings::fps == 1) {
        label_->SetCaption(vcl::IntToStr(count));
    }
}

// Clears both places, so the caller need not say which layout showed the number.
void SaverFrames::ClearCount() {
    image_->Canvas().FillRect(lastCountCell_);
    lastCountCell_ = {};
    label_->SetCaption("");
}
