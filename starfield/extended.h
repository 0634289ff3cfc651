#pragma once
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
        int shift = 0;
        while ((magnitude & TopBit) == 0) {
            magnitude <<= 1;
            ++shift;
        }
        significand_ = magnitude;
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

    friend Extended operator+(Extended a, Extended b);
    friend Extended operator-(Extended a, Extended b);
    friend Extended operator*(Extended a, Extended b);
    friend Extended operator/(Extended a, Extended b);
    friend constexpr Extended operator-(Extended a) {
        return FromBits(a.significand_, static_cast<std::uint16_t>(a.signAndExponent_ ^ SignBit));
    }

    // The ordering of the unit's comparisons: NaN is unordered, and -0 equals +0.
    friend bool operator==(Extended a, Extended b) { return Compare(a, b) == Order::Equal; }
    friend bool operator<(Extended a, Extended b) { return Compare(a, b) == Order::Less; }
    friend bool operator>(Extended a, Extended b) { return Compare(a, b) == Order::Greater; }
    friend bool operator<=(Extended a, Extended b) {
        const Order order = Compare(a, b);
        return order == Order::Less || order == Order::Equal;
    }
    friend bool operator>=(Extended a, Extended b) {
        const Order order = Compare(a, b);
        return order == Order::Greater || order == Order::Equal;
    }

    enum class Order { Less, Equal, Greater, Unordered };
    static Order Compare(Extended a, Extended b);

private:
    std::uint64_t significand_ = 0;
    std::uint16_t signAndExponent_ = 0;
};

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
