#include "port/host.h"
#include "port/win32/windows_headers.h"

namespace port {

// The system's millisecond count since start-up; it wraps after 49.7 days, and the timers
// compare ticks by difference, so the wrap does no harm.
std::uint32_t HostPlatform::tickCount() {
    return GetTickCount();
}

core::TimeOfDay HostPlatform::utcTimeOfDay() {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    core::TimeOfDay time;
    time.hours = now.wHour;
    time.minutes = now.wMinute;
    time.seconds = now.wSecond;
    time.milliseconds = now.wMilliseconds;
    return time;
}

} // namespace port
