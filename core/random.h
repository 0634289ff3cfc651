#pragma once
#include <cstdint>

namespace core {

// The one process-wide pseudo-random generator: a 32-bit linear congruential state that
// starts at 0, so everything drawn before the first clock seed is the same on every run.
std::uint32_t RandomState();
void SetRandomState(std::uint32_t state);

// A whole number from 0 to n - 1: the state steps first, then the upper half of state * n.
std::uint32_t Random(std::uint32_t n);

// Seeds from a UTC time of day: the milliseconds since midnight.
void SeedRandom(int hours, int minutes, int seconds, int milliseconds);

} // namespace core
