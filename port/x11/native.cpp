/*
 * Both factories build an X11Platform and hand it over as a Platform the caller owns; the second
 * also passes on a HackWindow.
 */
#include "port/native.h"
#include "port/x11/x11_platform.h"

namespace port {

std::unique_ptr<Platform> CreateNativePlatform(std::vector<std::string> arguments) {
    return std::make_unique<X11Platform>(std::move(arguments));
}

std::unique_ptr<Platform> CreateNativePlatform(std::vector<std::string> arguments,
                                               const HackWindow& hack) {
    return std::make_unique<X11Platform>(std::move(arguments), hack);
}

} // namespace port
