#pragma once
// The saver's frames in a window, for every window that shows them (the saver window, and the
// hack's in the daemon's window): the form's look, the backdrop control and its dots, the frame
// made from what changed, the marking of what changes the frame, and the frame-rate counter.
#include "port/geometry.h"
#include "saver/frame_damage.h"
#include "saver/frame_geometry.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/graphics.h"

#include <cstdint>
#include <string>

// The backdrop picture's size, whatever the screen's: the control that holds it, its black fill
// and the range of its dots.
inline constexpr port::Size BackdropSize{1024, 768};

// How frames are made: restoring, drawing and presenting only what changed, or by whole copies
// of the backdrop and the frame, the reference that the tests and benchmarks hold the first
// against. Never offered to users.
enum class FrameMaking { Changes, WholeCopies };
extern FrameMaking FrameWay;

// The saver window's description: borderless, black, maximised, under the given caption.
vcl::TFormDescription SaverWindowDescription(std::string caption);

// Sizes the frame for its layout and clears it, and sets the star field's projection to match.
void PrepareFrame(vcl::TBitmap& frame, const FrameGeometry& g);

// Sets a star's dot in the frame, its 2 x 2 pixels from (x, y) as far as they lie in it, and
// notes it where the frame is made from what changed.
struct FramePlotter {
    port::Image& frame;
    FrameDamage* damage; // none when the whole frame goes out anyway
    void Square(std::int32_t x, std::int32_t y, std::uint32_t colour) const {
        if (x >= 0 && y >= 0 && x < frame.width - 1 && y < frame.height - 1) {
            // Nearly every dot: wholly inside, so its two rows go in at once.
            std::uint32_t* top = frame.row(y) + x;
            std::uint32_t* below = top + frame.width;
            top[0] = top[1] = below[0] = below[1] = colour;
        } else {
            for (const port::Point p : {port::Point{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}})
                if (frame.contains(p.x, p.y)) frame.row(p.y)[p.x] = colour;
        }
        if (damage) damage->Square(x, y);
    }
};

class SaverFrames {
public:
    // Puts the backdrop control and then the frame-rate label on form, as the saver window has
    // them, and from then on follows whatever changes the backdrop or paints over the frame:
    // both are restored or presented again by the next frame.
    void MakeControls(vcl::TForm& form, vcl::TImage*& image, vcl::TLabel*& label);

    // The backdrop picture: black, with 500 grey dots when back is on. Called before the stars
    // seed the generator, so that the pattern never changes.
    void DrawBackdrop();

    // One frame's steps, in the frame loop's order: the backdrop copy (of what changed, or of
    // everything as the whole-copy way or a frame too small to track makes it), the stars'
    // pixels, the present on the window.
    void CopyBackdrop(vcl::TBitmap& frame, const FrameGeometry& g);
    FramePlotter Plotter(vcl::TBitmap& frame) {
        return {frame.Image(), whole_ ? nullptr : &damage_};
    }
    void Present(const vcl::TBitmap& frame, const FrameGeometry& g);

    // The frames of the last second: in the full layout written into the backdrop at (20, 20),
    // which the next frames carry into the frame, else as the label's caption; with fps off,
    // nothing.
    void ShowCount(bool fullLayout, std::int32_t count);
    // The counter moves with a change of layout: the last one goes.
    void ClearCount();

private:
    vcl::TForm* form_ = nullptr;
    vcl::TImage* image_ = nullptr;
    vcl::TLabel* label_ = nullptr;
    FrameDamage damage_;       // what the next frame restores and presents
    bool whole_ = true;        // this frame is made by whole copies
    port::Rect lastCountCell_; // the full-layout number's cell, cleared before the next one
};
