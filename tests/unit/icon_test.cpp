// The program's picture at the sizes it is shown: transparent around a round sky, a bright
// star that still reads at 16 pixels, and smooth edges.
#include "core/icon.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

std::uint32_t Alpha(std::uint32_t p) {
    return p >> 24;
}
// Rec. 601 brightness, 0 to 255.
std::uint32_t Brightness(std::uint32_t p) {
    return (299 * ((p >> 16) & 0xFF) + 587 * ((p >> 8) & 0xFF) + 114 * (p & 0xFF)) / 1000;
}

TEST(Icon, TransparentAroundABrightStarAtEverySize) {
    for (const std::int32_t size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const auto pixels = core::IconPixels(size);
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(size * size));
        const auto at = [&](std::int32_t x, std::int32_t y) { return pixels[y * size + x]; };
        for (const std::uint32_t corner :
             {at(0, 0), at(size - 1, 0), at(0, size - 1), at(size - 1, size - 1)})
            EXPECT_EQ(Alpha(corner), 0u);
        // The star's middle: opaque and bright.
        const std::uint32_t middle = at(size / 2, size * 9 / 16);
        EXPECT_EQ(Alpha(middle), 255u);
        EXPECT_GT(Brightness(middle), 200u);
        int opaque = 0, bright = 0, edge = 0;
        for (const std::uint32_t p : pixels) {
            opaque += Alpha(p) == 255;
            bright += Alpha(p) == 255 && Brightness(p) > 160;
            edge += Alpha(p) > 0 && Alpha(p) < 255;
        }
        // A picture, not a black square: a good part of it bright, its round edge smoothed.
        EXPECT_GT(bright * 100, opaque * 15) << bright << " of " << opaque;
        EXPECT_LT(bright * 100, opaque * 60) << bright << " of " << opaque;
        EXPECT_GT(edge, size / 2);
    }
    EXPECT_TRUE(core::IconPixels(0).empty());
}

} // namespace
