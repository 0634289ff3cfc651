#include "core/settings.h"
#include "saver/frame_geometry.h"
#include "saver/saver_form.h"
#include "starfield/starfield.h"

FrameMaking FrameWay = FrameMaking::Changes;

// One frame, whenever the application is idle: backdrop, stars, present, turn. The frame keeps
// what lies under it, so the backdrop copy and the present take only what changed.
void TForm1::RenderFrame(bool& done) {
    done = false;
    if (!FrameImage) return;
    const FrameGeometry g = FrameGeometryFor(settings::full == 1, port::Current().screenSize());
    vcl::TCanvas& frame = FrameImage->Canvas();
    // A source with no area (a windowed screen narrower than 540 or lower than 290 pixels) gives
    // a frame of a few pixels, whose whole copy costs nothing worth keeping track of.
    const bool whole = FrameWay == FrameMaking::WholeCopies || g.copySource.empty();
    if (whole) {
        frame.CopyRect(g.copyDest, Image1->Canvas(), g.copySource);
        frameDamage_.MarkAll();
    } else {
        frameDamage_.CopyBackdrop(*FrameImage, Image1->Canvas(), g);
    }
    ++FrameCount;
    starfield::DrawStars(
        [&frame, whole, this](std::int32_t x, std::int32_t y, std::uint32_t colour) {
            frame.SetPixel(x, y, colour);
            if (!whole) frameDamage_.Dot(x, y);
        });
    if (whole)
        Canvas().Draw(g.onWindow.x, g.onWindow.y, FrameImage->Image());
    else
        Canvas().DrawRects(g.onWindow.x, g.onWindow.y, FrameImage->Image(), frameDamage_.Changed());
    starfield::AdvanceAngles();
}
