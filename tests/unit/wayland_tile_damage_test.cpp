// The Wayland backend's record of what changed: every buffer shown must equal the picture, the
// damage must cover everything that differs from what was shown before, and a small change
// must cost a small copy, whichever buffers the compositor still holds.
#include "port/image.h"
#include "port/wayland/tile_damage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using port::Image;
using port::Rect;
using port::Size;
using port::wayland::TileDamage;

// A compositor's view of a surface: buffers the client fills, and the screen it shows.
struct Surface {
    Image picture;
    TileDamage tiles;
    std::vector<Image> buffers;
    Image screen;

    explicit Surface(Size size)
        : picture(size.width, size.height), screen(size.width, size.height, 0xDEAD) {
        tiles.reset(size);
    }

    void change(const Rect& rect, port::Colour colour) {
        const Rect clipped = port::Intersect(rect, picture.bounds());
        for (std::int32_t y = clipped.top; y < clipped.bottom; ++y)
            for (std::int32_t x = clipped.left; x < clipped.right; ++x) picture.row(y)[x] = colour;
        tiles.touch(rect);
    }

    // Commits buffer (made when new); returns the pixels copied and damaged.
    std::pair<long, long> commit(std::size_t buffer) {
        while (buffers.size() <= buffer) {
            tiles.addBuffer();
            buffers.emplace_back(picture.width, picture.height, 0xBAD);
        }
        Image& target = buffers[buffer];
        long copied = 0;
        long damaged = 0;
        std::vector<Rect> damage;
        tiles.commit(
            buffer,
            [&](const Rect& rect) {
                for (std::int32_t y = rect.top; y < rect.bottom; ++y)
                    for (std::int32_t x = rect.left; x < rect.right; ++x)
                        target.row(y)[x] = picture.at(x, y);
                copied += static_cast<long>(rect.width()) * rect.height();
            },
            [&](const Rect& rect) {
                damage.push_back(rect);
                damaged += static_cast<long>(rect.width()) * rect.height();
            });
        // The compositor repaints only what was damaged.
        for (const Rect& rect : damage)
            for (std::int32_t y = rect.top; y < rect.bottom; ++y)
                for (std::int32_t x = rect.left; x < rect.right; ++x)
                    screen.row(y)[x] = target.at(x, y);
        return {copied, damaged};
    }
};

struct RotationCase {
    const char* name;
    Size size;
    std::size_t buffers; // taken in turn, as the compositor releases them
    int changesPerCommit;
};

void PrintTo(const RotationCase& c, std::ostream* out) {
    *out << c.name;
}

class TileDamageRotation : public ::testing::TestWithParam<RotationCase> {};

TEST_P(TileDamageRotation, TheScreenAlwaysShowsThePicture) {
    const RotationCase& c = GetParam();
    Surface surface(c.size);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(-20, c.size.width + 20);
    std::uniform_int_distribution<int> y(-20, c.size.height + 20);
    std::uniform_int_distribution<int> side(0, 40);
    std::uniform_int_distribution<std::size_t> pick(0, c.buffers - 1);
    for (int commit = 0; commit < 200; ++commit) {
        for (int i = 0; i < c.changesPerCommit; ++i) {
            const int left = x(random);
            const int top = y(random);
            surface.change({left, top, left + side(random), top + side(random)},
                           static_cast<port::Colour>(random() & 0xFFFFFF));
        }
        // Not always in turn: the compositor may hold any buffer a while longer.
        surface.commit(commit % 3 == 0 ? pick(random) : commit % c.buffers);
        ASSERT_EQ(surface.screen.pixels, surface.picture.pixels) << "after commit " << commit;
        EXPECT_FALSE(surface.tiles.pending());
    }
}

INSTANTIATE_TEST_SUITE_P(Buffers, TileDamageRotation,
                         ::testing::Values(RotationCase{"TwoBuffers", {320, 200}, 2, 5},
                                           RotationCase{"ThreeBuffersOddSize", {317, 203}, 3, 3},
                                           RotationCase{"FourBuffersTiny", {5, 3}, 4, 1},
                                           RotationCase{
                                               "ManyChangesBetweenCommits", {256, 160}, 2, 60}),
                         [](const auto& param) { return param.param.name; });

TEST(TileDamage, ASmallChangeCostsItsTileInEveryBuffer) {
    Surface surface({3840, 2160});
    surface.commit(0);
    surface.commit(1);
    surface.change({1000, 500, 1003, 503}, 0xFFFFFF);
    constexpr long Tile = TileDamage::TileSize * TileDamage::TileSize;
    EXPECT_EQ(surface.commit(0), std::make_pair(Tile, Tile));
    // The other buffer catches up on the same tile; nothing changed since the last commit.
    EXPECT_EQ(surface.commit(1), std::make_pair(Tile, 0L));
    EXPECT_EQ(surface.screen.pixels, surface.picture.pixels);
}

TEST(TileDamage, ChangesOutsideThePictureAreNoChange) {
    Surface surface({64, 64});
    surface.commit(0);
    surface.change({-10, -10, 0, 0}, 0xFFFFFF);
    surface.change({64, 0, 80, 64}, 0xFFFFFF);
    surface.change({10, 10, 10, 20}, 0xFFFFFF);
    EXPECT_FALSE(surface.tiles.pending());
    EXPECT_EQ(surface.commit(0), std::make_pair(0L, 0L));
}

TEST(TileDamage, ANewBufferIsFilledWhole) {
    Surface surface({100, 50});
    surface.commit(0);
    surface.change({0, 0, 1, 1}, 0x123456);
    EXPECT_EQ(surface.commit(1).first, 100L * 50);
    EXPECT_EQ(surface.screen.pixels, surface.picture.pixels);
}

} // namespace
