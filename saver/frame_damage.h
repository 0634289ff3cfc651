#pragma once
// What changed in the frame, so that a frame restores, draws and presents only that. The frame
// keeps what lies under it: every pixel of its backdrop area equals the backdrop copy's except
// under last frame's dots, so restoring those and whatever marked its area (a backdrop change,
// a repaint of the window over the frame) from the backdrop gives the whole copy's frame.
#include "port/geometry.h"
#include "saver/frame_geometry.h"
#include "vcl/graphics.h"

#include <cstdint>
#include <span>
#include <vector>

class FrameDamage {
public:
    // The backdrop changed at area (backdrop picture coordinates).
    void BackdropChanged(const port::Rect& area);
    // The window's own repaint put something else on the screen at area (window coordinates).
    void WindowRepainted(const port::Rect& area);
    // Everything, as for the first frame.
    void MarkAll() { all_ = true; }

    // The backdrop copy of one frame, for what changed: last frame's dots and the marked
    // areas, from the backdrop (full screen, one to one) or from the frame-sized magnified copy
    // (windowed), which is made again first when the backdrop or the geometry changed.
    void CopyBackdrop(vcl::TBitmap& frame, const vcl::TBitmap& backdrop, const FrameGeometry& g);

    // A star's whole dot, the four pixels from (x, y) to (x + 1, y + 1), one call a star in the
    // stars' order: the next frame pairs it with the same star's, which nearly always touches.
    void Square(std::int32_t x, std::int32_t y) {
        squares_.push_back(port::Intersect({x, y, x + 2, y + 2}, bounds_));
        // The next frame restores these pixels from the backdrop copy's source, rows that a
        // star's last place seldom shares: asked for now, they are in cache by then.
        if (restoreFrom_ && restoreFrom_->contains(x, y) && restoreFrom_->contains(x, y + 1)) {
            __builtin_prefetch(restoreFrom_->row(y) + x);
            __builtin_prefetch(restoreFrom_->row(y + 1) + x);
        }
    }

    // What the frame's present has to put on the screen: boxes that cover every pixel that
    // changed, and may overlap. This frame's dots become the ones the next frame restores.
    std::span<const port::Rect> Changed();

private:
    bool sameGeometry(const FrameGeometry& g) const;
    void addChanged(const port::Rect& rect);

    bool all_ = true; // the first frame restores and presents everything
    bool magnifiedStale_ = true;
    std::vector<port::Rect> backdropChanges_; // since the last frame, in backdrop coordinates
    bool haveGeometry_ = false;
    FrameGeometry geometry_{};
    port::Rect bounds_;                        // the frame image's
    vcl::TBitmap magnified_;                   // windowed: the backdrop copy's whole result
    const port::Image* restoreFrom_ = nullptr; // this frame's backdrop copy's source
    std::vector<port::Rect> squares_;          // this frame's, one a star, some empty
    std::vector<port::Rect> lastSquares_;
    std::vector<port::Rect> restoredSquares_; // what restoring each of lastSquares_ changed
    std::size_t restoredCount_ = 0;           // of restoredSquares_, this frame's
    std::vector<port::Rect> marked_;          // to restore and present
    std::vector<port::Rect> overdrawn_;       // to present only
    std::vector<port::Rect> changed_;         // what Changed gives: the first changedCount_
    std::size_t changedCount_ = 0;
};
