// The star field with the software extended type against the same frames on the x87 unit:
// both layouts, every amount from 0 to 1023, speeds across the 32-bit wrap both ways and
// depths near +-2^31, each frame's dots and the engine's state the same.
#include "starfield/starfield.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#if defined(VELORIN_LONG_DOUBLE_IS_EXTENDED)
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
};

template <class Number> Dots Frame() {
    Dots dots;
    DrawStarsOf<Number>(dots);
    return dots;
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

} // namespace

#endif
