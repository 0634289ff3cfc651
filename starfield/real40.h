#pragma once
#include "starfield/extended.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

// The star field's working values keep a 40-bit significand while every operation between
// them runs with the 64-bit significand of the x87 extended format. Where long double is that
// format (x86 with GCC or Clang: the Linux and the 32-bit Windows build) the hardware does the
// arithmetic; elsewhere, or when VELORIN_SOFT_EXTENDED is set, Extended does it in software,
// with the same bits.
#if defined(__LDBL_MANT_DIG__) && defined(__LDBL_MAX_EXP__)
#if __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384
#define VELORIN_LONG_DOUBLE_IS_EXTENDED 1
#endif
#endif

namespace starfield {

#if defined(VELORIN_LONG_DOUBLE_IS_EXTENDED)
static_assert(std::numeric_limits<long double>::digits == 64);
#endif

#if defined(VELORIN_LONG_DOUBLE_IS_EXTENDED) && !defined(VELORIN_SOFT_EXTENDED)
using Arithmetic = long double;
#else
using Arithmetic = Extended;
#endif

#if defined(VELORIN_LONG_DOUBLE_IS_EXTENDED)
// Rounding a long double's significand to its top 40 bits, to nearest and ties to even, gives
// the stored value. The rounding leans on the extended format's 64-bit precision as the
// arithmetic does (the Windows build sets the FPU to it).

// The rounding done on the bits themselves: for any value, and the reference the faster one
// below is held against.
inline long double RoundTo40BitsByBits(long double value) {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &value, sizeof value);
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::memcpy(&significand, bytes, 8);
    std::memcpy(&signAndExponent, bytes + 8, 2);
    const std::uint16_t exponent = signAndExponent & 0x7FFF;
    if (exponent == 0 || exponent == 0x7FFF) return value; // zero, denormal, infinity, NaN

    constexpr std::uint64_t dropped = (std::uint64_t{1} << 24) - 1;
    constexpr std::uint64_t half = std::uint64_t{1} << 23;
    const std::uint64_t rest = significand & dropped;
    significand &= ~dropped;
    if (rest > half || (rest == half && (significand & (dropped + 1)) != 0)) {
        significand += dropped + 1;
        if (significand == 0) { // carried out of the top bit: 1.0 times the next power of two
            significand = std::uint64_t{1} << 63;
            ++signAndExponent;
        }
    }
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &signAndExponent, 2);
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Veltkamp's splitting: with t = (2^24 + 1) * value in the extended arithmetic, t - (t - value)
// is value rounded to its top 40 bits, to nearest and ties to even. Three operations on the
// FPU's registers, where reading the exponent to pick a rounding constant would take the value
// through memory, the dearest part of a star's step. It holds wherever the product neither
// overflows nor leaves the normal numbers; the rest (zeros, denormals, the ends of the range,
// infinities, NaNs) goes by the bits.
inline long double RoundTo40Bits(long double value) {
    constexpr long double Smallest = 0x1p-16300L, Largest = 0x1p16300L;
    const long double size = value < 0 ? -value : value;
    if (!(size >= Smallest && size <= Largest)) return RoundTo40BitsByBits(value);
    const long double t = 16777217.0L * value;
    const long double d = t - value;
    return t - d;
}

#endif

// A stored working value: rounded to 40 bits as it is stored, read back as extended. Number is
// long double (the hardware) or Extended; the engine's own is Real40. Either way it is made
// from a long double and read back as one, exactly.
template <class Number> class Real40Of {
    static constexpr bool Software = !std::is_same_v<Number, long double>;

public:
    constexpr Real40Of() = default;
    Real40Of(Number value) : value_(RoundTo40Bits(value)) {}
    Real40Of(long double value) requires Software
        : value_(RoundTo40Bits(Number::FromLongDouble(value))) {}
    operator Number() const { return value_; }
    explicit operator long double() const requires Software { return value_.ToLongDouble(); }
    Number value() const { return value_; }

private:
    Number value_{};
};

using Real40 = Real40Of<Arithmetic>;

} // namespace starfield
