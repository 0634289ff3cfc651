#pragma once
#include "port/geometry.h"
#include "saver/saver_frames.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace hack {

// The saver's frames in the hack's window, whatever its size: the same backdrop, layouts,
// stars and counter as the saver window's, without its input watch, cursor hiding or
// single-instance hand-over, which the daemon owns. The frames follow the window's size; a
// window too small for the windowed inset gets the full layout.
class THackForm : public vcl::TForm {
public:
    explicit THackForm(vcl::TComponent* owner);

    // The time from one frame's start to the next; 0 draws at every idle step.
    std::chrono::microseconds Delay{10000};

    // Why the hack cannot draw in its window, once it has found out; empty while it can.
    const std::string& Refusal() const { return refusal_; }

    // The platform's timers tick no sooner than this, and in whole milliseconds.
    static constexpr std::chrono::milliseconds TimerFloor{10};
    static constexpr std::chrono::milliseconds TimerSlack{2};

private:
    using Clock = std::chrono::steady_clock;
    void FormCreate(vcl::TControl* sender);
    void FormActivate(vcl::TControl* sender);
    void Timer1Timer(vcl::TControl* sender);
    // The idle step: a frame when one is due, else a sleep in the event wait until it is.
    void RenderFrame(bool& done);
    // false, with the refusal set and the end asked for, when the window is too large.
    bool layOut(port::Size window);
    void wakeIn(Clock::duration wait);

    // The saver window's controls, and its backdrop, frame making and counter.
    vcl::TImage* Image1 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TTimer* Timer1 = nullptr;
    SaverFrames frames_;

    std::unique_ptr<vcl::TBitmap> frame_;
    port::Size window_;
    bool fullLayout_ = true;
    std::int32_t frameCount_ = 0;
    bool framed_ = false; // a frame has been drawn: due_ holds the next one's due time
    Clock::time_point due_;
    std::uint32_t wakeTimer_ = 0;
    std::string refusal_;
};

extern THackForm* HackForm;

// The windowed inset needs a window at least this large; a smaller one gets the full layout.
inline constexpr port::Size SmallestWindowedLayout{361, 191};

// The most pixels a window may have: a frame of 8192 x 8192 is 256 MB, and the hack keeps
// more than one. Larger ones it refuses rather than take gigabytes.
inline constexpr std::int64_t LargestWindowPixels = std::int64_t{8192} * 8192;

} // namespace hack
