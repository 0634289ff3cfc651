/*
 * Keeps the one platform pointer that Current hands out, and gives two batch calls default bodies
 * that loop over the backend's own single-item calls.
 */
#include "port/platform.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace port {

namespace {
// Not owned: nothing here deletes it, so the object must outlive its use through Current.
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

void Platform::presentRects(WindowId window, const Image& image, std::span<const Rect> rects,
                            Point offset) {
    for (const Rect& rect : rects) {
        // Summed in 64 bits: 2147483647 + 1 stays 2147483648, which the cast below changes, so
        // that rectangle is skipped.
        const std::int64_t x = std::int64_t{offset.x} + rect.left;
        const std::int64_t y = std::int64_t{offset.y} + rect.top;
        // Beyond the 32-bit range is beyond every client area.
        if (x != static_cast<std::int32_t>(x) || y != static_cast<std::int32_t>(y)) continue;
        present(window, image, rect, {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)});
    }
}

bool Platform::writeProfileStrings(std::string_view section, const ProfileValues& values,
                                   std::string_view file) {
    for (const auto& [key, value] : values) {
        // Keys written before the refused one stay written.
        if (!writeProfileString(section, key, value, file)) return false;
    }
    return true;
}

} // namespace port
