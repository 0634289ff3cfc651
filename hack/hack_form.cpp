#include "hack/hack_form.h"

#include "core/random.h"
#include "core/settings.h"
#include "saver/frame_geometry.h"
#include "starfield/starfield.h"
#include "vcl/application.h"
#include "vcl/exception.h"
#include "vcl/sysutils.h"

namespace hack {

THackForm* HackForm = nullptr;

namespace {

vcl::TFormDescription HackWindowDescription() {
    vcl::TFormDescription d;
    d.Caption = "Velorin";
    d.BorderStyle = vcl::TFormBorderStyle::bsNone;
    d.WindowState = vcl::TWindowState::wsMaximized;
    d.Color = vcl::clBlack;
    return d;
}

constexpr std::int32_t BackdropDots = 500;

} // namespace

// The saver window's controls, as its form description has them.
THackForm::THackForm(vcl::TComponent* owner) : vcl::TForm(owner, HackWindowDescription()) {
    Image1 = new vcl::TImage(this);
    Image1->SetBounds(0, 0, 1024, 768);

    Label1 = new vcl::TLabel(this);
    Label1->Font = {"System", 13, true, vcl::clWhite};
    Label1->Color = vcl::clBlack;
    Label1->SetBounds(8, 8, 80, 16);
    Label1->SetCaption("");

    Timer1 = new vcl::TTimer(this);
    Timer1->OnTimer = [this](vcl::TControl* sender) { Timer1Timer(sender); };

    OnCreate = [this](vcl::TControl* sender) { FormCreate(sender); };
    OnActivate = [this](vcl::TControl* sender) { FormActivate(sender); };
}

void THackForm::FormCreate(vcl::TControl*) {
    frame_ = std::make_unique<vcl::TBitmap>();
    vcl::TCanvas& backdrop = Image1->Canvas();
    backdrop.Brush.Color = vcl::clBlack;
    backdrop.FillRect({0, 0, 1024, 768});
    backdrop.Pen.Color = vcl::clGray;
    if (settings::back == 1) {
        // Drawn before the stars seed the generator, so the pattern is the saver's.
        for (std::int32_t i = 0; i < BackdropDots; ++i) {
            const auto x = static_cast<std::int32_t>(1 + core::Random(1024));
            const auto y = static_cast<std::int32_t>(1 + core::Random(768));
            backdrop.Rectangle(x, y, x + 2, y + 2);
        }
    }
    layOut(port::Current().clientSize(Handle()));
    vcl::Application->OnIdle = [this](bool& done) { RenderFrame(done); };
}

void THackForm::FormActivate(vcl::TControl*) {
    starfield::InitStars(port::Current().utcTimeOfDay());
    starfield::ResetAngles();
}

void THackForm::layOut(port::Size window) {
    window_ = window;
    const bool wasFull = fullLayout_;
    fullLayout_ = settings::full == 1 || window.width < SmallestWindowedLayout.width ||
                  window.height < SmallestWindowedLayout.height;
    if (wasFull != fullLayout_) {
        // The counter changes place: the last one goes.
        Image1->Canvas().FillRect(lastFpsCell_);
        lastFpsCell_ = {};
        Label1->SetCaption("");
    }
    const FrameGeometry g = FrameGeometryFor(fullLayout_, window);
    frame_->SetWidth(g.frame.width);
    frame_->SetHeight(g.frame.height);
    frame_->Canvas().Brush.Color = vcl::clBlack;
    frame_->Canvas().FillRect(g.copyDest);
    starfield::ViewDistance = g.viewDistance;
    starfield::CentreX = g.centreX;
    starfield::CentreY = g.centreY;
    SetWidth(window.width);
    SetHeight(window.height);
}

// A timer whose tick only ends the event wait; the idle step that follows draws the frame.
void THackForm::wakeIn(Clock::duration wait) {
    if (wakeTimer_) StopTimer(wakeTimer_);
    wakeTimer_ = 0;
    if (wait <= Clock::duration::zero()) return;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    wakeTimer_ = StartTimer([] {}, static_cast<std::uint32_t>(ms));
}

void THackForm::RenderFrame(bool& done) {
    done = false;
    if (!frame_) return;
    const Clock::time_point now = Clock::now();
    if (framed_ && now - lastFrame_ < Delay) {
        wakeIn(lastFrame_ + Delay - now);
        done = true; // the loop sleeps until the wake-up or another message
        return;
    }
    wakeIn(Clock::duration::zero());
    framed_ = true;
    lastFrame_ = now;

    const port::Size window = port::Current().clientSize(Handle());
    if (window.width < 1 || window.height < 1) return; // gone: its end is on its way
    if (window != window_) layOut(window);
    const FrameGeometry g = FrameGeometryFor(fullLayout_, window_);
    vcl::TCanvas& frame = frame_->Canvas();
    frame.CopyRect(g.copyDest, Image1->Canvas(), g.copySource);
    ++frameCount_;
    starfield::DrawStars([&frame](std::int32_t x, std::int32_t y, std::uint32_t colour) {
        frame.SetPixel(x, y, colour);
    });
    Canvas().Draw(g.onWindow.x, g.onWindow.y, frame_->Image());
    starfield::AdvanceAngles();
}

// The saver's counter: frames drawn in the last second.
void THackForm::Timer1Timer(vcl::TControl*) {
    if (settings::fps == 1 && fullLayout_) {
        vcl::TCanvas& backdrop = Image1->Canvas();
        backdrop.Font.Color = vcl::clWhite;
        backdrop.FillRect(lastFpsCell_);
        const std::string text = vcl::IntToStr(frameCount_);
        const port::Size size = backdrop.TextExtent(text);
        lastFpsCell_ = {20, 20, 20 + size.width, 20 + size.height};
        backdrop.TextOut(20, 20, text);
    } else if (settings::fps == 1) {
        Label1->SetCaption(vcl::IntToStr(frameCount_));
    }
    frameCount_ = 0;
}

} // namespace hack
