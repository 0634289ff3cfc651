/*
 * Measures how many frames a second the headless program composes, full screen and windowed, and
 * sets each rate against two plain memory copies of the same frame area. Both timing loops work in
 * batches of ten between clock readings, so reading the clock weighs little in the result.
 */
#include "tools/frame_bench.h"

#include "saver/frame_geometry.h"
#include "tools/frame_runner.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tools {

namespace {

using Clock = std::chrono::steady_clock;
// A least time, not an exact one: a loop stops at the first batch that ends past it, and the rate
// is divided by the time really taken.
constexpr auto Budget = std::chrono::milliseconds(1500);

double FramesPerSecond(FrameRunner& runner) {
    for (int i = 0; i < 20; ++i) runner.NextFrame(); // warm caches and the backdrop
    long frames = 0;
    const auto start = Clock::now();
    auto now = start;
    while (now - start < Budget) {
        for (int i = 0; i < 10; ++i) runner.NextFrame();
        frames += 10;
        now = Clock::now();
    }
    return static_cast<double>(frames) / std::chrono::duration<double>(now - start).count();
}

// What a frame must move at the least: the frame area out of the backdrop, then into the window.
double BaselinePerSecond(port::Size frame) {
    const std::size_t bytes =
        static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 4;
    std::vector<unsigned char> backdrop(bytes, 1), composed(bytes), window(bytes);
    long copies = 0;
    const auto start = Clock::now();
    auto now = start;
    while (now - start < Budget) {
        for (int i = 0; i < 10; ++i) {
            std::memcpy(composed.data(), backdrop.data(), bytes);
            // One byte changes at a moving place, so no two rounds in a row copy quite the same
            // data.
            composed[static_cast<std::size_t>(copies + i) % bytes] ^= 1;
            std::memcpy(window.data(), composed.data(), bytes);
        }
        copies += 10;
        now = Clock::now();
    }
    // The volatile read uses the copied bytes; without a use, the optimiser could drop the copies.
    volatile unsigned char sink = window[static_cast<std::size_t>(copies) % bytes];
    (void)sink;
    return static_cast<double>(copies) / std::chrono::duration<double>(now - start).count();
}

} // namespace

void RunFrameBenchmark(const FrameOptions& base) {
    for (const bool full : {true, false}) {
        FrameOptions options = base;
        options.full = full;
        options.fps = false;
        double fps = 0;
        {
            // The layout reaches the program through the settings text made here. The inner scope
            // ends the program before the baseline is timed and before the next runner starts.
            FrameRunner runner(options, SettingsText(options));
            fps = FramesPerSecond(runner);
        }
        const port::Size frame = FrameGeometryFor(full, options.screen).frame;
        const double baseline = BaselinePerSecond(frame);
        // At 500 frames/s a frame takes 2000 us; with a baseline of 1000/s it costs 2.000x.
        std::printf("%-11s %dx%d frame %dx%d: %9.1f frames/s (%8.2f us a frame), memcpy "
                    "baseline %9.1f/s, frame costs %.3fx the baseline\n",
                    full ? "full screen" : "windowed", options.screen.width, options.screen.height,
                    frame.width, frame.height, fps, 1e6 / fps, baseline, baseline / fps);
        std::fflush(stdout);
    }
}

} // namespace tools
