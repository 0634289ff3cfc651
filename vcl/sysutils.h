#pragma once
#include <cstdint>
#include <string>

// The run-time library's number conversions, with the library's failure for bad text.
namespace vcl {

// Text to whole number by the library's rule; throws EConvertError with the user's message.
std::int32_t StrToInt(const std::string& text);
std::string IntToStr(std::int32_t value);

} // namespace vcl
