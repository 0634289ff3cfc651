// Text to number against a reference built on std::from_chars, which knows nothing of the
// rule's shape: the reference checks the shape, from_chars does the arithmetic. Numbers back
// to text against std::to_string, and the round trip.
#include "core/convert.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Judges core's text-to-number calls by an independent Reference, on the raw input as text. Both
// TryStrToInt and StrToInt must accept what it accepts, with the same value, and StrToInt must
// throw ConvertError for the rest. The first four bytes also serve as a number that goes out
// through IntToStr and back. A mismatch aborts, which the fuzzer reports as a crash. AllOf refuses
// an empty run, so a lone sign or '$' is no number.
bool AllOf(std::string_view text, bool (*digit)(char)) {
    for (const char c : text) {
        if (!digit(c)) return false;
    }
    return !text.empty();
}

bool IsDecimal(char c) {
    return c >= '0' && c <= '9';
}

bool IsHex(char c) {
    return IsDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Keeps one zero of an all-zero run: "0042" gives "42" and "000" gives "0", so from_chars gets at
// least one digit and the length checks count only digits that matter.
std::string_view WithoutLeadingZeros(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view("0") : digits.substr(first);
}

std::optional<std::int32_t> Reference(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    text.remove_prefix(start);
    if (text.front() == '$') {
        const std::string_view digits = text.substr(1);
        if (!AllOf(digits, IsHex)) return std::nullopt;
        const std::string_view significant = WithoutLeadingZeros(digits);
        // Eight hex digits fill 32 bits, so from_chars cannot overflow. The cast then wraps the
        // upper half to negatives: "$FFFFFFFF" is -1 and "$80000000" is -2147483648.
        if (significant.size() > 8) return std::nullopt;
        std::uint32_t value = 0;
        std::from_chars(significant.data(), significant.data() + significant.size(), value, 16);
        return static_cast<std::int32_t>(value);
    }
    const bool negative = text.front() == '-';
    if (text.front() == '-' || text.front() == '+') text.remove_prefix(1);
    if (!AllOf(text, IsDecimal)) return std::nullopt;
    const std::string_view significant = WithoutLeadingZeros(text);
    // Ten digits reach 9999999999 at most, which fits 64 bits; the range is checked after the
    // sign, so "-2147483648" passes and "2147483648" does not.
    if (significant.size() > 10) return std::nullopt;
    std::int64_t value = 0;
    std::from_chars(significant.data(), significant.data() + significant.size(), value);
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

[[noreturn]] void Fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "convert: %s for a text of %zu bytes\n", what, text.size());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::optional<std::int32_t> expected = Reference(text);
    std::int32_t tried = 0;
    const bool converted = core::TryStrToInt(text, tried);
    if (converted != expected.has_value()) Fail("TryStrToInt accepts unlike the reference", text);
    if (converted && tried != *expected) Fail("TryStrToInt gives another value", text);
    try {
        const std::int32_t value = core::StrToInt(text);
        // expected is tested first, since reading an empty optional is undefined.
        if (!expected || value != *expected) Fail("StrToInt differs from the reference", text);
    } catch (const core::ConvertError& error) {
        if (expected) Fail("StrToInt throws for a number", text);
        // what() is a C string: a NUL in the text ends the message there.
        const std::string message = "'" + std::string(text) + "' is not a valid integer value";
        if (error.what() != message.substr(0, message.find('\0')))
            Fail("the message is not the rule's", text);
    }

    // Plain decimal out, the same value back in.
    if (size >= 4) {
        std::int32_t number = 0;
        // Copying avoids reading a possibly misaligned int through the byte pointer; any four
        // bytes make a valid number.
        std::memcpy(&number, data, sizeof number);
        const std::string decimal = core::IntToStr(number);
        if (decimal != std::to_string(number)) Fail("IntToStr differs from to_string", text);
        if (core::StrToInt(decimal) != number) Fail("IntToStr does not read back", text);
    }
    return 0;
}
