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

// c = 1.5 * 2^(E+24) for the exponents E of the values the star field meets, 2^-64 to 2^64.
namespace detail {
constexpr int NearExponents = 64;
struct RoundingConstants {
    long double c[2 * NearExponents + 1];
    constexpr RoundingConstants() : c() {
        // Entry i is for E = i - NearExponents: 1.5 * 2^(i - NearExponents + 24).
        long double power = 1.5L;
        for (int i = 0; i < NearExponents - 24; ++i) power /= 2.0L;
        for (long double& entry : c) {
            entry = power;
            power *= 2.0L;
        }
    }
};
inline constexpr RoundingConstants Rounding{};
} // namespace detail

inline long double RoundTo40Bits(long double value) {
    std::uint16_t signAndExponent;
    std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
    const int index = (signAndExponent & 0x7FFF) - (0x3FFF - detail::NearExponents);
    if (index < 0 || index > 2 * detail::NearExponents) return RoundTo40BitsByBits(value);
    // With 2^E <= |value| < 2^(E+1), c = 1.5 * 2^(E+24) lies so far above value that their sum
    // has the exponent E+24 whatever value's sign, and its 64-bit significand ends at value's
    // 40th bit: the extended addition rounds value to 40 bits, to nearest and ties to even (c's
    // own low bits are zero), and taking c away again is exact.
    const long double c = detail::Rounding.c[index];
    const long double sum = value + c;
    return sum - c;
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
