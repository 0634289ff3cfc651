#include "hack/hack_form.h"

#include "core/settings.h"
#include "saver/frame_geometry.h"
#include "starfield/starfield.h"
#include "vcl/application.h"

#include <algorithm>
#include <thread>

namespace hack {

THackForm* HackForm = nullptr;

// The saver window's look and controls, under a caption of its own.
THackForm::THackForm(vcl::TComponent* owner)
    : vcl::TForm(owner, SaverWindowDescription("Velorin")) {
    frames_.MakeControls(*this, Image1, Label1);

    Timer1 = new vcl::TTimer(this);
    Timer1->OnTimer = [this](vcl::TControl* sender) { Timer1Timer(sender); };

    OnCreate = [this](vcl::TControl* sender) { FormCreate(sender); };
    OnActivate = [this](vcl::TControl* sender) { FormActivate(sender); };
}

void THackForm::FormCreate(vcl::TControl*) {
    frame_ = std::make_unique<vcl::TBitmap>();
    Label1->SetCaption("");
    frames_.DrawBackdrop();
    layOut(port::Current().clientSize(Handle()));
    vcl::Application->OnIdle = [this](bool& done) { RenderFrame(done); };
}

void THackForm::FormActivate(vcl::TControl*) {
    starfield::InitStars(port::Current().utcTimeOfDay());
    starfield::ResetAngles();
}

bool THackForm::layOut(port::Size window) {
    if (std::int64_t{window.width} * window.height > LargestWindowPixels) {
        refusal_ = "the window is " + std::to_string(window.width) + " x " +
                   std::to_string(window.height) +
                   " pixels, more than the hack draws in (8192 x 8192 pixels' worth)";
        vcl::Application->Terminate();
        return false;
    }
    window_ = window;
    const bool wasFull = fullLayout_;
    fullLayout_ = settings::full == 1 || window.width < SmallestWindowedLayout.width ||
                  window.height < SmallestWindowedLayout.height;
    if (wasFull != fullLayout_) frames_.ClearCount();
    // The frame's new size marks all of it for the next frame.
    PrepareFrame(*frame_, FrameGeometryFor(fullLayout_, window));
    SetWidth(window.width);
    SetHeight(window.height);
    return true;
}

// A timer whose tick only ends the event wait; the idle step that follows draws the frame.
void THackForm::wakeIn(Clock::duration wait) {
    if (wakeTimer_) StopTimer(wakeTimer_);
    wakeTimer_ = 0;
    if (wait <= Clock::duration::zero()) return;
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(wait).count();
    wakeTimer_ = StartTimer([] {}, static_cast<std::uint32_t>(ms));
}

void THackForm::RenderFrame(bool& done) {
    done = false;
    if (!frame_ || !refusal_.empty()) return; // the end is on its way
    Clock::time_point now = Clock::now();
    if (framed_ && now < due_) {
        // Timers tick no sooner than their floor and in whole milliseconds: one wakes the loop
        // a little early, and the rest, never more than the floor, is slept here to the due time.
        const Clock::duration wait = due_ - now;
        if (wait > TimerFloor + TimerSlack) {
            wakeIn(wait - TimerSlack);
            done = true; // the loop sleeps until the wake-up or another message
            return;
        }
        std::this_thread::sleep_until(due_);
        now = Clock::now();
    }
    wakeIn(Clock::duration::zero());
    // Frames are due a delay apart from the first one's start, so that neither the drawing nor
    // a late wake-up slows the rate; a frame that comes late is never made up by a burst.
    due_ = framed_ ? std::max(due_ + Delay, now) : now + Delay;
    framed_ = true;

    const port::Size window = port::Current().clientSize(Handle());
    if (window.width < 1 || window.height < 1) return; // gone: its end is on its way
    if (window != window_ && !layOut(window)) return;
    const FrameGeometry g = FrameGeometryFor(fullLayout_, window_);
    frames_.CopyBackdrop(*frame_, g);
    ++frameCount_;
    starfield::DrawStars(frames_.Plotter(*frame_));
    frames_.Present(*frame_, g);
    starfield::AdvanceAngles();
}

// The saver's counter: frames drawn in the last second.
void THackForm::Timer1Timer(vcl::TControl*) {
    frames_.ShowCount(fullLayout_, frameCount_);
    frameCount_ = 0;
}

} // namespace hack
