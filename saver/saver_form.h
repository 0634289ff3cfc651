#pragma once
#include "port/geometry.h"
#include "saver/saver_frames.h"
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
    SaverFrames frames_; // the backdrop, the frame making and the counter
};

extern TForm1* Form1;

// The frame each frame is composed in; released by QuitSaver.
extern std::unique_ptr<vcl::TBitmap> FrameImage;
extern std::int32_t FrameCount;

// Ends the saver once: frees the frame, closes the window, gives the cursor back.
void QuitSaver();

// Back to the state of a fresh process, for running the program more than once in one (tests,
// the frame tool).
void ResetSaverState();
