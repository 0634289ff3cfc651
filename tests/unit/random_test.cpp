#include "core/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Read during static initialization, before any test has drawn or seeded.
const std::uint32_t stateAtStartup = core::RandomState();

struct Draw {
    std::uint32_t n;
    std::uint32_t state; // after the step
    std::uint32_t value;
};

// Each step is state * 134775813 + 1 (mod 2^32), the value the upper half of state * n.
void ExpectDraws(const std::vector<Draw>& draws) {
    for (const Draw& draw : draws) {
        SCOPED_TRACE(testing::Message() << "Random(" << draw.n << ") to state " << draw.state);
        EXPECT_EQ(core::Random(draw.n), draw.value);
        EXPECT_EQ(core::RandomState(), draw.state);
    }
}

TEST(Random, StateIsZeroWhenTheProcessStarts) {
    EXPECT_EQ(stateAtStartup, 0u);
}

TEST(Random, DrawsFromStateZero) {
    core::SetRandomState(0);
    ExpectDraws({
        {300, 1, 0},             // 1 * 300 >> 32
        {300, 134775814, 9},     // 134775814 * 300 = 40432744200 >> 32
        {300, 3698175007u, 258}, // the step wraps modulo 2^32 from here on
        {1000, 870078620, 202},
        {4294967295u, 1172187917, 1172187916}, // needs the full 64-bit product
        {1, 2884733762u, 0},                   // Random(1) is always 0 but still steps
    });
}

TEST(Random, SeedIsMillisecondsSinceMidnight) {
    core::SeedRandom(12, 34, 56, 789);
    EXPECT_EQ(core::RandomState(), ((12u * 60u + 34u) * 60u + 56u) * 1000u + 789u);
    ExpectDraws({
        {100, 2099557098u, 48},
        {100, 1162356371, 27},
        {4294967295u, 1524927712, 1524927711},
    });

    core::SeedRandom(23, 59, 59, 999);
    EXPECT_EQ(core::RandomState(), 86399999u);
    ExpectDraws({{640, 3106359292u, 462}});

    core::SeedRandom(0, 0, 0, 0);
    EXPECT_EQ(core::RandomState(), 0u);
}

TEST(Random, SameStateGivesSameSequence) {
    core::SetRandomState(0xDEADBEEFu);
    const std::uint32_t first[] = {core::Random(1000), core::Random(1000), core::Random(1000)};
    core::SetRandomState(0xDEADBEEFu);
    for (std::uint32_t value : first) EXPECT_EQ(core::Random(1000), value);
}

} // namespace
