/*
 * Converts between text and signed 32-bit integers. StrToInt and TryStrToInt both go through
 * Parse, which skips leading spaces and picks the hexadecimal or decimal reader, so they accept
 * the same texts. Failure travels as an empty optional, and only StrToInt turns it into an
 * exception.
 */
#include "core/convert.h"

#include <charconv>
#include <cstddef>
#include <optional>

namespace core {
namespace {

std::optional<unsigned> DecimalDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    return std::nullopt;
}

std::optional<unsigned> HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

// "$" has already been consumed; the rest must be hex digits only. Any 32-bit pattern is
// accepted and read as two's complement, so "$FFFFFFFF" is -1.
std::optional<std::int32_t> ParseHex(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    // 64 bits leave room for the step before the check: at most 0xFFFFFFFF * 16 + 15.
    std::uint64_t value = 0;
    for (char c : digits) {
        const auto digit = HexDigit(c);
        if (!digit) return std::nullopt;
        value = value * 16u + *digit;
        // Checked on every digit so that a long run of digits cannot overflow the accumulator.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::optional<std::int32_t> ParseDecimal(std::string_view text) {
    bool negative = false;
    // One sign is taken; in "+-5" the minus then fails as a digit, and a lone "-" leaves nothing
    // to read.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // The magnitude of INT32_MIN is one more than INT32_MAX.
    const std::uint64_t limit = negative ? 2147483648u : 2147483647u;
    std::uint64_t magnitude = 0;
    for (char c : text) {
        const auto digit = DecimalDigit(c);
        if (!digit) return std::nullopt;
        magnitude = magnitude * 10u + *digit;
        if (magnitude > limit) return std::nullopt;
    }
    // Negated in 64 bits, because 2147483648 has no positive 32-bit form although -2147483648
    // fits.
    const auto value = static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::optional<std::int32_t> Parse(std::string_view text) {
    // Only the space character is skipped, so a leading tab or a trailing space fails as a digit.
    // Returning on npos also guarantees that front() has a character to read.
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    text.remove_prefix(start);
    if (text.front() == '$') return ParseHex(text.substr(1));
    return ParseDecimal(text);
}

} // namespace

std::string IntToStr(std::int32_t value) {
    // The longest result, "-2147483648", takes 11 characters. to_chars writes no terminator, so
    // the string is built up to result.ptr.
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::int32_t StrToInt(std::string_view text) {
    if (const auto value = Parse(text)) return *value;
    throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
}

// On failure value keeps what it held.
bool TryStrToInt(std::string_view text, std::int32_t& value) {
    const auto parsed = Parse(text);
    if (!parsed) return false;
    value = *parsed;
    return true;
}

} // namespace core
