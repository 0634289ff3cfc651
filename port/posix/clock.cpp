#include "port/host.h"

#include <time.h>

#include <cstdint>

namespace port {
namespace {

timespec Now(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now;
}

} // namespace

// Milliseconds since an arbitrary start; like the Windows tick count it wraps after 49.7 days,
// and the timers compare ticks by difference, so the wrap does no harm.
std::uint32_t HostPlatform::tickCount() {
    const timespec now = Now(CLOCK_MONOTONIC);
    const auto milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                              static_cast<std::uint64_t>(now.tv_nsec / 1'000'000);
    return static_cast<std::uint32_t>(milliseconds);
}

core::TimeOfDay HostPlatform::utcTimeOfDay() {
    const timespec now = Now(CLOCK_REALTIME);
    constexpr std::int64_t secondsPerDay = 24 * 60 * 60;
    // Floored, so that a clock set before 1970 still gives a time within the day.
    std::int64_t secondOfDay = static_cast<std::int64_t>(now.tv_sec) % secondsPerDay;
    if (secondOfDay < 0) secondOfDay += secondsPerDay;
    core::TimeOfDay time;
    time.hours = static_cast<int>(secondOfDay / 3600);
    time.minutes = static_cast<int>(secondOfDay / 60 % 60);
    time.seconds = static_cast<int>(secondOfDay % 60);
    time.milliseconds = static_cast<int>(now.tv_nsec / 1'000'000);
    return time;
}

} // namespace port
