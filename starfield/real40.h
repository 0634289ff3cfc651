#pragma once
#include <cstdint>
#include <cstring>
#include <limits>

namespace starfield {

// The star field's working values keep a 40-bit significand while every operation between
// them runs with the 64-bit significand of the x87 extended format. long double is that
// format on x86 with GCC (both the Linux and the 32-bit Windows build), so rounding a long
// double's significand to its top 40 bits, to nearest and ties to even, gives the stored value.
// The rounding leans on the extended format's 64-bit precision as the arithmetic does (the
// Windows build sets the FPU to it).
static_assert(std::numeric_limits<long double>::digits == 64,
              "the star field needs the x87 extended format for long double");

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

// A stored working value: rounded to 40 bits as it is stored, read back as extended.
class Real40 {
public:
    constexpr Real40() = default;
    Real40(long double value) : value_(RoundTo40Bits(value)) {}
    operator long double() const { return value_; }

private:
    long double value_ = 0.0L;
};

} // namespace starfield
