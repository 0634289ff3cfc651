#include "saver/frame_damage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// Orders rects by their left edges, keeping the order of equal ones, in time linear in their
// number: a radix sort a byte at a time from the lowest, passing over bytes that all share (on
// a screen of ordinary size only the low two differ).
void SortByLeft(std::vector<port::Rect>& rects) {
    static std::vector<port::Rect> scratch; // kept from frame to frame: no allocation per frame
    scratch.resize(rects.size());
    const auto key = [](const port::Rect& r) {
        return static_cast<std::uint32_t>(r.left) ^ 0x80000000u; // signed order as unsigned
    };
    for (int shift = 0; shift < 32; shift += 8) {
        std::size_t count[257] = {};
        for (const port::Rect& r : rects) ++count[((key(r) >> shift) & 0xFF) + 1];
        if (std::any_of(count + 1, count + 257,
                        [&](std::size_t n) { return n == rects.size(); }))
            continue; // every left shares this byte
        for (int b = 0; b < 256; ++b) count[b + 1] += count[b];
        for (const port::Rect& r : rects) scratch[count[(key(r) >> shift) & 0xFF]++] = r;
        rects.swap(scratch);
    }
}

} // namespace

void MergeTouching(std::vector<port::Rect>& rects) {
    const auto none = [](const port::Rect& r) { return r.empty(); };
    std::erase_if(rects, none);
    // A box takes in only boxes whose left edge lies at or right of its own, so its left edge
    // never moves and the order holds for every further pass.
    SortByLeft(rects);
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            port::Rect& a = rects[i];
            if (a.empty()) continue; // taken into an earlier one
            // Only those starting at or before a's right edge can touch it.
            for (std::size_t j = i + 1; j < rects.size() && rects[j].left <= a.right; ++j) {
                port::Rect& b = rects[j];
                if (b.empty() || b.top > a.bottom || a.top > b.bottom) continue;
                a = port::Union(a, b);
                b = {};
                merged = true;
            }
        }
        // A box that grew may now touch one it was compared with before: go round again.
        std::erase_if(rects, none);
    }
}

void FrameDamage::BackdropChanged(const port::Rect& area) {
    if (!area.empty()) backdropChanges_.push_back(area);
}

void FrameDamage::WindowRepainted(const port::Rect& area) {
    const port::Point at = geometry_.onWindow;
    const port::Rect shown = port::Intersect(
        {area.left - at.x, area.top - at.y, area.right - at.x, area.bottom - at.y}, bounds_);
    if (!shown.empty()) overdrawn_.push_back(shown);
}

bool FrameDamage::sameGeometry(const FrameGeometry& g) const {
    return haveGeometry_ && g.frame == geometry_.frame && g.copyDest == geometry_.copyDest &&
           g.copySource == geometry_.copySource && g.onWindow == geometry_.onWindow;
}

void FrameDamage::CopyBackdrop(vcl::TBitmap& frame, const vcl::TCanvas& backdrop,
                               const FrameGeometry& g) {
    const port::Rect bounds{0, 0, frame.Width(), frame.Height()};
    if (!sameGeometry(g) || bounds != bounds_) {
        all_ = true;
        magnifiedStale_ = true;
        geometry_ = g;
        haveGeometry_ = true;
        bounds_ = bounds;
    }
    // Full screen the copy is one to one at the same place: the backdrop itself is the source,
    // and what changed in it changed in the frame. Otherwise its magnified copy is made again.
    const bool oneToOne = g.copySource == g.copyDest;
    if (!backdropChanges_.empty()) {
        if (oneToOne)
            marked_.insert(marked_.end(), backdropChanges_.begin(), backdropChanges_.end());
        else
            magnifiedStale_ = true;
        backdropChanges_.clear();
    }
    const vcl::TCanvas* source = &backdrop;
    if (oneToOne && magnified_.Width() > 0) {
        // Not needed in this layout: a window that shrank gives its memory back.
        magnified_.SetWidth(0);
        magnified_.SetHeight(0);
        magnifiedStale_ = true;
    }
    if (!oneToOne) {
        if (magnifiedStale_) {
            magnified_.SetWidth(frame.Width());
            magnified_.SetHeight(frame.Height());
            magnified_.Canvas().CopyRect(g.copyDest, backdrop, g.copySource);
            magnifiedStale_ = false;
            all_ = true;
        }
        source = &magnified_.Canvas();
    }

    changed_.clear();
    const auto restore = [&](const port::Rect& rect) {
        // Only where the whole copy writes: the frame keeps anything beyond its destination.
        const port::Rect area = port::Intersect(rect, g.copyDest);
        if (area.empty()) return;
        frame.Canvas().CopyRect(area, *source, area);
        changed_.push_back(port::Intersect(area, bounds_));
    };
    if (all_) {
        restore(bounds_);
        return;
    }
    for (const port::Rect& rect : lastDots_) restore(rect);
    for (const port::Rect& rect : marked_) restore(rect);
}

std::span<const port::Rect> FrameDamage::Changed() {
    if (all_) {
        changed_.assign(1, bounds_);
    } else {
        changed_.insert(changed_.end(), dots_.begin(), dots_.end());
        changed_.insert(changed_.end(), overdrawn_.begin(), overdrawn_.end());
        MergeTouching(changed_);
    }
    lastDots_.swap(dots_);
    dots_.clear();
    marked_.clear();
    overdrawn_.clear();
    all_ = false;
    return changed_;
}
