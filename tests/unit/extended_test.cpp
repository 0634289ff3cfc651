// The software extended type against the x87 unit itself: every operation the star field uses,
// on a grid of hard operands (ties, carries, cancellation, the ends of the range, the special
// values) and on ten million random operands of each kind, with the same bits every time.
#include "starfield/extended.h"
#include "starfield/real40.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#if defined(VELORIN_LONG_DOUBLE_IS_EXTENDED) && defined(_WIN32)
#include <float.h>
#endif

namespace {

using starfield::Extended;

enum class Op { Add, Subtract, Multiply, Divide };
constexpr Op Ops[] = {Op::Add, Op::Subtract, Op::Multiply, Op::Divide};
const char* const OpNames[] = {"+", "-", "*", "/"};

// One operation in either arithmetic.
template <class Number> Number Apply(Op op, Number a, Number b) {
    switch (op) {
    case Op::Add:
        return a + b;
    case Op::Subtract:
        return a - b;
    case Op::Multiply:
        return a * b;
    case Op::Divide:
        return a / b;
    }
    return Number{};
}

Extended Soft(Op op, Extended a, Extended b) {
    return Apply(op, a, b);
}

constexpr std::uint64_t Top = Extended::TopBit;
constexpr std::uint16_t Negative = Extended::SignBit;

// 1 + k units in the last place, times 2^power.
Extended Near(int power, std::uint64_t k = 0, bool negative = false) {
    return Extended::FromBits(
        Top + k, static_cast<std::uint16_t>((negative ? Negative : 0) | (Extended::Bias + power)));
}

// Operands where the rounding decides, the exponent runs out or the special values come in.
std::vector<Extended> HardOperands() {
    const std::uint64_t ones = ~std::uint64_t{0};
    std::vector<Extended> values = {
        Extended(0),
        -Extended(0),
        Near(0),                                       // 1
        Near(0, 1),                                    // 1 + ulp
        Near(0, 2),                                    // 1 + 2 ulp
        Near(0, 3),                                    // odd last bit
        Extended::FromBits(ones, Extended::Bias),      // 2 - ulp
        Extended::FromBits(ones - 1, Extended::Bias),  // 2 - 2 ulp
        Extended::FromBits(ones, Extended::Bias - 1),  // 1 - ulp/2
        Near(-64),                                     // half an ulp of 1
        Near(-63),                                     // an ulp of 1
        Near(-65),                                     // a quarter
        Near(-64, 1),                                  // just over half
        Extended::FromBits(ones, Extended::Bias - 65), // just under half
        Near(1, Top >> 1),                             // 3
        Near(-1, Top >> 1),                            // 0.75
        Extended::FromBits(0xAAAAAAAAAAAAAAABu, Extended::Bias - 2),
        Extended(3),
        Extended(7),
        Extended(100),
        Extended(150),
        Extended(-150),
        Extended(300),
        Extended(400),
        Extended(2147483647),
        Extended(INT32_MIN),
        Extended(INT32_MIN + 1),
        Near(31),                                        // 2^31
        Near(31, 1),                                     // just over
        Near(30, ones >> 1),                             // 2^31 - a little
        Near(31, Top >> 32, true),                       // -(2^31 + 0.5)
        Near(31, Top >> 31, true),                       // -(2^31 + 1)
        Near(31, (Top >> 31) - 1, true),                 // -(2^31 + 1) + a little
        Extended::FromBits(0xA3D70A3D70A3D70Au, 0x3FF8), // 0.01
        starfield::RoundTo40Bits(Extended::FromBits(0xA3D70A3D70A3D70Au, 0x3FF9)), // 0.02, 40 bits
        starfield::RoundTo40Bits(Extended::FromBits(0xFD70A3D70A3D70A4u, 0x3FFE)), // 0.99
        Near(64),
        Near(-16382), // the smallest normal
        Near(-16382, 1),
        Extended::FromBits(Top - 1, 0), // the largest denormal
        Extended::FromBits(1, 0),       // the smallest denormal
        Extended::FromBits(Top >> 1, 0),
        Extended::FromBits(3, 0),
        Extended::FromBits(ones, 0x7FFE), // the largest finite
        Near(16383),                      // 2^16383
        Near(8191),
        Near(-8192),
        Extended::FromBits(Top, 0x7FFF),                 // infinity
        Extended::FromBits(Top, 0xFFFF),                 // -infinity
        Extended::FromBits(0xC000000000000000u, 0xFFFF), // the indefinite
        Extended::FromBits(0xC000000000001234u, 0x7FFF), // a quiet NaN
        Extended::FromBits(0x8000000000005678u, 0x7FFF), // a signalling NaN
        Extended::FromBits(0x8000000000005678u, 0xFFFF),
        Extended::FromBits(0x4000000000000000u, 0x3FFF), // an unnormal
    };
    const std::size_t plain = values.size();
    for (std::size_t i = 0; i < plain; ++i) values.push_back(-values[i]);
    return values;
}

// Operands drawn several ways: values like the star field's (whole numbers up to 2^31, 40-bit
// lookups and their products), short significands whose products tie, neighbours that cancel,
// and any bits of the whole range with denormals, zeros and infinities now and then.
class Operands {
public:
    explicit Operands(std::uint64_t seed) : random_(seed) {}

    Extended Next() {
        const std::uint64_t bits = random_();
        switch (random_() % 8) {
        case 0: // a whole number, often a large one
            return Extended(static_cast<std::int32_t>(bits >> (bits % 32)));
        case 1: // a 40-bit value as the star field stores it
            return starfield::RoundTo40Bits(Anything(Extended::Bias - 40, Extended::Bias + 40));
        case 2: { // a short significand: its products have few bits and often tie
            const int width = 1 + static_cast<int>(random_() % 64);
            std::uint64_t significand = (bits | 1) << (64 - width);
            significand |= Top;
            return Extended::FromBits(significand,
                                      Exponent(Extended::Bias - 70, Extended::Bias + 70));
        }
        case 3: { // a neighbour of the last operand: cancellation and equal exponents
            const auto signAndExponent =
                static_cast<std::uint16_t>(last_.SignAndExponent() ^ (bits & 0x8001));
            const std::uint64_t flip = bits & (random_() % 2 ? 0xFF : 1);
            std::uint64_t significand = last_.Significand() ^ flip;
            significand = signAndExponent & 0x7FFF ? significand | Top : significand & ~Top;
            return Extended::FromBits(significand, signAndExponent);
        }
        case 4: // the range near the unit's ends
            return bits & 1 ? Anything(0, 70) : Anything(0x7FFE - 70, 0x7FFE);
        case 5: // now and then something special
            switch (bits % 16) {
            case 0:
                return Extended::FromBits(random_() >> 1,
                                          bits & 16 ? Negative : std::uint16_t{0}); // denormal
            case 1:
                return Extended::FromBits(0, bits & 16 ? Negative : std::uint16_t{0});
            case 2:
                return Extended::FromBits(Top, bits & 16 ? 0xFFFF : 0x7FFF);
            default:
                break;
            }
            [[fallthrough]];
        default:
            return Anything(1, 0x7FFE);
        }
    }

    Extended NextPair(Extended& second) {
        const Extended first = last_ = Next();
        second = Next();
        return first;
    }

private:
    // One draw a statement: the order of the draws is the same with every compiler.
    std::uint16_t Exponent(int low, int high) {
        const int exponent =
            low + static_cast<int>(random_() % static_cast<std::uint64_t>(high - low + 1));
        const bool negative = random_() & 1;
        return static_cast<std::uint16_t>(exponent | (negative ? Negative : 0));
    }
    Extended Anything(int low, int high) {
        const std::uint64_t significand = random_() | Top;
        return Extended::FromBits(significand, Exponent(low, high));
    }

    std::mt19937_64 random_;
    Extended last_ = Extended(1);
};

// The results of the hard operands and of a million random operations of each kind, as the x87
// unit gives them (the tests below hold the two to each other there): the same on every
// processor, the software type's own arithmetic and all.
std::uint64_t Mix(std::uint64_t hash, std::uint64_t value) {
    for (int i = 0; i < 8; ++i, value >>= 8) hash = (hash ^ (value & 0xFF)) * 0x100000001B3u;
    return hash;
}

std::uint64_t Mix(std::uint64_t hash, Extended value) {
    return Mix(Mix(hash, value.Significand()), value.SignAndExponent());
}

TEST(ExtendedArithmetic, ResultsAreTheSameOnEveryProcessor) {
    std::uint64_t hash = 0xCBF29CE484222325u;
    const std::vector<Extended> values = HardOperands();
    for (const Extended a : values) {
        hash = Mix(hash, starfield::RoundTo40Bits(a));
        hash = Mix(hash, static_cast<std::uint64_t>(starfield::Truncate32(a)));
        for (const Extended b : values) {
            for (const Op op : Ops) hash = Mix(hash, Soft(op, a, b));
            hash = Mix(hash, static_cast<std::uint64_t>(Extended::Compare(a, b)));
        }
    }
    EXPECT_EQ(hash, 0x1C9428E52678B7C8u) << std::hex << "hard operands: 0x" << hash;
    const std::uint64_t pinned[] = {0x95F5A4A3988BBB7Eu, 0xEC6A49D6E516D473u, 0x99455B5EBFCDD95Fu,
                                    0xD2AE7650B3181DBAu};
    for (const Op op : Ops) {
        Operands operands(1000 + static_cast<int>(op)); // the first of those held to the unit below
        std::uint64_t kind = 0xCBF29CE484222325u;
        for (int i = 0; i < 1'000'000; ++i) {
            Extended b;
            const Extended a = operands.NextPair(b);
            kind = Mix(kind, Soft(op, a, b));
        }
        EXPECT_EQ(kind, pinned[static_cast<int>(op)])
            << std::hex << OpNames[static_cast<int>(op)] << ": 0x" << kind;
    }
}

#if defined(VELORIN_LONG_DOUBLE_IS_EXTENDED)

std::string Show(Extended value) {
    char text[48];
    std::snprintf(text, sizeof text, "%04X:%016llX", value.SignAndExponent(),
                  static_cast<unsigned long long>(value.Significand()));
    return text;
}

long double Hardware(Extended value) {
    unsigned char bytes[sizeof(long double)] = {};
    const std::uint64_t significand = value.Significand();
    const std::uint16_t signAndExponent = value.SignAndExponent();
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &signAndExponent, 2);
    long double result;
    std::memcpy(&result, bytes, sizeof result);
    return result;
}

Extended Software(long double value) {
    std::uint64_t significand;
    std::uint16_t signAndExponent;
    std::memcpy(&significand, &value, 8);
    std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
    return Extended::FromBits(significand, signAndExponent);
}

bool Same(Extended a, long double b) {
    const Extended c = Software(b);
    return a.Significand() == c.Significand() && a.SignAndExponent() == c.SignAndExponent();
}

// Kept out of line so that the compiler works each one out at run time, on the unit.
[[gnu::noinline]] long double Hard(Op op, long double a, long double b) {
    return Apply(op, a, b);
}

// The Windows build's unit runs at 64-bit precision once its platform is up; these tests
// start before, so they ask for it themselves.
void FullPrecision() {
#if defined(_WIN32)
    _control87(_PC_64, _MCW_PC);
#endif
}

// The checks count their failures and stop reporting after a few.
struct Checker {
    int failures = 0;
    bool Arithmetic(Op op, Extended a, Extended b) {
        const Extended soft = Soft(op, a, b);
        const long double hard = Hard(op, Hardware(a), Hardware(b));
        if (Same(soft, hard)) return true;
        if (++failures <= 10)
            ADD_FAILURE() << Show(a) << " " << OpNames[static_cast<int>(op)] << " " << Show(b)
                          << ": software " << Show(soft) << ", hardware " << Show(Software(hard));
        return false;
    }
    bool Conversions(Extended a) {
        const long double h = Hardware(a);
        const std::int32_t hardTruncated =
            !(h > -2147483649.0L && h < 2147483648.0L) ? INT32_MIN : static_cast<std::int32_t>(h);
        const bool sameTruncation = starfield::Truncate32(a) == hardTruncated;
        // The stored values are never unnormals, which the hardware's rounding refuses.
        const bool unnormal = (a.SignAndExponent() & 0x7FFF) != 0 && (a.Significand() & Top) == 0;
        const bool sameRounding =
            unnormal || Same(starfield::RoundTo40Bits(a), starfield::RoundTo40Bits(h));
        const bool sameOrder = (a == Extended(0)) == (h == 0.0L) &&
                               (a >= Extended(0)) == (h >= 0.0L) && (a < Extended(0)) == (h < 0.0L);
        if (sameTruncation && sameRounding && sameOrder) return true;
        if (++failures <= 10)
            ADD_FAILURE() << Show(a) << ": truncation " << sameTruncation << ", 40-bit rounding "
                          << sameRounding << ", order " << sameOrder;
        return false;
    }
    bool Ordering(Extended a, Extended b) {
        const long double x = Hardware(a), y = Hardware(b);
        if ((a == b) == (x == y) && (a < b) == (x < y) && (a >= b) == (x >= y) &&
            (a > b) == (x > y) && (a <= b) == (x <= y))
            return true;
        if (++failures <= 10) ADD_FAILURE() << "order of " << Show(a) << " and " << Show(b);
        return false;
    }
};

TEST(ExtendedArithmetic, HardOperandsGiveTheUnitsBits) {
    FullPrecision();
    const std::vector<Extended> values = HardOperands();
    Checker check;
    for (const Extended a : values) {
        check.Conversions(a);
        for (const Extended b : values) {
            for (const Op op : Ops) check.Arithmetic(op, a, b);
            check.Ordering(a, b);
        }
    }
    EXPECT_EQ(check.failures, 0);
}

TEST(ExtendedArithmetic, WholeNumbersConvertExactly) {
    FullPrecision();
    for (const std::int32_t whole : {0, 1, -1, 150, -150, 2147483647, INT32_MIN, INT32_MIN + 1}) {
        EXPECT_TRUE(Same(Extended(whole), static_cast<long double>(whole))) << whole;
    }
    std::mt19937 random(32);
    for (int i = 0; i < 1'000'000; ++i) {
        const auto whole = static_cast<std::int32_t>(random());
        ASSERT_TRUE(Same(Extended(whole), static_cast<long double>(whole))) << whole;
        ASSERT_EQ(starfield::Truncate32(Extended(whole)), whole);
    }
}

// Where the product takes one instruction, the halves that wasm32 and i686 use give the same.
TEST(ExtendedArithmetic, TheProductByHalvesIsTheWideProduct) {
    std::mt19937_64 random(128);
    for (int i = 0; i < 1'000'000; ++i) {
        const std::uint64_t shift = random() % 64;
        const std::uint64_t a = random() >> shift, b = random() | (random() & 1 ? 0 : ~0ull);
        const auto halves = starfield::extended::MultiplyByHalves(a, b);
        const auto wide = starfield::extended::Multiply(a, b);
        ASSERT_TRUE(halves.hi == wide.hi && halves.lo == wide.lo) << a << " * " << b;
    }
}

TEST(ExtendedArithmetic, LongDoublesRoundTripExactly) {
    FullPrecision();
    const std::vector<Extended> values = HardOperands();
    for (const Extended a : values) {
        const long double h = Hardware(a);
        if (h != h) continue; // NaNs: any payload will do
        EXPECT_TRUE(Same(Extended::FromLongDouble(h), h)) << Show(a);
        const long double back = Extended::FromLongDouble(h).ToLongDouble();
        EXPECT_TRUE(Same(Software(back), h)) << Show(a);
    }
}

constexpr int RandomCount = 10'000'000;

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One kind a test, so that they run side by side.
class ExtendedRandom : public ::testing::TestWithParam<Op> {};

TEST_P(ExtendedRandom, TenMillionOperationsGiveTheUnitsBits) {
    FullPrecision();
    const Op op = GetParam();
    Checker check;
    const auto start = std::chrono::steady_clock::now();
    Operands operands(1000 + static_cast<int>(op));
    for (int i = 0; i < RandomCount && check.failures <= 10; ++i) {
        Extended b;
        const Extended a = operands.NextPair(b);
        check.Arithmetic(op, a, b);
    }
    EXPECT_EQ(check.failures, 0);
    std::printf("%d operations %s in %.2f s\n", RandomCount, OpNames[static_cast<int>(op)],
                SecondsSince(start));
}

std::string KindName(const ::testing::TestParamInfo<Op>& kind) {
    const char* const names[] = {"Add", "Subtract", "Multiply", "Divide"};
    return names[static_cast<int>(kind.param)];
}

INSTANTIATE_TEST_SUITE_P(EachKind, ExtendedRandom, ::testing::ValuesIn(Ops), KindName);

TEST(ExtendedArithmetic, TenMillionTruncationsRoundingsAndComparisonsGiveTheUnitsResults) {
    FullPrecision();
    Checker check;
    const auto start = std::chrono::steady_clock::now();
    Operands operands(77);
    for (int i = 0; i < RandomCount && check.failures <= 10; ++i) {
        Extended b;
        const Extended a = operands.NextPair(b);
        check.Conversions(a);
        check.Ordering(a, b);
    }
    EXPECT_EQ(check.failures, 0);
    std::printf("%d truncations, 40-bit roundings and comparisons in %.2f s\n", RandomCount,
                SecondsSince(start));
}

#endif

} // namespace
