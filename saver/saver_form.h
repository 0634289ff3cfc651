#pragma once
#include "port/geometry.h"
#include "saver/frame_damage.h"
#include "saver/single_instance.h"
#include "vcl/application.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"

#include <cstdint>
#include <memory>

// The saver window: borderless, black, covering the screen. Its creation handler starts
// either mode; in "/s" it prepares the frame and installs the frame loop and the input watch.
class TForm1 : public vcl::TForm {
public:
    explicit TForm1(vcl::TComponent* owner);

    vcl::TTimer* Timer1 = nullptr;
    vcl::TImage* Image1 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    app::TJustOne32* JustOne321 = nullptr;

    void FormCreate(vcl::TControl* sender);
    void FormActivate(vcl::TControl* sender);
    void Timer1Timer(vcl::TControl* sender);
    void RenderFrame(bool& done);
    void WatchInput(port::Message& message, bool& handled);

private:
    port::Rect lastFpsCell_;  // the full-screen number's cell, cleared before the next one
    FrameDamage frameDamage_; // what the next frame restores and presents
};

extern TForm1* Form1;

// The backdrop picture's size, whatever the screen's: the control that holds it, its black fill
// and the range of its dots.
inline constexpr port::Size BackdropSize{1024, 768};

// The frame each frame is composed in; released by QuitSaver.
extern std::unique_ptr<vcl::TBitmap> FrameImage;
extern std::int32_t FrameCount;
extern port::Point StartCursorPos;

// How frames are made: restoring, drawing and presenting only what changed, or by whole copies
// of the backdrop and the frame, the reference that the tests and benchmarks hold the first
// against. Never offered to users.
enum class FrameMaking { Changes, WholeCopies };
extern FrameMaking FrameWay;

// Ends the saver once: frees the frame, closes the window, gives the cursor back.
void QuitSaver();

// Back to the state of a fresh process, for running the program more than once in one (tests,
// the frame tool).
void ResetSaverState();
