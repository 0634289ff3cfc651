#include "port/platform.h"

#include <cstdio>
#include <cstdlib>

namespace port {

namespace {
Platform* current = nullptr;
}

Platform& Current() {
    if (!current) {
        std::fputs("velorin: no platform set\n", stderr);
        std::abort();
    }
    return *current;
}

void SetCurrent(Platform* platform) {
    current = platform;
}

bool Platform::writeProfileStrings(std::string_view section, const ProfileValues& values,
                                   std::string_view file) {
    for (const auto& [key, value] : values) {
        if (!writeProfileString(section, key, value, file)) return false;
    }
    return true;
}

} // namespace port
