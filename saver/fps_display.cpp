#include "core/settings.h"
#include "saver/saver_form.h"

// Once a second: the frames drawn since the last tick, in the label of the windowed layout or
// into the backdrop of the full-screen one, which the next frame's copy carries on screen.
void TForm1::Timer1Timer(vcl::TControl*) {
    frames_.ShowCount(settings::full == 1, FrameCount);
    FrameCount = 0;
}
