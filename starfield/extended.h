#pragma once
#include <bit>
#include <cstdint>

namespace starfield {

// A number in the x87 extended format, its arithmetic done with whole numbers: a sign, a 15-bit
// exponent biased by 16383 and a 64-bit significand whose top bit is explicit. Sums,
// differences, products and quotients are rounded to 64 bits, to nearest with ties to even,
// with gradual underflow, overflow to infinity and the format's NaN rules, so that each result
// has the very bits the x87 unit gives at 64-bit precision. The star field keeps its exactness
// with this where long double is another format. Encodings the unit itself never makes
// (unnormals, pseudo-NaNs, pseudo-infinities) are invalid operands, as on the unit.
class Extended {
public:
    static constexpr int Bias = 16383;
    static constexpr std::uint16_t SignBit = 0x8000;
    static constexpr std::uint16_t MaxExponent = 0x7FFF;
    static constexpr std::uint64_t TopBit = std::uint64_t{1} << 63;

    constexpr Extended() = default; // +0
    constexpr explicit Extended(std::int32_t whole) {
        if (whole == 0) return;
        std::uint64_t magnitude = whole < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(whole)
                                            : static_cast<std::uint64_t>(whole);
        const int shift = std::countl_zero(magnitude);
        significand_ = magnitude << shift;
        signAndExponent_ =
            static_cast<std::uint16_t>((whole < 0 ? SignBit : 0) | (Bias + 63 - shift));
    }

    static constexpr Extended FromBits(std::uint64_t significand, std::uint16_t signAndExponent) {
        Extended value;
        value.significand_ = significand;
        value.signAndExponent_ = signAndExponent;
        return value;
    }
    constexpr std::uint64_t Significand() const { return significand_; }
    constexpr std::uint16_t SignAndExponent() const { return signAndExponent_; }

    // From and to the platform's long double: exact where it has 64 or more significand bits
    // and the 15-bit exponent (x87, binary128); rounded to nearest, ties to even, otherwise.
    static Extended FromLongDouble(long double value);
    long double ToLongDouble() const;

    friend constexpr Extended operator-(Extended a) {
        return FromBits(a.significand_, static_cast<std::uint16_t>(a.signAndExponent_ ^ SignBit));
    }

    // The ordering of the unit's comparisons: NaN is unordered, and -0 equals +0.
    enum class Order { Less, Equal, Greater, Unordered };
    static Order Compare(Extended a, Extended b);

private:
    std::uint64_t significand_ = 0;
    std::uint16_t signAndExponent_ = 0;
};

// The arithmetic on normal numbers, where the star field's values always are: inline, and
// inlined whole where the compiler can be told to, so that a star's few dozen operations pay no
// calls. Zeros, denormals, infinities and NaNs go to extended.cpp.
#if defined(__GNUC__)
#define VELORIN_EXTENDED_INLINE [[gnu::always_inline]] inline
#else
#define VELORIN_EXTENDED_INLINE inline
#endif

namespace extended {

using u64 = std::uint64_t;
constexpr u64 Half = u64{1} << 63; // of the word below the significand: the rounding bit
constexpr u64 Low32 = 0xFFFFFFFFu;

// A 128-bit whole number as two words: no compiler's wide type needed.
struct Wide {
    u64 hi, lo;
};

// The product by 32-bit halves, which every compiler has.
constexpr Wide MultiplyByHalves(u64 a, u64 b) {
    const u64 aLo = a & Low32, aHi = a >> 32, bLo = b & Low32, bHi = b >> 32;
    const u64 ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
    const u64 middle = (ll >> 32) + (lh & Low32) + (hl & Low32);
    return {hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & Low32)};
}

// One instruction where the compiler has a 128-bit type (x86-64, arm64); the halves where it
// has none (32-bit x86 among them).
inline Wide Multiply(u64 a, u64 b) {
#if defined(__SIZEOF_INT128__)
    __extension__ using U128 = unsigned __int128;
    const U128 product = static_cast<U128>(a) * b;
    return {static_cast<u64>(product >> 64), static_cast<u64>(product)};
#else
    return MultiplyByHalves(a, b);
#endif
}

// (hi, lo) / divisor for hi < divisor and a divisor with its top bit set: the quotient fits in
// 64 bits. Long division by 32-bit digits, each estimated from the divisor's top digit and
// corrected at most twice.
inline u64 Divide(u64 hi, u64 lo, u64 divisor, u64& remainder) {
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
// (a denormal's normalised, so that its exponent may go below 1).
struct Parts {
    bool negative;
    int exponent;
    u64 significand;
};

inline bool IsNormal(Extended value) {
    const unsigned exponent = value.SignAndExponent() & Extended::MaxExponent;
    return exponent - 1u < Extended::MaxExponent - 1u && (value.Significand() & Extended::TopBit);
}

inline bool IsZero(Extended value) {
    return (value.SignAndExponent() & Extended::MaxExponent) == 0 && value.Significand() == 0;
}

inline Parts SplitNormal(Extended value) {
    return {(value.SignAndExponent() & Extended::SignBit) != 0,
            value.SignAndExponent() & Extended::MaxExponent, value.Significand()};
}

inline Extended Signed(bool negative, u64 significand, int exponentField) {
    return Extended::FromBits(significand, static_cast<std::uint16_t>(
                                               (negative ? Extended::SignBit : 0) | exponentField));
}

Extended RoundTiny(bool negative, int exponent, u64 hi, u64 lo);

// The exact value hi.lo * 2^(exponent - Bias - 63), hi's top bit set and the lowest bit of lo
// standing for anything non-zero below it, rounded to the format: to nearest, ties to even;
// below the normal range onto the denormals' grid; above it to infinity.
VELORIN_EXTENDED_INLINE Extended Round(bool negative, int exponent, u64 hi, u64 lo) {
    if (exponent <= 0) return RoundTiny(negative, exponent, hi, lo);
    if (lo > Half || (lo == Half && (hi & 1) != 0)) {
        if (++hi == 0) {
            hi = Extended::TopBit;
            ++exponent;
        }
    }
    if (exponent >= Extended::MaxExponent)
        return Signed(negative, Extended::TopBit, Extended::MaxExponent);
    return Signed(negative, hi, exponent);
}

// Two finite non-zero values.
VELORIN_EXTENDED_INLINE Extended AddNormal(Parts x, Parts y) {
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
        if (hi == 0 && lo == 0) return Extended(); // exact cancellation gives +0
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

VELORIN_EXTENDED_INLINE Extended MultiplyNormal(Parts x, Parts y) {
    const bool negative = x.negative != y.negative;
    Wide product = Multiply(x.significand, y.significand);
    int exponent = x.exponent + y.exponent - Extended::Bias + 1;
    if ((product.hi & Extended::TopBit) == 0) {
        product.hi = (product.hi << 1) | (product.lo >> 63);
        product.lo <<= 1;
        --exponent;
    }
    return Round(negative, exponent, product.hi, product.lo);
}

VELORIN_EXTENDED_INLINE Extended DivideNormal(Parts x, Parts y) {
    const bool negative = x.negative != y.negative;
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

Extended AddSpecial(Extended a, Extended b, bool subtract);
Extended MultiplySpecial(Extended a, Extended b);
Extended DivideSpecial(Extended a, Extended b);

} // namespace extended

VELORIN_EXTENDED_INLINE Extended operator+(Extended a, Extended b) {
    using namespace extended;
    if (IsNormal(b)) {
        if (IsNormal(a)) return AddNormal(SplitNormal(a), SplitNormal(b));
        if (IsZero(a)) return b;
    }
    return AddSpecial(a, b, false);
}

VELORIN_EXTENDED_INLINE Extended operator-(Extended a, Extended b) {
    using namespace extended;
    if (IsNormal(a) && IsNormal(b)) {
        Parts y = SplitNormal(b);
        y.negative = !y.negative;
        return AddNormal(SplitNormal(a), y);
    }
    if (IsZero(a) && IsNormal(b)) return -b;
    return AddSpecial(a, b, true);
}

VELORIN_EXTENDED_INLINE Extended operator*(Extended a, Extended b) {
    using namespace extended;
    if (IsNormal(a) && IsNormal(b)) return MultiplyNormal(SplitNormal(a), SplitNormal(b));
    // A zero times a number: a zero with the signs' product (the star field's eye offsets).
    if ((IsZero(a) && IsNormal(b)) || (IsNormal(a) && IsZero(b)))
        return Extended::FromBits(0,
                                  (a.SignAndExponent() ^ b.SignAndExponent()) & Extended::SignBit);
    return MultiplySpecial(a, b);
}

VELORIN_EXTENDED_INLINE Extended operator/(Extended a, Extended b) {
    using namespace extended;
    if (IsNormal(a) && IsNormal(b)) return DivideNormal(SplitNormal(a), SplitNormal(b));
    return DivideSpecial(a, b);
}

namespace extended {

// Two values each normal or zero, ordered by sign, exponent and significand (a zero's are the
// smallest); anything else by Compare.
VELORIN_EXTENDED_INLINE Extended::Order Order(Extended a, Extended b) {
    using Result = Extended::Order;
    if (!((IsNormal(a) || IsZero(a)) && (IsNormal(b) || IsZero(b)))) return Extended::Compare(a, b);
    if (IsZero(a) && IsZero(b)) return Result::Equal;
    const bool na = (a.SignAndExponent() & Extended::SignBit) != 0;
    const bool nb = (b.SignAndExponent() & Extended::SignBit) != 0;
    if (na != nb) return na ? Result::Less : Result::Greater;
    const unsigned ea = a.SignAndExponent() & Extended::MaxExponent;
    const unsigned eb = b.SignAndExponent() & Extended::MaxExponent;
    if (ea == eb && a.Significand() == b.Significand()) return Result::Equal;
    const bool smaller = ea < eb || (ea == eb && a.Significand() < b.Significand());
    return smaller != na ? Result::Less : Result::Greater;
}

} // namespace extended

inline bool operator==(Extended a, Extended b) {
    return extended::Order(a, b) == Extended::Order::Equal;
}
inline bool operator<(Extended a, Extended b) {
    return extended::Order(a, b) == Extended::Order::Less;
}
inline bool operator>(Extended a, Extended b) {
    return extended::Order(a, b) == Extended::Order::Greater;
}
inline bool operator<=(Extended a, Extended b) {
    const Extended::Order order = extended::Order(a, b);
    return order == Extended::Order::Less || order == Extended::Order::Equal;
}
inline bool operator>=(Extended a, Extended b) {
    const Extended::Order order = extended::Order(a, b);
    return order == Extended::Order::Greater || order == Extended::Order::Equal;
}

// Truncation toward zero to 32 bits, as the unit's conversion does it: a NaN or a value beyond
// the range gives the integer indefinite, INT32_MIN, whose low 16 bits are 0.
std::int32_t Truncate32(Extended value);

// The significand rounded to its top 40 bits, to nearest and ties to even, the exponent kept
// (a carry out of the top bit raises it by one); zeros, denormals, infinities and NaNs are kept.
constexpr Extended RoundTo40Bits(Extended value) {
    const std::uint16_t exponent = value.SignAndExponent() & Extended::MaxExponent;
    if (exponent == 0 || exponent == Extended::MaxExponent) return value;
    constexpr std::uint64_t dropped = (std::uint64_t{1} << 24) - 1;
    constexpr std::uint64_t half = std::uint64_t{1} << 23;
    std::uint64_t significand = value.Significand();
    std::uint16_t signAndExponent = value.SignAndExponent();
    const std::uint64_t rest = significand & dropped;
    significand &= ~dropped;
    if (rest > half || (rest == half && (significand & (dropped + 1)) != 0)) {
        significand += dropped + 1;
        if (significand == 0) {
            significand = Extended::TopBit;
            ++signAndExponent;
        }
    }
    return Extended::FromBits(significand, signAndExponent);
}

} // namespace starfield
