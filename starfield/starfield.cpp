#include "starfield/starfield.h"

#include "core/random.h"

#include <type_traits>

namespace starfield {

Star StarTable[StarCount];
std::int16_t ScreenX[StarCount];
std::int16_t ScreenY[StarCount];
std::uint8_t AngleXZ = 0;
std::uint8_t AngleXY = 0;
std::uint8_t AngleYZ = 0;
Real40 ViewDistance = Arithmetic(400);
const Real40 EyeOffsetX = Arithmetic(0);
const Real40 EyeOffsetY = Arithmetic(0);
std::int32_t CentreX = 0;
std::int32_t CentreY = 0;

namespace {
// 0.01 in the extended format, as the lookups scale the table by it: the nearest value, whose
// significand 0xA3D70A3D70A3D70A.3D... rounds down.
template <class Number> const Number Hundredth = 0.01L;
template <> const Extended Hundredth<Extended> = Extended::FromBits(0xA3D70A3D70A3D70Au, 0x3FF8);
} // namespace

// 100 sin(2 pi i / 255) rounded: the period is 255 entries, so entry 255 repeats entry 0.
const std::int32_t SineTable[256] = {
    0,    2,    5,    7,    10,  12,  15,  17,  20,  22,  24,  27,  29,   31,   34,   36,
    38,   41,   43,   45,   47,  49,  52,  54,  56,  58,  60,  62,  64,   66,   67,   69,
    71,   73,   74,   76,   78,  79,  81,  82,  83,  85,  86,  87,  88,   90,   91,   92,
    93,   93,   94,   95,   96,  97,  97,  98,  98,  99,  99,  99,  100,  100,  100,  100,
    100,  100,  100,  100,  99,  99,  99,  98,  98,  97,  97,  96,  95,   95,   94,   93,
    92,   91,   90,   89,   88,  87,  85,  84,  83,  81,  80,  78,  77,   75,   73,   72,
    70,   68,   66,   65,   63,  61,  59,  57,  55,  53,  51,  48,  46,   44,   42,   40,
    37,   35,   33,   30,   28,  26,  23,  21,  18,  16,  14,  11,  9,    6,    4,    1,
    -1,   -4,   -6,   -9,   -11, -14, -16, -18, -21, -23, -26, -28, -30,  -33,  -35,  -37,
    -40,  -42,  -44,  -46,  -48, -51, -53, -55, -57, -59, -61, -63, -65,  -66,  -68,  -70,
    -72,  -73,  -75,  -77,  -78, -80, -81, -83, -84, -85, -87, -88, -89,  -90,  -91,  -92,
    -93,  -94,  -95,  -95,  -96, -97, -97, -98, -98, -99, -99, -99, -100, -100, -100, -100,
    -100, -100, -100, -100, -99, -99, -99, -98, -98, -97, -97, -96, -95,  -94,  -93,  -93,
    -92,  -91,  -90,  -88,  -87, -86, -85, -83, -82, -81, -79, -78, -76,  -74,  -73,  -71,
    -69,  -67,  -66,  -64,  -62, -60, -58, -56, -54, -52, -49, -47, -45,  -43,  -41,  -38,
    -36,  -34,  -31,  -29,  -27, -24, -22, -20, -17, -15, -12, -10, -7,   -5,   -2,   0,
};

void InitStars(const core::TimeOfDay& utcNow) {
    core::SeedRandom(utcNow.hours, utcNow.minutes, utcNow.seconds, utcNow.milliseconds);
    const std::uint8_t last = static_cast<std::uint8_t>(settings::amount);
    for (std::uint8_t i = 0;; ++i) {
        StarTable[i].x = static_cast<std::int32_t>(core::Random(300)) - 150;
        StarTable[i].y = static_cast<std::int32_t>(core::Random(300)) - 150;
        StarTable[i].z = static_cast<std::int32_t>(core::Random(300)) - 150;
        if (i == last) break;
    }
}

void ResetAngles() {
    AngleXZ = AngleXY = AngleYZ = 0;
}

void AdvanceAngles() {
    ++AngleXZ;
    ++AngleXY;
    ++AngleYZ;
}

namespace {

// The engine's stored values in another arithmetic: the same number, exactly (both hold the
// extended format's values).
template <class Number> Number As(const Real40& value) {
    if constexpr (std::is_same_v<Number, Arithmetic>)
        return value.value();
    else if constexpr (std::is_same_v<Number, Extended>)
        return Extended::FromLongDouble(static_cast<long double>(value));
    else
        return static_cast<long double>(value);
}

template <class Number> Real40Of<Number> SinOf(std::uint8_t angle) {
    return Number(SineTable[angle]) * Hundredth<Number>;
}

// The sum runs from 192 to 447 without 8-bit wrap and is reduced by the table's period, 255,
// so entry 255 is never read and CosLookup(255) equals CosLookup(0).
template <class Number> Real40Of<Number> CosOf(std::uint8_t angle) {
    return Number(SineTable[(angle + 192) % 255]) * Hundredth<Number>;
}

// Truncation toward zero to 32 bits; a value beyond the range gives the x87's integer
// indefinite, whose low 16 bits are 0.
[[maybe_unused]] std::int32_t Truncate32(long double value) {
    if (!(value > -2147483649.0L && value < 2147483648.0L)) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

std::int16_t Low16(std::int32_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

} // namespace

Real40 SinLookup(std::uint8_t angle) {
    return SinOf<Arithmetic>(angle);
}

Real40 CosLookup(std::uint8_t angle) {
    return CosOf<Arithmetic>(angle);
}

template <class Number> TurnOf<Number> CurrentTurnOf() {
    return {SinOf<Number>(AngleXZ), CosOf<Number>(AngleXZ), SinOf<Number>(AngleXY),
            CosOf<Number>(AngleXY), SinOf<Number>(AngleYZ), CosOf<Number>(AngleYZ)};
}

Turn CurrentTurn() {
    return CurrentTurnOf<Arithmetic>();
}

template <class Number> Dot StepStarOf(std::uint8_t i, const TurnOf<Number>& t) {
    Star& star = StarTable[i];
    const Number x(star.x), y(star.y), z(star.z);

    const Real40Of<Number> x1 = t.cosXZ * x - t.sinXZ * z;
    const Real40Of<Number> z1 = t.sinXZ * x + t.cosXZ * z;
    const Real40Of<Number> x2 = t.cosXY * x1 + t.sinXY * y;
    const Real40Of<Number> y1 = t.cosXY * y - t.sinXY * x1;
    const Real40Of<Number> z2 = t.cosYZ * z1 - t.sinYZ * y1;
    const Real40Of<Number> y2 = t.sinYZ * z1 + t.cosYZ * y1;

    const Number distance = As<Number>(ViewDistance);
    if (!(z2 == distance)) {
        ScreenX[i] =
            Low16(Truncate32((As<Number>(EyeOffsetX) * z2 - distance * x2) / (z2 - distance)));
        ScreenY[i] =
            Low16(Truncate32((As<Number>(EyeOffsetY) * z2 - distance * y2) / (z2 - distance)));
    }
    const std::uint32_t colour = z2.value() >= Number(0) ? White : Grey;

    std::int32_t nextZ = static_cast<std::int32_t>(static_cast<std::uint32_t>(star.z) +
                                                   static_cast<std::uint32_t>(settings::speed));
    if (nextZ > 150) nextZ = -150;
    star.z = nextZ;

    return {CentreX + ScreenX[i], CentreY + ScreenY[i], colour};
}

Dot StepStar(std::uint8_t i, const Turn& turn) {
    return StepStarOf<Arithmetic>(i, turn);
}

template TurnOf<Extended> CurrentTurnOf<Extended>();
template Dot StepStarOf<Extended>(std::uint8_t, const TurnOf<Extended>&);
#if defined(VELORIN_LONG_DOUBLE_IS_EXTENDED)
template TurnOf<long double> CurrentTurnOf<long double>();
template Dot StepStarOf<long double>(std::uint8_t, const TurnOf<long double>&);
#endif

} // namespace starfield
