#pragma once
#include "core/settings.h"
#include "core/timeofday.h"
#include "starfield/real40.h"

#include <algorithm>
#include <cstdint>

// The star field engine: up to 256 stars in a cube about the origin, turned about three axes,
// projected in perspective and moved towards the viewer. Pure computation: it plots through
// whatever set-pixel operation it is given and knows nothing of windows.
namespace starfield {

struct Star {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};

constexpr int StarCount = 256;
constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Grey = 0x808080;

extern Star StarTable[StarCount];
extern std::int16_t ScreenX[StarCount];
extern std::int16_t ScreenY[StarCount];
extern std::uint8_t AngleXZ;
extern std::uint8_t AngleXY;
extern std::uint8_t AngleYZ;
extern const std::int32_t SineTable[256];
extern Real40 ViewDistance;
extern const Real40 EyeOffsetX;
extern const Real40 EyeOffsetY;
extern std::int32_t CentreX;
extern std::int32_t CentreY;

// Seeds the shared generator from the time of day and places stars 0..(amount & 255).
void InitStars(const core::TimeOfDay& utcNow);
void ResetAngles();
void AdvanceAngles();
Real40 SinLookup(std::uint8_t angle);
Real40 CosLookup(std::uint8_t angle);

// One star's dot for this frame, computed by DrawStars' per-star step.
struct Dot {
    std::int32_t px;
    std::int32_t py;
    std::uint32_t colour;
};

// The turn's values as doubles, one copy for each of the step's twelve products in their
// order, and the view distance: for the estimate StepStarsOf takes first, and for the x87 unit,
// whose eight registers the step's values fill and where an extended load is dear, so that it
// multiplies by them straight from memory. A 40-bit value is exactly a double within a double's
// normal range; usable says that all are, far enough inside it that the step's values stay
// clear of the ends of either range, and that the eye sits on the axis. CurrentTurnOf fills
// them; a turn made otherwise takes the step's general way, with the same results.
struct TurnDoubles {
    double values[12] = {};
    double distance = 0;    // the view distance, with the eye offsets zero
    double turnedBound = 0; // what the estimate's bound on a turned value is per unit of size
    bool usable = false;
};

// The lookups depend only on the angles, so a frame takes them once.
template <class Number> struct TurnOf {
    Real40Of<Number> sinXZ, cosXZ, sinXY, cosXY, sinYZ, cosYZ;
    TurnDoubles doubles;
};
using Turn = TurnOf<Arithmetic>;
Turn CurrentTurn();

// Turns, projects and advances star i; returns where and in which colour its dot goes.
Dot StepStar(std::uint8_t i, const Turn& turn);

// The index of the last star a pass visits: the low 8 bits of amount div 2.
inline std::uint8_t LastDrawnStar() {
    return static_cast<std::uint8_t>(settings::amount / 2);
}

// The same step on the same state with the arithmetic of Number, long double (the hardware,
// only where it is the extended format) or Extended: the engine runs one of them, and a test
// holds the two against each other.
template <class Number> TurnOf<Number> CurrentTurnOf();
template <class Number> Dot StepStarOf(std::uint8_t i, const TurnOf<Number>& turn);
// Steps count stars from first on into dots, in one loop so that one star's arithmetic overlaps
// the next's. Where doubles settle a star's dot beyond doubt it takes those, far cheaper than
// the extended step: the results are StepStarOf's, always.
template <class Number>
void StepStarsOf(const TurnOf<Number>& turn, std::uint8_t first, int count, Dot* dots);

// How many stars StepStarsOf's estimate takes at once: 4 where the processor can (x86-64 with
// AVX2), else 2. Either gives the same results; tests take 2 as well, to hold that way too.
extern int EstimateLanes;

extern template TurnOf<Extended> CurrentTurnOf<Extended>();
extern template Dot StepStarOf<Extended>(std::uint8_t, const TurnOf<Extended>&);
extern template void StepStarsOf<Extended>(const TurnOf<Extended>&, std::uint8_t, int, Dot*);
#if defined(VELORIN_LONG_DOUBLE_IS_EXTENDED)
extern template TurnOf<long double> CurrentTurnOf<long double>();
extern template Dot StepStarOf<long double>(std::uint8_t, const TurnOf<long double>&);
extern template void StepStarsOf<long double>(const TurnOf<long double>&, std::uint8_t, int, Dot*);
#endif

// setPixel(column, row, colour) must draw nothing for a point outside its image. A plotter
// with Square(column, row, colour) takes each dot's four pixels in one call instead.
template <class Number, class SetPixel> void DrawStarsOf(SetPixel&& setPixel) {
    const TurnOf<Number> turn = CurrentTurnOf<Number>();
    const int last = LastDrawnStar();
    // A few stars stepped, then plotted: their pixels' stores drain while the next few step.
    constexpr int Batch = 16;
    Dot dots[Batch];
    for (int first = 0; first <= last; first += Batch) {
        const int count = std::min(Batch, last + 1 - first);
        StepStarsOf<Number>(turn, static_cast<std::uint8_t>(first), count, dots);
        for (int k = 0; k < count; ++k) {
            const Dot& dot = dots[k];
            if constexpr (requires { setPixel.Square(dot.px, dot.py, dot.colour); }) {
                setPixel.Square(dot.px, dot.py, dot.colour);
            } else {
                setPixel(dot.px, dot.py, dot.colour);
                setPixel(dot.px + 1, dot.py, dot.colour);
                setPixel(dot.px + 1, dot.py + 1, dot.colour);
                setPixel(dot.px, dot.py + 1, dot.colour);
            }
        }
    }
}

template <class SetPixel> void DrawStars(SetPixel&& setPixel) {
    DrawStarsOf<Arithmetic>(setPixel);
}

} // namespace starfield
