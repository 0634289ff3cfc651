/*
 * Passes number conversions to core, turning its ConvertError into an EConvertError with the same
 * message for callers of this library.
 */
#include "vcl/sysutils.h"

#include "core/convert.h"
#include "vcl/exception.h"

namespace vcl {

std::int32_t StrToInt(const std::string& text) {
    try {
        return core::StrToInt(text);
    } catch (const core::ConvertError& error) {
        throw EConvertError(error.what());
    }
}

std::string IntToStr(std::int32_t value) {
    return core::IntToStr(value);
}

} // namespace vcl
