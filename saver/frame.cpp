#include "saver/frame_geometry.h"
#include "saver/saver_form.h"
#include "core/settings.h"
#include "starfield/starfield.h"

// One frame, whenever the application is idle: backdrop, stars, present, turn.
void TForm1::RenderFrame(bool& done) {
    done = false;
    if (!FrameImage) return;
    const FrameGeometry g = FrameGeometryFor(settings::full == 1, port::Current().screenSize());
    vcl::TCanvas& frame = FrameImage->Canvas();
    frame.CopyRect(g.copyDest, Image1->Canvas(), g.copySource);
    ++FrameCount;
    starfield::DrawStars([&frame](std::int32_t x, std::int32_t y, std::uint32_t colour) {
        frame.SetPixel(x, y, colour);
    });
    Canvas().Draw(g.onWindow.x, g.onWindow.y, FrameImage->Image());
    starfield::AdvanceAngles();
}
