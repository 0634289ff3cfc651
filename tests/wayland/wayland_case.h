#pragma once
// What every case of the suite shares: the skip when the program has no Wayland backend, and
// how long a start or an end may take.
#include "tests/wayland/wayland_session.h"

#include <gtest/gtest.h>

namespace waytest {

// How long a wait for what must come may take, in ms: generous, as compositors start and draw
// slowly on a loaded machine, and a wait ends as soon as what it waits for is there.
inline constexpr int Soon = 15000;

#define VELORIN_NEEDS_WAYLAND()                                                                    \
    do {                                                                                           \
        if (!waytest::HasWaylandBackend(VELORIN_PROGRAM))                                          \
            GTEST_SKIP() << "the built velorin has no Wayland backend";                            \
    } while (false)

// How many pixels of image are star-coloured: white in front, mid-grey behind.
inline int StarPixels(const port::Image& image) {
    int count = 0;
    for (std::uint32_t p : image.pixels) count += p == 0xFFFFFF || p == 0x808080;
    return count;
}

} // namespace waytest
