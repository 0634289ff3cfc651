#include "saver/frame_damage.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// The boxes being merged, listed by the cells of a coarse grid over them; kept from call to
// call, so that no call allocates or clears more than it used.
struct MergeGrid {
    // Per cell a bit: whether any box is listed there. A few kilobytes where the heads are a
    // few hundred, so that the test most boxes end with stays in the nearest cache.
    std::vector<std::uint32_t> listed;
    std::vector<std::int32_t> heads; // per listed cell: its first entry; stale elsewhere
    struct Entry {
        std::int32_t box;
        std::int32_t next; // or -1
    };
    std::vector<Entry> entries;
    std::vector<std::size_t> huge; // boxes listed in no cell, which every box looks at
};

// A box covering more cells than this is kept off the grid.
constexpr std::int64_t HugeCells = 64;

} // namespace

void MergeTouching(std::vector<port::Rect>& rects) {
    const auto none = [](const port::Rect& r) { return r.empty(); };
    // The empty ones are passed over, and go at the end.
    std::size_t n = 0;
    std::int64_t minX = INT64_MAX, minY = INT64_MAX, maxX = INT64_MIN, maxY = INT64_MIN;
    for (const port::Rect& r : rects) {
        if (r.empty()) continue;
        ++n;
        minX = std::min<std::int64_t>(minX, r.left);
        minY = std::min<std::int64_t>(minY, r.top);
        maxX = std::max<std::int64_t>(maxX, r.right);
        maxY = std::max<std::int64_t>(maxY, r.bottom);
    }
    if (n < 2) {
        std::erase_if(rects, none);
        return;
    }
    // Square cells of a power-of-two side: 4 pixels while the index stays within 2^16 cells
    // (a screen of 1024 x 768 and more) or 16 a box, larger beyond. A box no larger than a
    // cell is listed once, in the cell of its top left pixel; a larger one in every cell it
    // covers, unless that is many. The grid starts a cell before the boxes and ends two after them,
    // so that a small box's neighbourhood is always three cells by three.
    const std::int64_t budget = std::max<std::int64_t>(std::int64_t{1} << 16, 16 * std::int64_t(n));
    int shift = 2;
    std::int64_t columns = 0, rows = 0;
    for (;; ++shift) {
        columns = ((maxX - minX) >> shift) + 3;
        rows = ((maxY - minY) >> shift) + 3;
        if (columns * rows <= budget) break;
    }
    const std::int64_t side = std::int64_t{1} << shift;
    const std::int64_t originX = minX - side, originY = minY - side;
    const auto column = [&](std::int64_t x) { return (x - originX) >> shift; };
    const auto row = [&](std::int64_t y) { return (y - originY) >> shift; };
    // Of a box with some area, whose sides fit 32 bits unsigned.
    const auto small = [side](const port::Rect& r) {
        return std::uint32_t(r.right) - std::uint32_t(r.left) <= std::uint64_t(side) &&
               std::uint32_t(r.bottom) - std::uint32_t(r.top) <= std::uint64_t(side);
    };

    static MergeGrid grid;
    const auto cells = static_cast<std::size_t>(columns * rows);
    if (grid.heads.size() < cells) {
        grid.heads.resize(cells);
        grid.listed.resize(cells / 32 + 2); // a word over, for the pairs of words read below
    }
    grid.entries.clear();
    grid.huge.clear();
    std::uint32_t* const listed = grid.listed.data();
    const auto isListed = [&](std::int64_t cell) { return (listed[cell >> 5] >> (cell & 31)) & 1; };
    const auto list = [&](std::size_t box, std::int64_t cell) {
        std::int32_t& head = grid.heads[static_cast<std::size_t>(cell)];
        const std::int32_t next = isListed(cell) ? head : -1;
        head = static_cast<std::int32_t>(grid.entries.size());
        grid.entries.push_back({static_cast<std::int32_t>(box), next});
        listed[cell >> 5] |= 1u << (cell & 31);
    };
    // A small box touches this one only with its top left within a cell's side left of and
    // above it: in the three cells by three from the one left of and above its own. Their
    // bits, row by row.
    const auto nearCell = [&](const port::Rect& r) {
        return row(std::int64_t{r.top} - side) * columns + column(std::int64_t{r.left} - side);
    };
    const auto threeListed = [&](std::int64_t cell) {
        const std::uint32_t* w = listed + (cell >> 5);
        return static_cast<unsigned>((w[0] | std::uint64_t{w[1]} << 32) >> (cell & 31)) & 7;
    };
    const auto nearListed = [&](std::int64_t cell) {
        return threeListed(cell) | threeListed(cell + columns) << 3 |
               threeListed(cell + 2 * columns) << 6;
    };
    std::int64_t around[9]; // bit k of nearListed: the cell this far on from the near one
    for (int k = 0; k < 9; ++k) around[k] = (k / 3) * columns + k % 3;

    // Each box in turn takes in every listed box it touches or overlaps, again as it grows,
    // and is listed when it touches none: listed boxes never touch one another. Every union is
    // of touching boxes, so this is the one set that merging in any order ends with. Box i
    // stays in its place, emptied when a later one takes it in.
    for (std::size_t i = 0; i < rects.size(); ++i) {
        port::Rect box = rects[i];
        if (box.empty()) continue;
        bool grew = false;
        const auto take = [&](port::Rect& other) {
            if (other.empty() || other.left > box.right || box.left > other.right ||
                other.top > box.bottom || box.top > other.bottom)
                return;
            box = port::Union(box, other);
            other = {};
            grew = true;
        };
        const auto walk = [&](std::int64_t cell) {
            for (std::int32_t e = grid.heads[static_cast<std::size_t>(cell)]; e >= 0;
                 e = grid.entries[static_cast<std::size_t>(e)].next)
                take(
                    rects[static_cast<std::size_t>(grid.entries[static_cast<std::size_t>(e)].box)]);
        };
        // Most dots touch nothing: a look into the listed cells of the nine, and listed.
        if (grid.huge.empty() && small(box)) {
            const std::int64_t cell = nearCell(box);
            for (unsigned near = nearListed(cell); near != 0; near &= near - 1)
                walk(cell + around[std::countr_zero(near)]);
            if (!grew) {
                list(i, cell + columns + 1);
                continue;
            }
        }
        do {
            grew = false;
            if (small(box)) {
                const std::int64_t cell = nearCell(box);
                for (unsigned near = nearListed(cell); near != 0; near &= near - 1)
                    walk(cell + around[std::countr_zero(near)]);
            } else {
                // A larger box only over a pixel of it widened by one, or a small one with its
                // top left there or within a cell's side left of and above it.
                const std::int64_t c0 = column(std::int64_t{box.left} - side);
                const std::int64_t r0 = row(std::int64_t{box.top} - side);
                const std::int64_t c1 = column(box.right), r1 = row(box.bottom);
                if ((c1 - c0 + 1) * (r1 - r0 + 1) > static_cast<std::int64_t>(i)) {
                    // More cells than boxes before it: those boxes themselves are fewer.
                    for (std::size_t j = 0; j < i; ++j) take(rects[j]);
                    continue;
                }
                for (std::int64_t cy = r0; cy <= r1; ++cy)
                    for (std::int64_t cx = c0; cx <= c1; ++cx)
                        if (isListed(cy * columns + cx)) walk(cy * columns + cx);
            }
            for (const std::size_t j : grid.huge) take(rects[j]);
        } while (grew);
        rects[i] = box;
        const std::int64_t c0 = column(box.left), r0 = row(box.top);
        if (small(box)) {
            list(i, r0 * columns + c0);
            continue;
        }
        const std::int64_t c1 = column(std::int64_t{box.right} - 1);
        const std::int64_t r1 = row(std::int64_t{box.bottom} - 1);
        if ((c1 - c0 + 1) * (r1 - r0 + 1) > HugeCells) {
            grid.huge.push_back(i); // listed in many cells it would cost more than it saves
            continue;
        }
        for (std::int64_t cy = r0; cy <= r1; ++cy)
            for (std::int64_t cx = c0; cx <= c1; ++cx) list(i, cy * columns + cx);
    }
    std::fill_n(listed, cells / 32 + 1, 0);
    std::erase_if(rects, none);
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

    changed_.clear();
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
        const auto width = static_cast<std::size_t>(area.width());
        const std::uint32_t* in = from.row(area.top) + area.left;
        std::uint32_t* out = to.row(area.top) + area.left;
        for (std::int32_t y = area.height(); y > 0; --y, in += fromStride, out += toStride)
            port::CopyRow(out, in, width);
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
    restoredSquares_.clear();
    if (all_) {
        changed_.push_back(restore(bounds_));
        return;
    }
    for (const port::Rect& rect : lastDots_) changed_.push_back(restore(rect));
    for (const port::Rect& rect : marked_) changed_.push_back(restore(rect));
    restoredSquares_.resize(lastSquares_.size());
    port::Rect* restored = restoredSquares_.data();
    for (const port::Rect& rect : lastSquares_) {
        // Nearly every star's last dot: 2 x 2 where the source lies at the same place, its two
        // rows two 8-byte moves.
        if (rect.right - rect.left == 2 && rect.bottom - rect.top == 2 && isDirect(rect)) {
            const std::uint32_t* in = from.row(rect.top) + rect.left;
            std::uint32_t* out = to.row(rect.top) + rect.left;
            std::uint64_t upper, lower;
            std::memcpy(&upper, in, sizeof upper);
            std::memcpy(&lower, in + fromStride, sizeof lower);
            std::memcpy(out, &upper, sizeof upper);
            std::memcpy(out + toStride, &lower, sizeof lower);
            *restored++ = rect;
        } else {
            *restored++ = restore(rect);
        }
    }
}

std::span<const port::Rect> FrameDamage::Changed() {
    if (all_) {
        changed_.assign(1, bounds_);
    } else {
        changed_.insert(changed_.end(), dots_.begin(), dots_.end());
        changed_.insert(changed_.end(), overdrawn_.begin(), overdrawn_.end());
        // A star's dot and where it was last frame, as one box where they touch: half the
        // boxes for the merge, and the same result, as merging touching boxes in any order is.
        const std::size_t paired = std::min(restoredSquares_.size(), squares_.size());
        const std::size_t before = changed_.size();
        changed_.resize(before + 2 * paired);
        port::Rect* out = changed_.data() + before;
        for (std::size_t k = 0; k < paired; ++k) {
            const port::Rect& was = restoredSquares_[k];
            const port::Rect& is = squares_[k];
            // Counted rather than chained, so that no branch guesses: whether they touch is as
            // likely as not.
            const int holds = !was.empty() + !is.empty() + (was.left <= is.right) +
                              (is.left <= was.right) + (was.top <= is.bottom) +
                              (is.top <= was.bottom);
            const bool touch = holds == 6;
            const port::Rect both{std::min(was.left, is.left), std::min(was.top, is.top),
                                  std::max(was.right, is.right), std::max(was.bottom, is.bottom)};
            out[0] = touch ? both : was;
            out[1] = is;
            out += touch ? 1 : 2;
        }
        changed_.resize(static_cast<std::size_t>(out - changed_.data()));
        changed_.insert(changed_.end(), restoredSquares_.begin() + paired, restoredSquares_.end());
        changed_.insert(changed_.end(), squares_.begin() + paired, squares_.end());
        MergeTouching(changed_);
    }
    lastDots_.swap(dots_);
    dots_.clear();
    lastSquares_.swap(squares_);
    squares_.clear();
    restoredSquares_.clear();
    marked_.clear();
    overdrawn_.clear();
    all_ = false;
    restoreFrom_ = nullptr;
    return changed_;
}
