#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace core {

// A text that is no whole number. The message is what the user is shown.
class ConvertError : public std::runtime_error {
public:
    explicit ConvertError(const std::string& message) : std::runtime_error(message) {}
};

// Plain decimal: a minus sign for negatives, no plus sign, no leading zeros.
std::string IntToStr(std::int32_t value);

// Leading spaces, then an optional single sign and decimal digits within the signed 32-bit
// range, or "$" and hexadecimal digits that fit 32 bits (taken as signed). Anything else
// throws ConvertError("'<text>' is not a valid integer value").
std::int32_t StrToInt(std::string_view text);

// The same rule without the throw; false for text that does not convert.
bool TryStrToInt(std::string_view text, std::int32_t& value);

} // namespace core
