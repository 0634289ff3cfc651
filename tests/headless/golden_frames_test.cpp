// Golden frames: the screen after a number of frames, for fixed clocks and settings in both
// layouts with backdrop dots and the frame-rate counter, against hashes kept here. Comparing
// two runs or two builds with each other passes a change they share; these do not.
//
// The counter's digits come from the host's font (FreeType with the fonts scripts/deps.sh
// installs, or the system's under Wine), so each frame has two hashes: one of the whole screen,
// held by the Linux build, and one with the counter's corner blanked, held by both builds. An
// intended change to the picture prints the new hashes to put here.
#include "tests/headless/saver_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Where the counter shows in either layout (at 8, 8 or 20, 20), with room for any font.
constexpr port::Rect CounterCorner{0, 0, 120, 60};

port::Image WithoutCounter(port::Image image) {
    for (std::int32_t y = CounterCorner.top; y < CounterCorner.bottom; ++y)
        for (std::int32_t x = CounterCorner.left; x < CounterCorner.right; ++x) image.row(y)[x] = 0;
    return image;
}

std::string Hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(value));
    return text;
}

struct Golden {
    int frame; // 1 is the first
    std::uint64_t whole, withoutCounter;
};

struct GoldenCase {
    const char* what;
    port::Size screen;
    bool full;
    core::TimeOfDay clock;
    std::vector<Golden> frames;
};

// 255 stars at speed 3 with backdrop dots and the counter; 20 ms of virtual time between
// frames, so the counter's first tick, after frame 50, shows 50 from frame 51 on.
const GoldenCase goldenCases[] = {
    {"windowed",
     {1024, 768},
     false,
     {21, 7, 3, 125},
     {{1, 0x167560E9702072C5, 0x7F6AC25B6E2DB2C5},
      {10, 0xB6029ACD62A6C3E5, 0x1EF7FC3F60B403E5},
      {52, 0x800464BB17DBA0E5, 0xDB94AE52E51BB4E5}}},
    {"full screen",
     {1024, 768},
     true,
     {21, 7, 3, 125},
     {{1, 0x1C627E724E43F325, 0x8557DFE44C513325},
      {10, 0xDD52B774422726E5, 0x464818E6403466E5},
      {52, 0x40417741889BCC1C, 0x73CA025A08F81265}}},
    {"windowed, backdrop read backwards",
     {450, 240},
     false,
     {6, 30, 59, 999},
     {{1, 0xBC93682A10463D15, 0x4C39CA8455DF6E15}, {52, 0x3B4DD5BD531B01C5, 0xC8E984F03B018305}}},
};

TEST_F(SaverTest, GoldenFrames) {
    for (const GoldenCase& c : goldenCases) {
        clock = c.clock;
        start(Ini(255, 3, c.full, true, true), c.screen);
        int shown = 0;
        for (const Golden& golden : c.frames) {
            while (shown < golden.frame) {
                if (shown > 0) platform->advance(20);
                runFrames(1);
                ++shown;
            }
            takeMessages(); // the repaints the frame's tick asked for
            const port::Image screen = platform->screenshot();
            const std::uint64_t withoutCounter = PixelHash(WithoutCounter(screen));
            const std::string where =
                std::string(c.what) + ", frame " + std::to_string(golden.frame);
            EXPECT_EQ(withoutCounter, golden.withoutCounter)
                << where << ": now " << Hex(withoutCounter);
#ifndef _WIN32
            const std::uint64_t whole = PixelHash(screen);
            EXPECT_EQ(whole, golden.whole) << where << ": now " << Hex(whole);
#endif
        }
        TearDown();
    }
}

} // namespace
