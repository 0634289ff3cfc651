#pragma once
#include "core/timeofday.h"
#include "core/settings.h"
#include "starfield/real40.h"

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

// The lookups depend only on the angles, so a frame takes them once.
struct Turn {
    Real40 sinXZ, cosXZ, sinXY, cosXY, sinYZ, cosYZ;
};
Turn CurrentTurn();

// Turns, projects and advances star i; returns where and in which colour its dot goes.
Dot StepStar(std::uint8_t i, const Turn& turn);

// The index of the last star a pass visits: the low 8 bits of amount div 2.
inline std::uint8_t LastDrawnStar() {
    return static_cast<std::uint8_t>(settings::amount / 2);
}

// setPixel(column, row, colour) must draw nothing for a point outside its image.
template <class SetPixel> void DrawStars(SetPixel&& setPixel) {
    const Turn turn = CurrentTurn();
    const std::uint8_t last = LastDrawnStar();
    for (std::uint8_t i = 0;; ++i) {
        const Dot dot = StepStar(i, turn);
        setPixel(dot.px, dot.py, dot.colour);
        setPixel(dot.px + 1, dot.py, dot.colour);
        setPixel(dot.px + 1, dot.py + 1, dot.colour);
        setPixel(dot.px, dot.py + 1, dot.colour);
        if (i == last) break;
    }
}

} // namespace starfield
