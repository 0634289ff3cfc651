// The star field's frames two ways: DrawStars, which takes a double estimate wherever it is
// beyond doubt, against the extended step star by star; and the extended step with the
// software type against the x87 unit: both layouts, every amount from 0 to 1023, speeds across
// the 32-bit wrap both ways and depths near +-2^31, each frame's dots and the engine's state
// the same.
#include "starfield/starfield.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#if defined(_WIN32)
#include <float.h>
#endif

namespace {

using namespace starfield;

struct EngineState {
    std::vector<Star> stars;
    std::vector<std::int16_t> screenX, screenY;

    static EngineState Take() {
        return {{StarTable, StarTable + StarCount},
                {ScreenX, ScreenX + StarCount},
                {ScreenY, ScreenY + StarCount}};
    }
    void Put() const {
        std::copy(stars.begin(), stars.end(), StarTable);
        std::copy(screenX.begin(), screenX.end(), ScreenX);
        std::copy(screenY.begin(), screenY.end(), ScreenY);
    }
    bool operator==(const EngineState& other) const {
        auto sameStar = [](const Star& a, const Star& b) {
            return a.x == b.x && a.y == b.y && a.z == b.z;
        };
        return std::equal(stars.begin(), stars.end(), other.stars.begin(), sameStar) &&
               screenX == other.screenX && screenY == other.screenY;
    }
};

// A frame as the pixels it sets, in order.
struct Dots {
    std::vector<std::int64_t> calls;
    void operator()(std::int32_t x, std::int32_t y, std::uint32_t colour) {
        calls.push_back(x);
        calls.push_back(y);
        calls.push_back(colour);
    }
    bool operator==(const Dots&) const = default;
};

// The frame DrawStars makes, by the extended step alone.
template <class Number> Dots SteppedFrame() {
    Dots dots;
    const TurnOf<Number> turn = CurrentTurnOf<Number>();
    for (int i = 0; i <= LastDrawnStar(); ++i) {
        const Dot dot = StepStarOf<Number>(static_cast<std::uint8_t>(i), turn);
        dots(dot.px, dot.py, dot.colour);
        dots(dot.px + 1, dot.py, dot.colour);
        dots(dot.px + 1, dot.py + 1, dot.colour);
        dots(dot.px, dot.py + 1, dot.colour);
    }
    return dots;
}

// Whether DrawStars' frame and its state after it are the extended step's.
::testing::AssertionResult DrawnAsStepped() {
    const EngineState before = EngineState::Take();
    Dots drawn;
    DrawStarsOf<Arithmetic>(drawn);
    const EngineState afterDrawn = EngineState::Take();
    before.Put();
    const Dots stepped = SteppedFrame<Arithmetic>();
    if (drawn == stepped && EngineState::Take() == afterDrawn) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "DrawStars differs from the step";
}

// Whole frames, most of them at angles and depths where no estimate is in doubt, some where
// many are: at angle 0 the quotients of whole coordinates are often whole numbers, and a star
// with z 0 lies on the screen plane.
TEST(StarfieldEstimate, DrawStarsIsTheStepStarByStar) {
#if defined(_WIN32)
    _control87(_PC_64, _MCW_PC);
#endif
    struct Case {
        const char* name;
        long double distance;
        std::int32_t speed;
        int frames;
        // Places star i, given a random generator.
        Star (*place)(int i, std::mt19937& random);
    };
    const auto inCube = [](int, std::mt19937& random) {
        const auto coordinate = [&] { return static_cast<std::int32_t>(random() % 300) - 150; };
        return Star{coordinate(), coordinate(), coordinate()};
    };
    const Case cases[] = {
        {"the saver's full screen", 300.0L, 1, 300, inCube},
        {"the saver's window", 400.0L, 3, 300, inCube},
        {"backwards", 400.0L, -7, 100, inCube},
        {"far depths", 300.0L, 150, 60,
         [](int i, std::mt19937& random) {
             return Star{i - 128, 127 - i, static_cast<std::int32_t>(random())};
         }},
        {"at and next to the eye's distance", 400.0L, 0, 2,
         [](int i, std::mt19937&) {
             return Star{i % 17 - 8, i % 5 - 2, 398 + i % 5};
         }},
        {"on the axis", 400.0L, 1, 60,
         [](int i, std::mt19937&) {
             return Star{0, 0, i - 128};
         }},
        {"an eye at the screen", 0.0L, 1, 30, inCube},
        {"an eye very near", 0.5L, 1, 30, inCube},
        {"an eye very far", 1e6L, 1, 30, inCube},
        {"an eye behind the stars", -400.0L, 1, 30, inCube},
        {"an eye beyond the doubles' reach", 0x1p600L, 1, 5, inCube},
    };
    // The estimate as wide as this processor takes it, and two stars at a time too.
    struct Widest {
        const int lanes = EstimateLanes;
        ~Widest() { EstimateLanes = lanes; }
    } widest;
    std::vector<int> ways{widest.lanes};
    if (widest.lanes != 2) ways.push_back(2);
    for (const int lanes : ways) {
        EstimateLanes = lanes;
        for (const Case& c : cases) {
            std::mt19937 random(2027);
            settings::amount = 511;
            settings::speed = c.speed;
            ViewDistance = c.distance;
            CentreX = 512;
            CentreY = 384;
            for (int i = 0; i < StarCount; ++i) StarTable[i] = c.place(i, random);
            ResetAngles();
            for (int frame = 0; frame < c.frames; ++frame) {
                ASSERT_TRUE(DrawnAsStepped())
                    << c.name << ", frame " << frame << ", " << lanes << " lanes";
                AdvanceAngles();
            }
        }
    }
}

#if defined(VELORIN_LONG_DOUBLE_IS_EXTENDED)

template <class Number> Dots Frame() {
    return SteppedFrame<Number>();
}

TEST(StarfieldArithmetics, SoftwareFramesAreTheHardwareFrames) {
#if defined(_WIN32)
    _control87(_PC_64, _MCW_PC);
#endif
    const std::int32_t speeds[] = {1,
                                   3,
                                   -1,
                                   -7,
                                   0,
                                   150,
                                   301,
                                   1 << 30,
                                   INT32_MAX,
                                   INT32_MIN,
                                   -(1 << 30),
                                   INT32_MAX - 100,
                                   INT32_MIN + 100,
                                   2'000'000'000,
                                   -2'000'000'000};
    constexpr int speedCount = sizeof speeds / sizeof speeds[0];
    std::mt19937 random(2031);
    int frames = 0, differences = 0;
    for (std::int32_t amount = 0; amount < 1024 && differences < 5; ++amount) {
        const bool full = (amount & 1) != 0;
        settings::amount = amount;
        settings::speed = speeds[(amount / 2) % speedCount];
        ViewDistance = full ? 300.0L : 400.0L;
        CentreX = full ? 512 : 332;
        CentreY = full ? 384 : 304;
        InitStars({amount % 24, amount % 60, (amount * 7) % 60, amount});
        AngleXZ = AngleXY = AngleYZ = static_cast<std::uint8_t>(amount * 37);
        // Now and then depths far out, where the projection leaves 16 bits or the 32-bit range.
        if (amount % 3 == 0)
            for (int i = 0; i < StarCount; i += 1 + static_cast<int>(random() % 8))
                StarTable[i].z = static_cast<std::int32_t>(random() >> (random() % 4)) |
                                 (random() & 1 ? INT32_MIN : 0);
        // And a star at the eye's distance or next to it: skipped or projected far out.
        if (amount % 7 == 0) StarTable[0].z = (full ? 300 : 400) + amount % 5 - 2;
        for (int frame = 0; frame < 3; ++frame, ++frames) {
            const EngineState before = EngineState::Take();
            const Dots hardware = Frame<long double>();
            const EngineState afterHardware = EngineState::Take();
            before.Put();
            const Dots software = Frame<Extended>();
            if (hardware.calls != software.calls || !(EngineState::Take() == afterHardware)) {
                ++differences;
                ADD_FAILURE() << "amount " << amount << ", speed " << settings::speed << ", frame "
                              << frame << ": the two arithmetics differ";
            }
            AdvanceAngles();
        }
    }
    EXPECT_EQ(frames, 3 * 1024);
}

#endif

} // namespace
