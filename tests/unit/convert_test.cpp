/*
 * Checks the conversions between 32-bit integers and text in both directions. One table drives
 * both parsers: TryStrToInt reports failure through its result, StrToInt by throwing ConvertError,
 * and they must agree on each row. A final round trip feeds the output of IntToStr back into
 * StrToInt.
 */
#include "core/convert.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

constexpr std::int32_t int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

TEST(IntToStr, PlainDecimal) {
    EXPECT_EQ(core::IntToStr(0), "0");
    EXPECT_EQ(core::IntToStr(7), "7");
    EXPECT_EQ(core::IntToStr(-42), "-42");
    EXPECT_EQ(core::IntToStr(int32Max), "2147483647");
    EXPECT_EQ(core::IntToStr(int32Min), "-2147483648");
}

struct StrToIntCase {
    std::string text;
    std::optional<std::int32_t> expected; // nullopt: not a valid integer
};

// Decimal text must fit the signed range, but hexadecimal text is a 32-bit pattern: $80000000 is
// the minimum and $FFFFFFFF is -1. Leading zeros do not count towards the width, so
// $00000000FFFFFFFF passes while $100000000 does not. Only spaces may come first, and a sign
// cannot precede the $.
const StrToIntCase strToIntCases[] = {
    // Decimal
    {"0", 0},
    {"7", 7},
    {"+7", 7},
    {"-7", -7},
    {"007", 7},
    {"-0", 0},
    {"   42", 42},
    {"2147483647", int32Max},
    {"-2147483648", int32Min},
    {"0000000000002147483647", int32Max},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999999", std::nullopt},
    // Hexadecimal
    {"$1F", 31},
    {"$1f", 31},
    {"$aBcD", 0xABCD},
    {"  $10", 16},
    {"$7FFFFFFF", int32Max},
    {"$80000000", int32Min},
    {"$FFFFFFFF", -1},
    {"$00000000FFFFFFFF", -1},
    {"$100000000", std::nullopt},
    {"$", std::nullopt},
    {"$G", std::nullopt},
    {"$ 1", std::nullopt},
    // Neither
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"--1", std::nullopt},
    {"+-1", std::nullopt},
    {"- 1", std::nullopt},
    {"-$1F", std::nullopt},
    {"+$1F", std::nullopt},
    {"12 ", std::nullopt},
    {"12a", std::nullopt},
    {"1.0", std::nullopt},
    {"\t12", std::nullopt},
    {"\n12", std::nullopt},
    {"0x1F", std::nullopt},
    {"1F", std::nullopt},
};

TEST(StrToInt, Table) {
    for (const StrToIntCase& c : strToIntCases) {
        SCOPED_TRACE("text '" + c.text + "'");
        // No row expects 12345, so a success that never writes the value is caught too.
        std::int32_t tried = 12345;
        const bool ok = core::TryStrToInt(c.text, tried);
        if (c.expected) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(tried, *c.expected);
            EXPECT_EQ(core::StrToInt(c.text), *c.expected);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(tried, 12345) << "a failed conversion must leave the value alone";
            try {
                core::StrToInt(c.text);
                // Reached only if StrToInt returned normally, which would otherwise pass
                // unnoticed.
                ADD_FAILURE() << "no ConvertError";
            } catch (const core::ConvertError& error) {
                EXPECT_EQ(std::string(error.what()),
                          "'" + c.text + "' is not a valid integer value");
            }
        }
    }
}

TEST(StrToInt, EmptyTextMessage) {
    EXPECT_THROW(
        {
            try {
                core::StrToInt("");
            } catch (const core::ConvertError& error) {
                EXPECT_STREQ(error.what(), "'' is not a valid integer value");
                // EXPECT_THROW needs to see the exception itself, so it is passed on after its
                // text has been checked.
                throw;
            }
        },
        core::ConvertError);
}

TEST(StrToInt, RoundTripsIntToStr) {
    // The minimum is the delicate value: its digits, 2147483648, exceed int32Max before the sign
    // is applied.
    for (std::int32_t value : {int32Min, int32Min + 1, -1, 0, 1, 1000000, int32Max}) {
        EXPECT_EQ(core::StrToInt(core::IntToStr(value)), value);
    }
}

} // namespace
