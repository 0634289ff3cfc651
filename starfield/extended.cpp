#include "starfield/extended.h"

#include <bit>
#include <climits>
#include <cmath>

namespace starfield {

namespace {

using u64 = std::uint64_t;

constexpr u64 Half = u64{1} << 63; // of the word below the significand: the rounding bit
constexpr u64 Low32 = 0xFFFFFFFFu;

// What the unit returns for an invalid operation: the negative quiet NaN with no payload.
constexpr Extended Indefinite = Extended::FromBits(0xC000000000000000u, 0xFFFF);

// A 128-bit whole number as two words: no compiler's wide type needed.
struct Wide {
    u64 hi, lo;
};

Wide Multiply(u64 a, u64 b) {
    const u64 aLo = a & Low32, aHi = a >> 32, bLo = b & Low32, bHi = b >> 32;
    const u64 ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
    const u64 middle = (ll >> 32) + (lh & Low32) + (hl & Low32);
    return {hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & Low32)};
}

// (hi, lo) / divisor for hi < divisor and a divisor with its top bit set: the quotient fits in
// 64 bits. Long division by 32-bit digits, each estimated from the divisor's top digit and
// corrected at most twice.
u64 Divide(u64 hi, u64 lo, u64 divisor, u64& remainder) {
    constexpr u64 base = u64{1} << 32;
    const u64 d1 = divisor >> 32, d0 = divisor & Low32;
    const u64 n1 = lo >> 32, n0 = lo & Low32;

    u64 q1 = hi / d1, rest = hi - q1 * d1;
    while (q1 >= base || q1 * d0 > ((rest << 32) | n1)) {
        --q1;
        rest += d1;
        if (rest >= base) break;
    }
    const u64 middle = (hi << 32) + n1 - q1 * divisor;
    u64 q0 = middle / d1;
    rest = middle - q0 * d1;
    while (q0 >= base || q0 * d0 > ((rest << 32) | n0)) {
        --q0;
        rest += d1;
        if (rest >= base) break;
    }
    remainder = (middle << 32) + n0 - q0 * divisor;
    return (q1 << 32) + q0;
}

// A value taken apart: negative, the biased exponent, and a significand with its top bit set
// (denormals normalised, so the exponent may go below 1).
struct Parts {
    bool negative;
    int exponent;
    u64 significand;
};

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

// Only for finite, non-zero values.
Parts Split(Extended value) {
    const int field = value.SignAndExponent() & Extended::MaxExponent;
    u64 significand = value.Significand();
    int exponent = field;
    if (field == 0) { // a denormal's exponent is that of the smallest normal
        const int shift = std::countl_zero(significand);
        significand <<= shift;
        exponent = 1 - shift;
    }
    return {IsNegative(value), exponent, significand};
}

Extended Signed(bool negative, u64 significand, int exponentField) {
    return Extended::FromBits(significand, static_cast<std::uint16_t>(
                                               (negative ? Extended::SignBit : 0) | exponentField));
}

Extended Zero(bool negative) {
    return Signed(negative, 0, 0);
}

Extended Infinity(bool negative) {
    return Signed(negative, Extended::TopBit, Extended::MaxExponent);
}

// The exact value hi.lo * 2^(exponent - Bias - 63), hi's top bit set and the lowest bit of lo
// standing for anything non-zero below it, rounded to the format: to nearest, ties to even;
// below the normal range onto the denormals' grid; above it to infinity.
Extended Round(bool negative, int exponent, u64 hi, u64 lo) {
    if (exponent <= 0) {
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
    if (lo > Half || (lo == Half && (hi & 1) != 0)) {
        if (++hi == 0) {
            hi = Extended::TopBit;
            ++exponent;
        }
    }
    if (exponent >= Extended::MaxExponent) return Infinity(negative);
    return Signed(negative, hi, exponent);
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

Extended Add(Extended a, Extended b, bool subtract) {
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

    Parts x = Split(a), y = Split(b);
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
        const Parts t = x;
        x = y;
        y = t;
    }
    // y's significand aligned to x's, what falls below 128 bits kept as a sticky bit.
    const int gap = x.exponent - y.exponent;
    u64 yHi, yLo;
    if (gap == 0) {
        yHi = y.significand;
        yLo = 0;
    } else if (gap < 64) {
        yHi = y.significand >> gap;
        yLo = y.significand << (64 - gap);
    } else if (gap < 128) {
        yHi = 0;
        yLo = gap == 64 ? y.significand : y.significand >> (gap - 64);
        if (gap > 64 && (y.significand << (128 - gap)) != 0) yLo |= 1;
    } else {
        yHi = 0;
        yLo = 1;
    }

    u64 hi = x.significand, lo = 0;
    int exponent = x.exponent;
    if (x.negative == y.negative) {
        lo = yLo;
        const u64 sum = hi + yHi;
        const bool carry = sum < hi;
        hi = sum;
        if (carry) { // the sum reached 2^64: one place to the right
            lo = (lo >> 1) | (hi << 63) | (lo & 1);
            hi = (hi >> 1) | Extended::TopBit;
            ++exponent;
        }
    } else {
        lo = u64{0} - yLo;
        hi = hi - yHi - (yLo != 0 ? 1 : 0);
        if (hi == 0 && lo == 0) return Zero(false); // exact cancellation gives +0
        const int shift = hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(lo);
        if (shift >= 64) {
            hi = lo << (shift - 64);
            lo = 0;
        } else if (shift > 0) {
            hi = (hi << shift) | (lo >> (64 - shift));
            lo <<= shift;
        }
        exponent -= shift;
    }
    return Round(x.negative, exponent, hi, lo);
}

} // namespace

Extended operator+(Extended a, Extended b) {
    return Add(a, b, false);
}

Extended operator-(Extended a, Extended b) {
    return Add(a, b, true);
}

Extended operator*(Extended a, Extended b) {
    const Kind ka = KindOf(a), kb = KindOf(b);
    Extended result;
    if (Special(a, b, ka, kb, result)) return result;
    const bool negative = IsNegative(a) != IsNegative(b);
    if (ka == Kind::Infinity || kb == Kind::Infinity) {
        if (ka == Kind::Zero || kb == Kind::Zero) return Indefinite;
        return Infinity(negative);
    }
    if (ka == Kind::Zero || kb == Kind::Zero) return Zero(negative);

    const Parts x = Split(a), y = Split(b);
    Wide product = Multiply(x.significand, y.significand);
    int exponent = x.exponent + y.exponent - Extended::Bias + 1;
    if ((product.hi & Extended::TopBit) == 0) {
        product.hi = (product.hi << 1) | (product.lo >> 63);
        product.lo <<= 1;
        --exponent;
    }
    return Round(negative, exponent, product.hi, product.lo);
}

Extended operator/(Extended a, Extended b) {
    const Kind ka = KindOf(a), kb = KindOf(b);
    Extended result;
    if (Special(a, b, ka, kb, result)) return result;
    const bool negative = IsNegative(a) != IsNegative(b);
    if (ka == Kind::Infinity) return kb == Kind::Infinity ? Indefinite : Infinity(negative);
    if (kb == Kind::Infinity) return Zero(negative);
    if (kb == Kind::Zero) return ka == Kind::Zero ? Indefinite : Infinity(negative);
    if (ka == Kind::Zero) return Zero(negative);

    const Parts x = Split(a), y = Split(b);
    // The dividend placed so that the quotient has exactly 64 bits, its top one set.
    u64 hi, lo;
    int exponent = x.exponent - y.exponent + Extended::Bias;
    if (x.significand >= y.significand) {
        hi = x.significand >> 1;
        lo = x.significand << 63;
    } else {
        hi = x.significand;
        lo = 0;
        --exponent;
    }
    u64 remainder;
    const u64 quotient = Divide(hi, lo, y.significand, remainder);
    // What the remainder says of the bits below the quotient: none, under half, half, over.
    const u64 below = remainder == 0                           ? 0
                      : remainder < y.significand - remainder  ? 1
                      : remainder == y.significand - remainder ? Half
                                                               : Half | 1;
    return Round(negative, exponent, quotient, below);
}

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
}

long double Extended::ToLongDouble() const {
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
}

} // namespace starfield
