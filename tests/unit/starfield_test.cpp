#include "port/image.h"
#include "starfield/starfield.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace starfield;

namespace {

// A small recording image: the engine plots through its bounds-checked setter.
struct Canvas {
    port::Image image;
    int calls = 0;
    Canvas(int w, int h) : image(w, h, 0) {}
    void operator()(std::int32_t x, std::int32_t y, std::uint32_t colour) {
        ++calls;
        if (image.contains(x, y)) image.row(y)[x] = colour;
    }
};

class StarfieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& s : StarTable) s = {};
        for (auto& v : ScreenX) v = 0;
        for (auto& v : ScreenY) v = 0;
        ResetAngles();
        ViewDistance = 400.0L;
        CentreX = 50;
        CentreY = 40;
        settings::amount = 0;
        settings::speed = 0;
    }
    // Star 0 alone, unturned (angle 0 leaves every star where it is).
    void placeOnly(Star star) {
        settings::amount = 0;
        StarTable[0] = star;
    }
};

TEST_F(StarfieldTest, SineTableIsAHundredTimesTheSineOverAPeriodOf255Entries) {
    EXPECT_EQ(SineTable[1], 2);
    EXPECT_EQ(SineTable[2], 5);
    for (int i = 60; i <= 67; ++i) EXPECT_EQ(SineTable[i], 100) << i;
    EXPECT_EQ(SineTable[127], 1);
    EXPECT_EQ(SineTable[128], -1);
    for (int i = 188; i <= 195; ++i) EXPECT_EQ(SineTable[i], -100) << i;
    EXPECT_EQ(SineTable[254], -2);
    EXPECT_EQ(SineTable[255], 0);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(SineTable[i], std::lround(100 * std::sin(2 * std::numbers::pi * i / 255))) << i;
}

TEST_F(StarfieldTest, LookupsUseThePeriodOf255) {
    EXPECT_EQ(static_cast<long double>(CosLookup(255)), -1.0L);
    EXPECT_EQ(static_cast<long double>(CosLookup(0)), -1.0L);
    EXPECT_EQ(static_cast<long double>(SinLookup(255)), 0.0L);
    EXPECT_EQ(static_cast<long double>(SinLookup(64)), 1.0L);
    // 0.02 is stored with a 40-bit significand, not as the extended product 0xA.3D70A3D70A3D70Ap-9.
    EXPECT_EQ(static_cast<long double>(SinLookup(1)), 0xA.3D70A3D71p-9L);
}

TEST(Real40Test, RoundsToNearestWithTiesToEven) {
    const long double one = 1.0L;
    const long double ulp = std::ldexp(1.0L, -39); // one unit in the 40th bit at 1.0
    struct Case {
        long double in, out;
    } cases[] = {
        {one + ulp, one + ulp},
        {one + ulp / 2, one},                     // a tie, down to the even neighbour
        {one + 3 * ulp / 2, one + 2 * ulp},       // a tie, up to the even neighbour
        {one + ulp / 2 + ulp / 1024, one + ulp},  // above half: up
        {one + ulp / 2 - ulp / 1024, one},        // below half: down
        {-(one + 3 * ulp / 2), -(one + 2 * ulp)}, // symmetric for negatives
        {2.0L - ulp / 4, 2.0L},                   // carries into the exponent
        {0.0L, 0.0L},
        {150.0L, 150.0L},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<long double>(Real40(c.in)), c.out) << (double)c.in;
}

TEST_F(StarfieldTest, PlacedAndDrawnStarCounts) {
    struct Case {
        std::int32_t amount;
        int placed, drawn;
    } cases[] = {{0, 1, 1},      {1, 2, 1},       {35, 36, 18}, {255, 256, 128}, {256, 1, 129},
                 {300, 45, 151}, {511, 256, 256}, {-1, 256, 1}, {-3, 254, 256}};
    for (const auto& c : cases) {
        for (auto& s : StarTable) s = {1000, 1000, 1000}; // never a placed value
        settings::amount = c.amount;
        InitStars({});
        int placed = 0;
        for (const auto& s : StarTable) {
            if (s.x == 1000) continue;
            ++placed;
            EXPECT_TRUE(s.x >= -150 && s.x <= 149 && s.y >= -150 && s.y <= 149 && s.z >= -150 &&
                        s.z <= 149);
        }
        EXPECT_EQ(placed, c.placed) << c.amount;
        for (int i = 0; i < placed; ++i) EXPECT_NE(StarTable[i].x, 1000) << c.amount << " " << i;
        Canvas canvas(8, 8);
        DrawStars(canvas);
        EXPECT_EQ(canvas.calls, 4 * c.drawn) << c.amount;
    }
}

TEST_F(StarfieldTest, InitStarsPlacesEachStarXThenYThenZFromTheClock) {
    // 01:02:03.004 seeds 3723004; each coordinate is a draw from 0 to 299, less 150.
    settings::amount = 1;
    InitStars({1, 2, 3, 4});
    EXPECT_EQ(StarTable[0].x, 41);
    EXPECT_EQ(StarTable[0].y, -67);
    EXPECT_EQ(StarTable[0].z, 65);
    EXPECT_EQ(StarTable[1].x, -22);
    EXPECT_EQ(StarTable[1].y, -33);
    EXPECT_EQ(StarTable[1].z, -12);
    EXPECT_EQ(StarTable[2].x, 0); // beyond amount: left alone
}

TEST_F(StarfieldTest, ZAdvance) {
    struct Case {
        std::int32_t z, speed, after;
    } cases[] = {
        {149, 1, 150},                     // 150 stays
        {150, 1, -150},                    // 151 goes back to the far face
        {150, 0, 150},                     // speed 0 never moves
        {-150, -7, -157},                  // negative speed moves away and never returns
        {INT32_MIN + 3, -5, -150},         // wraps to a large positive value, then reset
        {INT32_MAX - 1, 5, INT32_MIN + 3}, // signed 32-bit wrap going up
        {-150, 400, -150},                 // above 300: every star stays at -150
        {0, 301, -150},
    };
    for (const auto& c : cases) {
        placeOnly({0, 0, c.z});
        settings::speed = c.speed;
        Canvas canvas(4, 4);
        DrawStars(canvas);
        EXPECT_EQ(StarTable[0].z, c.after) << c.z << " + " << c.speed;
    }
}

TEST_F(StarfieldTest, ProjectionAndColour) {
    struct Case {
        Star star;
        std::int16_t sx, sy;
        std::uint32_t colour;
    } cases[] = {
        {{100, 50, 100}, 133, 66, White},     // 400*100/300, truncated
        {{-100, -50, 100}, -133, -66, White}, // negative offsets truncate toward zero
        {{9, -9, -3600}, 0, 0, Grey},         // 0.9 and -0.9 both give 0
        {{10, 10, 0}, 10, 10, White},         // the screen plane itself counts as in front
        {{10, 10, -1}, 9, 9, Grey},
    };
    CentreX = 200;
    CentreY = 200;
    for (const auto& c : cases) {
        placeOnly(c.star);
        Canvas canvas(400, 400);
        DrawStars(canvas);
        EXPECT_EQ(ScreenX[0], c.sx) << c.star.x;
        EXPECT_EQ(ScreenY[0], c.sy) << c.star.y;
        const int px = CentreX + c.sx, py = CentreY + c.sy;
        EXPECT_EQ(canvas.image.at(px, py), c.colour);
        EXPECT_EQ(canvas.image.at(px + 1, py + 1), c.colour);
    }
}

TEST_F(StarfieldTest, DepthAtTheViewDistanceKeepsTheOldOffsets) {
    placeOnly({30, 30, 400});
    ScreenX[0] = 7;
    ScreenY[0] = -3;
    Canvas canvas(100, 100);
    DrawStars(canvas);
    EXPECT_EQ(ScreenX[0], 7);
    EXPECT_EQ(ScreenY[0], -3);
    EXPECT_EQ(canvas.image.at(CentreX + 7, CentreY - 3), White);
}

TEST_F(StarfieldTest, DotsPartlyOutsideAreDrawnInPart) {
    // The dot's left column lands on column -1, its right one on column 0.
    CentreX = -1;
    CentreY = 0;
    placeOnly({0, 0, 0});
    Canvas canvas(4, 4);
    DrawStars(canvas);
    EXPECT_EQ(canvas.image.at(0, 0), White);
    EXPECT_EQ(canvas.image.at(0, 1), White);
    EXPECT_EQ(canvas.image.at(1, 0), 0u);
}

TEST_F(StarfieldTest, LaterStarsWinWhereDotsOverlap) {
    settings::amount = 2; // stars 0 and 1, both never placed: one shared position
    StarTable[1] = {0, 0, -1};
    Canvas canvas(100, 100);
    DrawStars(canvas);
    EXPECT_EQ(canvas.image.at(CentreX, CentreY), Grey);
}

TEST_F(StarfieldTest, AnglesWrapAndTheTurnAtZeroAnd255IsTheSame) {
    for (int i = 0; i < 255; ++i) AdvanceAngles();
    EXPECT_EQ(AngleXZ, 255);
    EXPECT_EQ(AngleXY, 255);
    EXPECT_EQ(AngleYZ, 255);
    placeOnly({100, 50, 100});
    Canvas at255(200, 200);
    DrawStars(at255);
    const std::int16_t x255 = ScreenX[0];
    AdvanceAngles();
    EXPECT_EQ(AngleXZ, 0);
    StarTable[0] = {100, 50, 100};
    Canvas at0(200, 200);
    DrawStars(at0);
    EXPECT_EQ(ScreenX[0], x255);
    EXPECT_EQ(at0.image.pixels, at255.image.pixels);
}

TEST_F(StarfieldTest, TurnedStarsLandOnPinnedOffsets) {
    // One star at a time, speed 0, eye distance 400; the offsets are from the centre.
    struct Case {
        int turns;
        Star star;
        std::int16_t screenX, screenY;
    } cases[] = {
        {0, {100, 50, 100}, 133, 66}, // unturned: 400 * 100 / 300 and 400 * 50 / 300
        {37, {-120, 77, 33}, 50, -61},
        {91, {10, -140, -150}, -38, -241},
        {200, {-150, -150, 149}, 192, -290},
    };
    for (const Case& c : cases) {
        ResetAngles();
        for (int i = 0; i < c.turns; ++i) AdvanceAngles();
        placeOnly(c.star);
        Canvas canvas(300, 300);
        DrawStars(canvas);
        EXPECT_EQ(ScreenX[0], c.screenX) << "after " << c.turns << " turns";
        EXPECT_EQ(ScreenY[0], c.screenY) << "after " << c.turns << " turns";
    }
}

TEST_F(StarfieldTest, StarsAfterFramesAtAFixedClock) {
    // The saver's windowed layout on 1024 x 768, 255 stars at speed 3, started at 21:07:03.125.
    settings::amount = 255;
    settings::speed = 3;
    CentreX = 332;
    CentreY = 304;
    InitStars({21, 7, 3, 125});
    struct Pinned {
        int frames, star;
        std::int16_t screenX, screenY;
        std::int32_t z;
    } pinned[] = {
        {1, 0, -151, -93, 45},    {1, 1, 67, -4, -90},      {1, 64, 2, -4, -72},
        {1, 127, 80, 101, -34},   {37, 0, -53, -241, -150}, {37, 1, 28, 8, 18},
        {37, 64, 12, -28, 36},    {37, 127, 144, 8, 74},    {300, 0, -105, -137, 33},
        {300, 1, -28, 119, -102}, {300, 64, -42, 73, -84},  {300, 127, 96, 110, -45},
    };
    Canvas canvas(664, 578);
    int frames = 0;
    for (const Pinned& p : pinned) {
        for (; frames < p.frames; ++frames) {
            DrawStars(canvas);
            AdvanceAngles();
        }
        EXPECT_EQ(ScreenX[p.star], p.screenX) << "star " << p.star << ", frame " << p.frames;
        EXPECT_EQ(ScreenY[p.star], p.screenY) << "star " << p.star << ", frame " << p.frames;
        EXPECT_EQ(StarTable[p.star].z, p.z) << "star " << p.star << ", frame " << p.frames;
    }
}

} // namespace
