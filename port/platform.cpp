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

} // namespace port
