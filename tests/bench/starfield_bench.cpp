#include "port/image.h"
#include "starfield/starfield.h"

#include <benchmark/benchmark.h>

// DrawStars into a full-screen frame, as the saver calls it: ns per star is the figure. With
// the engine's own arithmetic, and with the software extended type (what processors without
// the x87 format run).
template <class Number> static void DrawStarsWith(benchmark::State& state) {
    settings::amount = static_cast<std::int32_t>(state.range(0) * 2 - 1);
    settings::speed = 1;
    starfield::ViewDistance = 300.0L;
    starfield::CentreX = 512;
    starfield::CentreY = 384;
    starfield::InitStars({12, 0, 0, 0});
    port::Image frame(1024, 768);
    for (auto _ : state) {
        starfield::DrawStarsOf<Number>([&](std::int32_t x, std::int32_t y, std::uint32_t colour) {
            if (frame.contains(x, y)) frame.row(y)[x] = colour;
        });
        starfield::AdvanceAngles();
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
static void BM_DrawStars(benchmark::State& state) {
    DrawStarsWith<starfield::Arithmetic>(state);
}
BENCHMARK(BM_DrawStars)->Arg(128)->Arg(256);

static void BM_DrawStarsSoftware(benchmark::State& state) {
    DrawStarsWith<starfield::Extended>(state);
}
BENCHMARK(BM_DrawStarsSoftware)->Arg(128)->Arg(256);

// The extended step alone, as a star whose estimate is in doubt takes it: ns per star.
template <class Number> static void StepWith(benchmark::State& state) {
    settings::amount = 511;
    settings::speed = 1;
    starfield::ViewDistance = 300.0L;
    starfield::InitStars({12, 0, 0, 0});
    for (auto _ : state) {
        const starfield::TurnOf<Number> turn = starfield::CurrentTurnOf<Number>();
        for (int i = 0; i < starfield::StarCount; ++i)
            benchmark::DoNotOptimize(
                starfield::StepStarOf<Number>(static_cast<std::uint8_t>(i), turn));
        starfield::AdvanceAngles();
    }
    state.SetItemsProcessed(state.iterations() * starfield::StarCount);
}
static void BM_Step(benchmark::State& state) {
    StepWith<starfield::Arithmetic>(state);
}
BENCHMARK(BM_Step);
static void BM_StepSoftware(benchmark::State& state) {
    StepWith<starfield::Extended>(state);
}
BENCHMARK(BM_StepSoftware);

BENCHMARK_MAIN();
