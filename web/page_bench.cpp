// The star step alone in the browser, for the page's benchmark: the engine's DrawStars on the
// engine's own table, with a plotter that only sums what it is given.
#include "core/settings.h"
#include "starfield/starfield.h"

#include <emscripten/emscripten.h>

#include <cstdint>

extern "C" {

// Places the stars of amount (255 draws 128 of them) and draws frames frames of them, turning
// as the saver does. The stars are the engine's one table, so the page stops its session first
// and starts one afresh after. Returns the sum of the dots, which keeps the work from being
// left out.
EMSCRIPTEN_KEEPALIVE std::uint32_t velorin_bench_stars(int amount, int frames) {
    settings::amount = amount;
    settings::speed = 1;
    starfield::ViewDistance = 300.0L;
    starfield::CentreX = 512;
    starfield::CentreY = 384;
    starfield::InitStars({12, 0, 0, 0});
    starfield::ResetAngles();
    std::uint32_t sum = 0;
    for (int f = 0; f < frames; ++f) {
        starfield::DrawStars([&](std::int32_t x, std::int32_t y, std::uint32_t colour) {
            sum += static_cast<std::uint32_t>(x) * 31 + static_cast<std::uint32_t>(y) + colour;
        });
        starfield::AdvanceAngles();
    }
    return sum;
}

} // extern "C"
