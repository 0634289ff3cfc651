#include "core/settings.h"
#include "saver/frame_geometry.h"
#include "saver/saver_form.h"
#include "starfield/starfield.h"

// One frame, whenever the application is idle: backdrop, stars, present, turn. The frame keeps
// what lies under it, so the backdrop copy and the present take only what changed.
void TForm1::RenderFrame(bool& done) {
    done = false;
    if (!FrameImage) return;
    const FrameGeometry g = FrameGeometryFor(settings::full == 1, port::Current().screenSize());
    frames_.CopyBackdrop(*FrameImage, g);
    ++FrameCount;
    starfield::DrawStars(frames_.Plotter(*FrameImage));
    frames_.Present(*FrameImage, g);
    starfield::AdvanceAngles();
}
