// The stretching copy every windowed frame is built with: which source pixel each destination
// pixel takes, what lies beyond the source, and rectangles that run backwards.
#include "vcl/graphics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::uint32_t Untouched = 0xABCDEF;

// Source pixel (x, y) of the 6 x 4 source: a value of its own, never black.
std::uint32_t SourceValue(int x, int y) {
    return static_cast<std::uint32_t>(0x010000 * (y + 1) + x + 1);
}

struct CopyCase {
    const char* what;
    port::Rect dest, source;
    // The source column read by each destination column, left to right, and the source row
    // read by each destination row, top to bottom; outside the 6 x 4 source means black. A
    // rectangle that runs backwards covers its first edge down to one past its second.
    std::vector<int> columns, rows;
};

const CopyCase copyCases[] = {
    {"one to one", {0, 0, 4, 3}, {1, 1, 5, 4}, {1, 2, 3, 4}, {1, 2, 3}},
    {"magnified twice", {0, 0, 4, 4}, {2, 1, 4, 3}, {2, 2, 3, 3}, {1, 1, 2, 2}},
    {"magnified by 3/2: the pixel under each centre",
     {0, 0, 3, 3},
     {0, 0, 2, 2},
     {0, 1, 1},
     {0, 1, 1}},
    {"shrunk", {0, 0, 2, 2}, {0, 0, 6, 4}, {1, 4}, {1, 3}},
    {"rows wholly below the source", {0, 0, 2, 4}, {0, 2, 2, 6}, {0, 1}, {2, 3, 4, 5}},
    {"rows wholly above the source", {0, 0, 2, 4}, {0, -2, 2, 2}, {0, 1}, {-2, -1, 0, 1}},
    {"columns wholly beyond the source", {0, 0, 2, 2}, {7, 0, 9, 2}, {7, 8}, {0, 1}},
    {"columns beyond both sides", {0, 0, 8, 1}, {-1, 0, 7, 1}, {-1, 0, 1, 2, 3, 4, 5, 6}, {0}},
    {"source backwards across: mirrored", {0, 0, 3, 2}, {4, 0, 1, 2}, {4, 3, 2}, {0, 1}},
    {"source backwards down: mirrored", {0, 0, 2, 3}, {0, 3, 2, 0}, {0, 1}, {3, 2, 1}},
    {"mirrored and magnified", {0, 0, 6, 1}, {3, 0, 0, 1}, {3, 3, 2, 2, 1, 1}, {0}},
    {"mirrored, partly beyond the source", {0, 0, 4, 1}, {8, 0, 4, 1}, {8, 7, 6, 5}, {0}},
    {"both backwards: upright", {3, 0, 0, 1}, {4, 0, 1, 1}, {2, 3, 4}, {0}},
    {"destination backwards: mirrored", {3, 0, 0, 1}, {1, 0, 4, 1}, {3, 2, 1}, {0}},
    {"destination partly off the image keeps the whole one's mapping",
     {-2, -1, 2, 1},
     {0, 0, 4, 4},
     {0, 1, 2, 3},
     {1, 3}},
};

TEST(StretchCopy, EachDestinationPixelTakesItsSourcePixelAndNothingElseChanges) {
    vcl::TBitmap source;
    source.SetWidth(6);
    source.SetHeight(4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) source.Image().row(y)[x] = SourceValue(x, y);

    for (const CopyCase& c : copyCases) {
        vcl::TBitmap target;
        target.SetWidth(8);
        target.SetHeight(6);
        target.Canvas().Brush.Color = Untouched;
        target.Canvas().FillRect({0, 0, 8, 6});
        target.Canvas().CopyRect(c.dest, source.Canvas(), c.source);

        const int left = c.dest.right < c.dest.left ? c.dest.right + 1 : c.dest.left;
        const int top = c.dest.bottom < c.dest.top ? c.dest.bottom + 1 : c.dest.top;
        ASSERT_EQ(c.columns.size(), static_cast<std::size_t>(std::abs(c.dest.width()))) << c.what;
        ASSERT_EQ(c.rows.size(), static_cast<std::size_t>(std::abs(c.dest.height()))) << c.what;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                std::uint32_t expected = Untouched;
                const int dx = x - left, dy = y - top;
                if (dx >= 0 && dx < static_cast<int>(c.columns.size()) && dy >= 0 &&
                    dy < static_cast<int>(c.rows.size())) {
                    const int sx = c.columns[static_cast<std::size_t>(dx)];
                    const int sy = c.rows[static_cast<std::size_t>(dy)];
                    const bool inside = sx >= 0 && sx < 6 && sy >= 0 && sy < 4;
                    expected = inside ? SourceValue(sx, sy) : vcl::clBlack;
                }
                ASSERT_EQ(target.Image().at(x, y), expected)
                    << c.what << " at (" << x << ", " << y << ")";
            }
    }
}

} // namespace
