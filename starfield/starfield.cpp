#include "starfield/starfield.h"

#include "core/random.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
#if defined(__AVX2__)
int EstimateLanes = 4;
#elif defined(__x86_64__)
// Asked before main, so the processor's features are looked up first.
int EstimateLanes = (__builtin_cpu_init(), __builtin_cpu_supports("avx2")) ? 4 : 2;
#else
int EstimateLanes = 2;
#endif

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
    // The nearest whole number, stepped toward zero where it lies beyond the value: a cast
    // would switch the unit's rounding and back, which costs more than the rest of the step.
    const long long nearest = __builtin_llrintl(value);
    const long double near = static_cast<long double>(nearest);
    const long long whole = value >= 0 ? nearest - (near > value) : nearest + (near < value);
    return static_cast<std::int32_t>(whole);
}

// A star's depth in the next frame: nearer by the speed, and back at the far end once past the
// near one.
std::int32_t NextZ(std::int32_t z) {
    const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(z) +
                                                static_cast<std::uint32_t>(settings::speed));
    return next > 150 ? -150 : next;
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

namespace {
// The turn's six values, in TurnOf's order.
enum { SinXZ, CosXZ, SinXY, CosXY, SinYZ, CosYZ };
// The twelve products' turn values in the order of the step: each read once, so that each
// multiplication takes its value from memory and none holds a register.
constexpr int UseOrder[12] = {CosXZ, SinXZ, SinXZ, CosXZ, CosXY, SinXY,
                              CosXY, SinXY, CosYZ, SinYZ, SinYZ, CosYZ};

// A 40-bit value as a double, where it is one exactly and of a size from 2^-500 to 2^500 (or
// zero); otherwise NaN.
[[maybe_unused]] double AsDouble(long double value) {
    const long double size = value < 0 ? -value : value;
    if (!(size == 0 || (size >= 0x1p-500L && size <= 0x1p500L))) return NAN;
    return static_cast<double>(value);
}
[[maybe_unused]] double DoubleOfBits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
[[maybe_unused]] double AsDouble(Extended value) {
    const std::uint64_t significand = value.Significand();
    const std::uint16_t signAndExponent = value.SignAndExponent();
    const int exponent = (signAndExponent & 0x7FFF) - Extended::Bias;
    const std::uint64_t sign = static_cast<std::uint64_t>(signAndExponent >> 15) << 63;
    if (significand == 0 && (signAndExponent & 0x7FFF) == 0) return DoubleOfBits(sign);
    if ((significand & Extended::TopBit) == 0 || (significand & 0x7FF) != 0 || exponent < -500 ||
        exponent > 500)
        return NAN;
    const std::uint64_t fraction = (significand >> 11) & ((std::uint64_t{1} << 52) - 1);
    return DoubleOfBits(sign | static_cast<std::uint64_t>(exponent + 1023) << 52 | fraction);
}

// The lookups' values for every angle, and each as the estimate takes it, made once: a frame
// would otherwise pay for twelve of them and their conversions.
template <class Number> struct TurnTable {
    Real40Of<Number> sin[256], cos[256];
    double sinDouble[256], cosDouble[256];
};
template <class Number> const TurnTable<Number>& Table() {
    static const TurnTable<Number> table = [] {
        TurnTable<Number> t{};
        for (int angle = 0; angle < 256; ++angle) {
            const auto a = static_cast<std::uint8_t>(angle);
            t.sin[angle] = SinOf<Number>(a);
            t.cos[angle] = CosOf<Number>(a);
            t.sinDouble[angle] = AsDouble(t.sin[angle].value());
            t.cosDouble[angle] = AsDouble(t.cos[angle].value());
        }
        return t;
    }();
    return table;
}

// With every turn value and the view distance zero or of a size from 2^-500 to 2^500 (so a
// multiple of 2^-539), and the coordinates at most 2^31 in size, each of the step's values is
// zero, a multiple of 2^-2156 and below 2^2100: well inside the extended range, where the
// rounding by Veltkamp's splitting is exact, so the step needs no check of it.
template <class Number> void PrepareDoubles(TurnOf<Number>& turn, const double (&values)[6]) {
    TurnDoubles& doubles = turn.doubles;
    doubles.distance = AsDouble(As<Number>(ViewDistance));
    doubles.usable = !std::isnan(doubles.distance) && static_cast<long double>(EyeOffsetX) == 0 &&
                     static_cast<long double>(EyeOffsetY) == 0;
    double largest = 1;
    for (int k = 0; k < 12; ++k) {
        doubles.values[k] = values[UseOrder[k]];
        if (std::isnan(doubles.values[k])) doubles.usable = false;
        largest = std::max(largest, std::fabs(doubles.values[k]));
    }
    // K of the estimate's bound (see below).
    doubles.turnedBound = 0x1p-37 * largest * largest * largest;
}
} // namespace

template <class Number> TurnOf<Number> CurrentTurnOf() {
    const TurnTable<Number>& t = Table<Number>();
    TurnOf<Number> turn{t.sin[AngleXZ],
                        t.cos[AngleXZ],
                        t.sin[AngleXY],
                        t.cos[AngleXY],
                        t.sin[AngleYZ],
                        t.cos[AngleYZ],
                        {}};
    const double values[6] = {t.sinDouble[AngleXZ], t.cosDouble[AngleXZ], t.sinDouble[AngleXY],
                              t.cosDouble[AngleXY], t.sinDouble[AngleYZ], t.cosDouble[AngleYZ]};
    PrepareDoubles(turn, values);
    return turn;
}

Turn CurrentTurn() {
    return CurrentTurnOf<Arithmetic>();
}

namespace {
template <class Number> struct StoreAsReal40 {
    Number operator()(Number value) const { return Real40Of<Number>(value).value(); }
};
#if defined(VELORIN_LONG_DOUBLE_IS_EXTENDED)
// RoundTo40Bits without its check of the range, for values known to be within it.
struct StoreInRange {
    long double operator()(long double value) const {
        const long double t = 16777217.0L * value;
        const long double d = t - value;
        return t - d;
    }
};
#endif

// The turn's values as the step reads them: the k-th of its products' in UseOrder.
template <class Number> struct TurnValues {
    const TurnOf<Number>& turn;
    Number operator[](int k) const {
        const Real40Of<Number>* values[6] = {&turn.sinXZ, &turn.cosXZ, &turn.sinXY,
                                             &turn.cosXY, &turn.sinYZ, &turn.cosYZ};
        return values[UseOrder[k]]->value();
    }
};
#if defined(VELORIN_LONG_DOUBLE_IS_EXTENDED)
struct DoubleValues {
    const double* values;
    double distance;
    long double operator[](int k) const { return values[k]; }
};
#endif

// The step, with the turn's values c and a rounding to 40 bits, store.
template <class Number, class Values, class Store>
VELORIN_EXTENDED_INLINE Dot Step(std::uint8_t i, const Values& c, Store store) {
    Star& star = StarTable[i];
    const Number x(star.x), y(star.y), z(star.z);

    const Number x1 = store(c[0] * x - c[1] * z);
    const Number z1 = store(c[2] * x + c[3] * z);
    const Number x2 = store(c[4] * x1 + c[5] * y);
    const Number y1 = store(c[6] * y - c[7] * x1);
    const Number z2 = store(c[8] * z1 - c[9] * y1);
    const Number y2 = store(c[10] * z1 + c[11] * y1);

#if defined(VELORIN_LONG_DOUBLE_IS_EXTENDED)
    if constexpr (std::is_same_v<Values, DoubleValues>) {
        // With the eye offsets zero, 0 z2 - d x2 is -(d x2) but for the sign of a zero, which
        // the truncation drops.
        const long double distance = c.distance;
        if (!(z2 == distance)) {
            const long double depth = z2 - distance;
            ScreenX[i] = Low16(Truncate32(-(distance * x2) / depth));
            ScreenY[i] = Low16(Truncate32(-(distance * y2) / depth));
        }
    } else
#endif
    {
        const Number distance = As<Number>(ViewDistance);
        if (!(z2 == distance)) {
            ScreenX[i] =
                Low16(Truncate32((As<Number>(EyeOffsetX) * z2 - distance * x2) / (z2 - distance)));
            ScreenY[i] =
                Low16(Truncate32((As<Number>(EyeOffsetY) * z2 - distance * y2) / (z2 - distance)));
        }
    }
    const std::uint32_t colour = z2 >= Number(0) ? White : Grey;

    star.z = NextZ(star.z);

    return {CentreX + ScreenX[i], CentreY + ScreenY[i], colour};
}
} // namespace

template <class Number>
VELORIN_EXTENDED_INLINE Dot StepStarInline(std::uint8_t i, const TurnOf<Number>& t) {
#if defined(VELORIN_LONG_DOUBLE_IS_EXTENDED)
    if constexpr (std::is_same_v<Number, long double>)
        if (t.doubles.usable)
            return Step<Number>(i, DoubleValues{t.doubles.values, t.doubles.distance},
                                StoreInRange{});
#endif
    return Step<Number>(i, TurnValues<Number>{t}, StoreAsReal40<Number>{});
}

template <class Number> Dot StepStarOf(std::uint8_t i, const TurnOf<Number>& t) {
    return StepStarInline<Number>(i, t);
}

#if FLT_EVAL_METHOD == 0
namespace {
// The step in doubles, and what it tells beyond doubt.
//
// Written out as sums of products of the coordinates and turn values, a turned coordinate as
// the step computes it is the exact one with each term scaled by (1 + e) for every rounding on
// that term's way: at most three to 40 bits (|e| <= 2^-40) and six to 64 (|e| <= 2^-64) in the
// extended arithmetic, six to 53 in doubles. Both therefore lie within a little over
// 3 * 2^-40 and 6 * 2^-53 times the sum of the terms' sizes of the exact value, so 2^-38 times
// that sum bounds how far apart they are. With m the largest turn value's size or 1, the sum is
// at most 2 m^3 S, S = |x| + |y| + |z|: the two differ by at most b = K S, K = 2^-37 m^3
// (TurnDoubles::turnedBound).
//
// The projection -d x2 / (z2 - d): with the depth's size D above 4 b, the depths differ by at
// most b + 2^-52 (D + b), under D / 2; the numerators by at most 2 b |d|, their roundings
// included; and the quotients q by at most 4 b (|d| + |q|) / D + 2^-50 |q|, the depths' and
// the quotients' roundings in the last term. Twice that, 8 b (|d| + |q|) / D + 2^-49 |q|, covers
// the bound's own roundings many times over. Where a value would leave a double's range, a
// comparison meets infinity or NaN and fails: the star takes the extended step.
constexpr double Rounding = 0x1p-49;

// As many stars as DrawStarsOf steps at a time.
constexpr int EstimatedAtOnce = 16;

// The estimate takes Lanes stars at once, a lane each, in the vector types of the compilers
// that build Velorin: each target does them in its own packed instructions (two lanes in SSE2
// on every x86-64, four in AVX2 where the processor has it), or a lane at a time, and each
// lane's operation rounds as the scalar one does. Comparisons give a lane all ones or zero.
#if defined(__x86_64__)
// Four lanes' vectors would pass differently without AVX: the functions that take them are
// this file's own, always inline, and run only inside one built for AVX2. (The note comes at
// the file's end, so it stays off to there.)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
// Spelt out for each width: GCC drops a vector_size that depends on a template's parameter.
template <int Lanes> struct LaneTypes;
template <> struct LaneTypes<2> {
    using Doubles = double __attribute__((vector_size(2 * sizeof(double))));
    using Masks = std::int64_t __attribute__((vector_size(2 * sizeof(std::int64_t))));
    using Ints = std::int32_t __attribute__((vector_size(2 * sizeof(std::int32_t))));
};
template <> struct LaneTypes<4> {
    using Doubles = double __attribute__((vector_size(4 * sizeof(double))));
    using Masks = std::int64_t __attribute__((vector_size(4 * sizeof(std::int64_t))));
    using Ints = std::int32_t __attribute__((vector_size(4 * sizeof(std::int32_t))));
};
template <int Lanes> struct Lane {
    using Doubles = typename LaneTypes<Lanes>::Doubles;
    using Masks = typename LaneTypes<Lanes>::Masks;
    using Ints = typename LaneTypes<Lanes>::Ints;

    [[gnu::always_inline]] static Doubles Abs(Doubles value) {
        return reinterpret_cast<Doubles>(reinterpret_cast<Masks>(value) & INT64_MAX);
    }

    // The projection of turned truncated toward zero, and whether it is sure; spread is
    // 8 b / D, and size |d|. A lane out of range truncates 0 instead, as a conversion outside
    // the 32-bit range is undefined. The whole numbers are compared as doubles, which they are
    // exactly.
    [[gnu::always_inline]] static Masks Project(Doubles turned, double distance, double size,
                                                Doubles inverse, Doubles spread, Ints& screen) {
        const Doubles q = -(distance * turned) * inverse;
        const Doubles bound = spread * (size + Abs(q)) + Rounding * Abs(q);
        const Doubles low = q - bound, high = q + bound;
        const Masks inRange = (low > -2147483648.0) & (high < 2147483648.0); // false for NaN
        const Ints whole = __builtin_convertvector(inRange ? low : 0.0, Ints);
        const Ints wholeHigh = __builtin_convertvector(inRange ? high : 0.0, Ints);
        screen = whole;
        return inRange & (__builtin_convertvector(whole, Doubles) ==
                          __builtin_convertvector(wholeHigh, Doubles));
    }

    // Lanes stars' coordinates, x y z a star, into a vector each of x, y and z.
    [[gnu::always_inline]] static void Load(const char* stars, Doubles& x, Doubles& y, Doubles& z) {
#if defined(__SSE2__)
        if constexpr (Lanes == 2) {
            // From two overlapping loads: the compiler's own shuffles would go through memory.
            const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stars));
            const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stars + 8));
            x = _mm_cvtepi32_pd(_mm_shuffle_epi32(head, 0x0C));
            y = _mm_cvtepi32_pd(
                _mm_unpacklo_epi32(_mm_shuffle_epi32(head, 0x01), _mm_shuffle_epi32(tail, 0x02)));
            z = _mm_cvtepi32_pd(_mm_shuffle_epi32(tail, 0x0C));
            return;
        }
#endif
        std::int32_t v[3 * Lanes];
        std::memcpy(v, stars, sizeof v);
        Ints xs, ys, zs;
        for (int k = 0; k < Lanes; ++k) {
            xs[k] = v[3 * k];
            ys[k] = v[3 * k + 1];
            zs[k] = v[3 * k + 2];
        }
        x = __builtin_convertvector(xs, Doubles);
        y = __builtin_convertvector(ys, Doubles);
        z = __builtin_convertvector(zs, Doubles);
    }
};

// The estimates of stars first to first + EstimatedAtOnce - 1: whether each is sure (all ones
// or zero), and then its screen offsets and whether it lies in front.
struct Estimates {
    std::int64_t sure[EstimatedAtOnce], front[EstimatedAtOnce];
    std::int32_t screenX[EstimatedAtOnce], screenY[EstimatedAtOnce];
};

template <int Lanes>
[[gnu::always_inline]] inline Estimates EstimateOf(const TurnDoubles& turn, std::uint8_t first) {
    using L = Lane<Lanes>;
    using Doubles = typename L::Doubles;
    using Masks = typename L::Masks;
    using Ints = typename L::Ints;
    // The stars' coordinates in order, x y z a star; across the table's end, a copy.
    static_assert(sizeof(Star) == 3 * sizeof(std::int32_t));
    std::int32_t wrapped[3 * EstimatedAtOnce];
    const void* coordinates = &StarTable[first];
    if (first > StarCount - EstimatedAtOnce) {
        for (int k = 0; k < EstimatedAtOnce; ++k)
            std::memcpy(&wrapped[3 * k], &StarTable[static_cast<std::uint8_t>(first + k)],
                        sizeof(Star));
        coordinates = wrapped;
    }
    Estimates out;
    const double* c = turn.values;
    const double distance = turn.distance, size = std::fabs(distance);
    for (int k = 0; k < EstimatedAtOnce; k += Lanes) {
        Doubles x, y, z;
        L::Load(static_cast<const char*>(coordinates) + k * sizeof(Star), x, y, z);
        const Doubles x1 = c[0] * x - c[1] * z;
        const Doubles z1 = c[2] * x + c[3] * z;
        const Doubles x2 = c[4] * x1 + c[5] * y;
        const Doubles y1 = c[6] * y - c[7] * x1;
        const Doubles z2 = c[8] * z1 - c[9] * y1;
        const Doubles y2 = c[10] * z1 + c[11] * y1;
        const Doubles b = turn.turnedBound * (L::Abs(x) + L::Abs(y) + L::Abs(z));

        const Doubles depth = z2 - distance, inverse = 1.0 / depth;
        // The colour (or a zero's sign) and whether the star is projected beyond doubt.
        Masks sure = (L::Abs(z2) > b) & (L::Abs(depth) > 4.0 * b);
        const Doubles spread = 8.0 * b * L::Abs(inverse);
        Ints screenX, screenY;
        sure &= L::Project(x2, distance, size, inverse, spread, screenX);
        sure &= L::Project(y2, distance, size, inverse, spread, screenY);
        const Masks front = z2 > 0.0;
        std::memcpy(&out.sure[k], &sure, sizeof sure);
        std::memcpy(&out.front[k], &front, sizeof front);
        std::memcpy(&out.screenX[k], &screenX, sizeof screenX);
        std::memcpy(&out.screenY[k], &screenY, sizeof screenY);
    }
    return out;
}

#if defined(__x86_64__) && !defined(__AVX2__)
// Four lanes where the processor has AVX2: the same operations in wider registers.
[[gnu::target("avx2")]] Estimates WideEstimate(const TurnDoubles& turn, std::uint8_t first) {
    return EstimateOf<4>(turn, first);
}
#endif

Estimates Estimate(const TurnDoubles& turn, std::uint8_t first) {
#if defined(__AVX2__)
    if (EstimateLanes == 4) return EstimateOf<4>(turn, first);
#elif defined(__x86_64__)
    if (EstimateLanes == 4) return WideEstimate(turn, first);
#endif
    return EstimateOf<2>(turn, first);
}

// Up to EstimatedAtOnce stars from first on, each from its estimate where that is sure.
template <class Number>
void StepEstimated(const TurnOf<Number>& turn, std::uint8_t first, int count, Dot* dots) {
    const Estimates estimates = Estimate(turn.doubles, first);
    for (int k = 0; k < count; ++k) {
        const auto i = static_cast<std::uint8_t>(first + k);
        if (!estimates.sure[k]) {
            dots[k] = StepStarInline<Number>(i, turn);
            continue;
        }
        ScreenX[i] = Low16(estimates.screenX[k]);
        ScreenY[i] = Low16(estimates.screenY[k]);
        StarTable[i].z = NextZ(StarTable[i].z);
        dots[k] = {CentreX + ScreenX[i], CentreY + ScreenY[i], estimates.front[k] ? White : Grey};
    }
}
} // namespace
#endif

template <class Number>
void StepStarsOf(const TurnOf<Number>& turn, std::uint8_t first, int count, Dot* dots) {
#if FLT_EVAL_METHOD == 0
    if (turn.doubles.usable) {
        for (int done = 0; done < count; done += EstimatedAtOnce)
            StepEstimated(turn, static_cast<std::uint8_t>(first + done),
                          std::min(EstimatedAtOnce, count - done), dots + done);
        return;
    }
#endif
    for (int k = 0; k < count; ++k)
        dots[k] = StepStarInline<Number>(static_cast<std::uint8_t>(first + k), turn);
}

Dot StepStar(std::uint8_t i, const Turn& turn) {
    return StepStarOf<Arithmetic>(i, turn);
}

template TurnOf<Extended> CurrentTurnOf<Extended>();
template Dot StepStarOf<Extended>(std::uint8_t, const TurnOf<Extended>&);
template void StepStarsOf<Extended>(const TurnOf<Extended>&, std::uint8_t, int, Dot*);
#if defined(VELORIN_LONG_DOUBLE_IS_EXTENDED)
template TurnOf<long double> CurrentTurnOf<long double>();
template Dot StepStarOf<long double>(std::uint8_t, const TurnOf<long double>&);
template void StepStarsOf<long double>(const TurnOf<long double>&, std::uint8_t, int, Dot*);
#endif

} // namespace starfield
