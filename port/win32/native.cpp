/*
 * Builds the Win32 backend and hands it to the caller, who owns it.
 */
#include "port/native.h"
#include "port/win32/win32_platform.h"

namespace port {

std::unique_ptr<Platform> CreateNativePlatform(std::vector<std::string> arguments) {
    return std::make_unique<Win32Platform>(std::move(arguments));
}

} // namespace port
