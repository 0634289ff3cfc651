#include "starfield/extended.h"

#include <climits>
#include <cmath>
#include <cstring>

#if defined(__LDBL_MANT_DIG__) && defined(__LDBL_MAX_EXP__)
#if __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384
#define LONG_DOUBLE_IS_EXTENDED 1
#endif
#endif

namespace starfield {

namespace extended {

// Below the normal range: onto the denormals' grid.
Extended RoundTiny(bool negative, int exponent, u64 hi, u64 lo) {
    const int shift = 1 - exponent;
    if (shift >= 128) {
        lo = 1; // hi is non-zero: all of it lies below the rounding bit
        hi = 0;
    } else if (shift >= 64) {
        const bool sticky = lo != 0 || (shift > 64 && (hi << (128 - shift)) != 0);
        lo = (shift == 64 ? hi : hi >> (shift - 64)) | (sticky ? 1 : 0);
        hi = 0;
    } else {
        const bool sticky = (lo << (64 - shift)) != 0;
        lo = (hi << (64 - shift)) | (lo >> shift) | (sticky ? 1 : 0);
        hi >>= shift;
    }
    if (lo > Half || (lo == Half && (hi & 1) != 0)) ++hi;
    // Rounding up to the top bit makes the smallest normal.
    return Signed(negative, hi, (hi & Extended::TopBit) != 0 ? 1 : 0);
}

namespace {

// What the unit returns for an invalid operation: the negative quiet NaN with no payload.
constexpr Extended Indefinite = Extended::FromBits(0xC000000000000000u, 0xFFFF);

enum class Kind { Zero, Finite, Infinity, NaN, Invalid };

Kind KindOf(Extended value) {
    const int exponent = value.SignAndExponent() & Extended::MaxExponent;
    const u64 significand = value.Significand();
    if (exponent == Extended::MaxExponent) {
        if ((significand & Extended::TopBit) == 0) return Kind::Invalid;
        return significand == Extended::TopBit ? Kind::Infinity : Kind::NaN;
    }
    if (exponent == 0) return significand == 0 ? Kind::Zero : Kind::Finite;
    return (significand & Extended::TopBit) != 0 ? Kind::Finite : Kind::Invalid;
}

bool IsNegative(Extended value) {
    return (value.SignAndExponent() & Extended::SignBit) != 0;
}

// Any finite, non-zero value; a denormal's exponent is that of the smallest normal.
Parts Split(Extended value) {
    Parts parts = SplitNormal(value);
    if (parts.exponent == 0) {
        const int shift = std::countl_zero(parts.significand);
        parts.significand <<= shift;
        parts.exponent = 1 - shift;
    }
    return parts;
}

Extended Zero(bool negative) {
    return Signed(negative, 0, 0);
}

Extended Infinity(bool negative) {
    return Signed(negative, Extended::TopBit, Extended::MaxExponent);
}

// Propagation when an operand is a NaN: the NaN, made quiet; of two, a quiet one before a
// signalling one, then the larger significand, then the positive one.
Extended QuietNaN(Extended a, Extended b) {
    constexpr u64 quiet = u64{1} << 62;
    Extended pick = KindOf(a) == Kind::NaN ? a : b;
    if (KindOf(a) == Kind::NaN && KindOf(b) == Kind::NaN) {
        const bool aQuiet = (a.Significand() & quiet) != 0, bQuiet = (b.Significand() & quiet) != 0;
        if (aQuiet != bQuiet)
            pick = aQuiet ? a : b;
        else if (a.Significand() != b.Significand())
            pick = a.Significand() > b.Significand() ? a : b;
        else
            pick = IsNegative(a) ? b : a;
    }
    return Extended::FromBits(pick.Significand() | quiet, pick.SignAndExponent());
}

// Special operands shared by every operation: an invalid encoding gives the indefinite, a NaN
// goes through. Returns false when neither applies.
bool Special(Extended a, Extended b, Kind ka, Kind kb, Extended& result) {
    if (ka == Kind::Invalid || kb == Kind::Invalid) {
        result = Indefinite;
        return true;
    }
    if (ka == Kind::NaN || kb == Kind::NaN) {
        result = QuietNaN(a, b);
        return true;
    }
    return false;
}

} // namespace

Extended AddSpecial(Extended a, Extended b, bool subtract) {
    const Kind ka = KindOf(a), kb = KindOf(b);
    Extended result;
    if (Special(a, b, ka, kb, result)) return result;
    if (subtract) b = -b;
    const bool na = IsNegative(a), nb = IsNegative(b);
    if (ka == Kind::Infinity || kb == Kind::Infinity) {
        if (ka == Kind::Infinity && kb == Kind::Infinity && na != nb) return Indefinite;
        return ka == Kind::Infinity ? a : b;
    }
    if (ka == Kind::Zero && kb == Kind::Zero) return Zero(na && nb);
    // With one zero the other is the sum; taken apart and put back for a canonical denormal.
    if (ka == Kind::Zero || kb == Kind::Zero) {
        const Parts p = Split(ka == Kind::Zero ? b : a);
        return Round(p.negative, p.exponent, p.significand, 0);
    }
    return AddNormal(Split(a), Split(b));
}

Extended MultiplySpecial(Extended a, Extended b) {
    const Kind ka = KindOf(a), kb = KindOf(b);
    Extended result;
    if (Special(a, b, ka, kb, result)) return result;
    const bool negative = IsNegative(a) != IsNegative(b);
    if (ka == Kind::Infinity || kb == Kind::Infinity) {
        if (ka == Kind::Zero || kb == Kind::Zero) return Indefinite;
        return Infinity(negative);
    }
    if (ka == Kind::Zero || kb == Kind::Zero) return Zero(negative);
    return MultiplyNormal(Split(a), Split(b));
}

Extended DivideSpecial(Extended a, Extended b) {
    const Kind ka = KindOf(a), kb = KindOf(b);
    Extended result;
    if (Special(a, b, ka, kb, result)) return result;
    const bool negative = IsNegative(a) != IsNegative(b);
    if (ka == Kind::Infinity) return kb == Kind::Infinity ? Indefinite : Infinity(negative);
    if (kb == Kind::Infinity) return Zero(negative);
    if (kb == Kind::Zero) return ka == Kind::Zero ? Indefinite : Infinity(negative);
    if (ka == Kind::Zero) return Zero(negative);
    return DivideNormal(Split(a), Split(b));
}

} // namespace extended

using namespace extended;

Extended::Order Extended::Compare(Extended a, Extended b) {
    const Kind ka = KindOf(a), kb = KindOf(b);
    if (ka == Kind::NaN || kb == Kind::NaN || ka == Kind::Invalid || kb == Kind::Invalid)
        return Order::Unordered;
    if (ka == Kind::Zero && kb == Kind::Zero) return Order::Equal;
    const bool na = IsNegative(a), nb = IsNegative(b);
    if (na != nb) return na ? Order::Less : Order::Greater;
    // Same sign: order the magnitudes, then turn the answer round for negatives.
    auto key = [](Extended v, Kind k) {
        if (k == Kind::Zero) return Parts{false, INT_MIN, 0};
        if (k == Kind::Infinity) return Parts{false, INT_MAX, 0};
        return Split(v);
    };
    const Parts x = key(a, ka), y = key(b, kb);
    if (x.exponent == y.exponent && x.significand == y.significand) return Order::Equal;
    const bool smaller =
        x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand);
    return smaller != na ? Order::Less : Order::Greater;
}

std::int32_t Truncate32(Extended value) {
    const Kind kind = KindOf(value);
    if (kind == Kind::Zero) return 0;
    if (kind != Kind::Finite) return INT32_MIN;
    const Parts p = Split(value);
    const int power = p.exponent - Extended::Bias; // 2^power <= |value| < 2^(power + 1)
    if (power < 0) return 0;
    // From 2^31 on the value is beyond the range, or exactly -2^31: INT32_MIN either way.
    if (power >= 31) return INT32_MIN;
    const auto magnitude = static_cast<std::uint32_t>(p.significand >> (63 - power));
    return p.negative ? static_cast<std::int32_t>(std::uint32_t{0} - magnitude)
                      : static_cast<std::int32_t>(magnitude);
}

Extended Extended::FromLongDouble(long double value) {
#if defined(LONG_DOUBLE_IS_EXTENDED)
    // The same format: its bits as they are (little-endian, as on every x86).
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::memcpy(&significand, &value, 8);
    std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
    return FromBits(significand, signAndExponent);
#else
    if (value == 0) return Zero(std::signbit(value));
    if (std::isnan(value))
        return FromBits(0xC000000000000000u, std::signbit(value) ? 0xFFFF : 0x7FFF);
    if (std::isinf(value)) return Infinity(value < 0);
    const bool negative = value < 0;
    int power;
    // |value| = fraction * 2^power with fraction in [1/2, 1): its top 64 bits and what is left.
    const long double fraction = std::frexp(negative ? -value : value, &power);
    const long double scaled = std::ldexp(fraction, 64);
    // 2^64 * fraction < 2^64; split into two 32-bit halves so that no conversion overflows.
    const long double upper = std::floor(std::ldexp(scaled, -32));
    const long double lower = std::floor(scaled - std::ldexp(upper, 32));
    const long double rest = scaled - std::ldexp(upper, 32) - lower; // in [0, 1)
    const u64 significand = (static_cast<u64>(upper) << 32) | static_cast<u64>(lower);
    const u64 below = rest == 0 ? 0 : rest < 0.5L ? 1 : rest == 0.5L ? Half : Half | 1;
    return Round(negative, power - 1 + Bias, significand, below);
#endif
}

long double Extended::ToLongDouble() const {
#if defined(LONG_DOUBLE_IS_EXTENDED)
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand_, 8);
    std::memcpy(bytes + 8, &signAndExponent_, 2);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
#else
    switch (KindOf(*this)) {
    case Kind::Zero:
        return IsNegative(*this) ? -0.0L : 0.0L;
    case Kind::Infinity:
        return IsNegative(*this) ? -HUGE_VALL : HUGE_VALL;
    case Kind::NaN:
    case Kind::Invalid:
        return std::nanl("");
    case Kind::Finite:
        break;
    }
    const Parts p = Split(*this);
    // Two exact halves, so that a long double of any width takes the value as far as it can.
    const long double upper =
        std::ldexp(static_cast<long double>(p.significand >> 32), p.exponent - Bias - 31);
    const long double lower =
        std::ldexp(static_cast<long double>(p.significand & Low32), p.exponent - Bias - 63);
    const long double magnitude = upper + lower;
    return p.negative ? -magnitude : magnitude;
#endif
}

} // namespace starfield
