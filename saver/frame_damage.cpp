#include "saver/frame_damage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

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

void FrameDamage::CopyBackdrop(vcl::TBitmap& frame, const vcl::TBitmap& backdrop,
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
    const vcl::TBitmap* source = &backdrop;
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
            magnified_.Canvas().CopyRect(g.copyDest, backdrop.Canvas(), g.copySource);
            magnifiedStale_ = false;
            all_ = true;
        }
        source = &magnified_;
    }

    changedCount_ = 0;
    const port::Image& from = source->Image();
    restoreFrom_ = &from;
    port::Image& to = frame.Image();
    const port::Rect inBoth = port::Intersect(from.bounds(), bounds_);
    // Where the source lies at the same place, within the whole copy's destination and the
    // frame: a rectangle there is its rows as they stand, as nearly every dot is.
    const port::Rect direct = port::Intersect(g.copyDest, inBoth);
    const auto isDirect = [&direct](const port::Rect& rect) {
        return !rect.empty() && rect.left >= direct.left && rect.top >= direct.top &&
               rect.right <= direct.right && rect.bottom <= direct.bottom;
    };
    const auto fromStride = static_cast<std::size_t>(from.width);
    const auto toStride = static_cast<std::size_t>(to.width);
    const auto copyRows = [&](const port::Rect& area) {
        port::CopyRows(to.row(area.top) + area.left, toStride, from.row(area.top) + area.left,
                       fromStride, static_cast<std::size_t>(area.width()), area.height());
    };
    // Restores rect and gives what that changed.
    const auto restore = [&](const port::Rect& rect) -> port::Rect {
        if (rect.empty()) return {};
        if (isDirect(rect)) {
            copyRows(rect);
            return rect;
        }
        // Only where the whole copy writes: the frame keeps anything beyond its destination.
        const port::Rect area = port::Intersect(rect, g.copyDest);
        if (area.empty()) return {};
        if (port::Intersect(area, inBoth) == area)
            copyRows(area);
        else
            frame.Canvas().CopyRect(area, source->Canvas(), area);
        return port::Intersect(area, bounds_);
    };
    restoredCount_ = 0;
    if (all_) {
        addChanged(restore(bounds_));
        return;
    }
    for (const port::Rect& rect : marked_)
        if (const port::Rect restored = restore(rect); !restored.empty()) addChanged(restored);
    // The lists only grow: made anew each frame, their boxes would be cleared only to be written.
    if (restoredSquares_.size() < lastSquares_.size()) restoredSquares_.resize(lastSquares_.size());
    restoredCount_ = lastSquares_.size();
    port::Rect* restored = restoredSquares_.data();
    for (const port::Rect& rect : lastSquares_) {
        // Nearly every star's last dot: 2 x 2 where the source lies at the same place, its two
        // rows as they stand, all of it changed.
        if (rect.right - rect.left == 2 && rect.bottom - rect.top == 2 && isDirect(rect)) {
            port::CopyRows(to.row(rect.top) + rect.left, toStride, from.row(rect.top) + rect.left,
                           fromStride, 2, 2);
            *restored++ = rect;
        } else {
            *restored++ = restore(rect);
        }
    }
}

std::span<const port::Rect> FrameDamage::Changed() {
    if (all_) {
        changedCount_ = 0;
        addChanged(bounds_);
    } else {
        for (const port::Rect& rect : overdrawn_) addChanged(rect);
        // A star's dot and where it was last frame, as one box where they touch. Nothing more
        // is merged: of a frame's few hundred boxes so few touch another star's (one in twenty
        // at a thousand stars) that finding them cost far more than the puts it saved, and
        // each backend gathers neighbours by what a put costs it.
        const std::size_t paired = std::min(restoredCount_, squares_.size());
        if (changed_.size() < changedCount_ + 2 * paired)
            changed_.resize(changedCount_ + 2 * paired);
        port::Rect* out = changed_.data() + changedCount_;
        for (std::size_t k = 0; k < paired; ++k) {
            const port::Rect& was = restoredSquares_[k];
            const port::Rect& is = squares_[k];
            if (!was.empty() && !is.empty() && was.left <= is.right && is.left <= was.right &&
                was.top <= is.bottom && is.top <= was.bottom) {
                *out++ = port::Union(was, is);
                continue;
            }
            // Empty ones (dots wholly off the frame) are left out.
            if (!was.empty()) *out++ = was;
            if (!is.empty()) *out++ = is;
        }
        changedCount_ = static_cast<std::size_t>(out - changed_.data());
        for (std::size_t k = paired; k < restoredCount_; ++k)
            if (!restoredSquares_[k].empty()) addChanged(restoredSquares_[k]);
        for (std::size_t k = paired; k < squares_.size(); ++k)
            if (!squares_[k].empty()) addChanged(squares_[k]);
    }
    lastSquares_.swap(squares_);
    squares_.clear();
    restoredCount_ = 0;
    marked_.clear();
    overdrawn_.clear();
    all_ = false;
    restoreFrom_ = nullptr;
    return {changed_.data(), changedCount_};
}

void FrameDamage::addChanged(const port::Rect& rect) {
    if (changedCount_ == changed_.size())
        changed_.push_back(rect);
    else
        changed_[changedCount_] = rect;
    ++changedCount_;
}
