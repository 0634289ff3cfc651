// The star field's 40-bit rounding, by the extended addition, against the rounding done on the
// bits: every result the same, at ties, carries, both signs and the ends of the range.
#include "starfield/real40.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#if defined(VELORIN_LONG_DOUBLE_IS_EXTENDED)
namespace {

long double FromBits(std::uint64_t significand, std::uint16_t signAndExponent) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &signAndExponent, 2);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Bit for bit, so that a NaN or a zero's sign counts too.
bool SameBits(long double a, long double b) {
    return std::memcmp(&a, &b, 10) == 0;
}

TEST(Real40, TheAdditionRoundsExactlyAsTheBitsDo) {
    constexpr std::uint64_t top = std::uint64_t{1} << 63;
    constexpr std::uint64_t half = std::uint64_t{1} << 23; // half of the 40th bit
    constexpr std::uint64_t low = (std::uint64_t{1} << 24) - 1;
    // The significands where rounding decides: ties with an even and an odd 40th bit, just
    // either side of a tie, a carry out of the top, and the plain ones.
    const std::uint64_t significands[] = {
        top,
        top | half,
        top | (low + 1) | half,
        top | (half - 1),
        top | (half + 1),
        ~std::uint64_t{0},
        ~std::uint64_t{0} - low + half,
        ~std::uint64_t{0} - low + half - 1,
        top | low,
        top | 1,
        0xC90FDAA22168C234u,
    };
    // Exponents across what the star field meets and out to both ends of the format, where
    // the addition's constant would overflow.
    const std::uint16_t exponents[] = {1,      2,      100,    0x3FF0, 0x3FFE, 0x3FFF, 0x4000,
                                       0x4010, 0x401E, 0x7FE4, 0x7FE5, 0x7FE6, 0x7FFD, 0x7FFE};
    for (const std::uint16_t exponent : exponents)
        for (const std::uint64_t significand : significands)
            for (const std::uint16_t sign : {std::uint16_t{0}, std::uint16_t{0x8000}}) {
                const long double value =
                    FromBits(significand, static_cast<std::uint16_t>(sign | exponent));
                ASSERT_TRUE(SameBits(starfield::RoundTo40Bits(value),
                                     starfield::RoundTo40BitsByBits(value)))
                    << std::hex << "significand " << significand << " exponent " << exponent
                    << " sign " << sign;
            }

    // Zeros, denormals, infinities and NaNs stay as they are.
    for (const long double value : {FromBits(0, 0), FromBits(0, 0x8000), FromBits(top >> 1 | 5, 0),
                                    FromBits(top, 0x7FFF), FromBits(top | 1, 0xFFFF)})
        EXPECT_TRUE(SameBits(starfield::RoundTo40Bits(value), value));

    // And a few million of the values the arithmetic makes.
    std::mt19937_64 random(40);
    std::uniform_int_distribution<int> exponent(0x3FF0 - 40, 0x3FFF + 40);
    for (int i = 0; i < 2'000'000; ++i) {
        const std::uint64_t significand = random() | top;
        const auto signAndExponent =
            static_cast<std::uint16_t>(exponent(random) | (random() & 1 ? 0x8000 : 0));
        const long double value = FromBits(significand, signAndExponent);
        ASSERT_TRUE(
            SameBits(starfield::RoundTo40Bits(value), starfield::RoundTo40BitsByBits(value)))
            << std::hex << significand << " " << signAndExponent;
    }
}

} // namespace
#endif
