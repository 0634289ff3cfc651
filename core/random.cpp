#include "core/random.h"

namespace core {
namespace {

// constinit: the state is zero before any static initializer of another file can draw from it.
constinit std::uint32_t state = 0;

constexpr std::uint32_t multiplier = 134775813u;

} // namespace

std::uint32_t RandomState() {
    return state;
}

void SetRandomState(std::uint32_t newState) {
    state = newState;
}

std::uint32_t Random(std::uint32_t n) {
    // Unsigned arithmetic wraps modulo 2^32, which is exactly the generator's step.
    state = state * multiplier + 1u;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(state) * n) >> 32);
}

void SeedRandom(int hours, int minutes, int seconds, int milliseconds) {
    const auto h = static_cast<std::uint32_t>(hours);
    const auto m = static_cast<std::uint32_t>(minutes);
    const auto s = static_cast<std::uint32_t>(seconds);
    const auto ms = static_cast<std::uint32_t>(milliseconds);
    state = ((h * 60u + m) * 60u + s) * 1000u + ms;
}

} // namespace core
