// The display backends of the Linux build, tried in the order listed. A backend is a folder of
// port/ with a factory, and one line here.
#include "port/common/backend_choice.h"
#include "port/native.h"
#include "port/x11/x11_platform.h"
#ifdef VELORIN_HAVE_WAYLAND
#include "port/wayland/wayland_platform.h"
#endif

#include <sys/stat.h>

#include <cstdlib>

namespace port {
namespace {

std::unique_ptr<Platform> CreateX11Platform(std::vector<std::string> arguments) {
    return std::make_unique<X11Platform>(std::move(arguments));
}

constexpr Backend Backends[] = {
#ifdef VELORIN_HAVE_WAYLAND
    {"wayland", "Wayland", WaylandCompositorNamed, CreateWaylandPlatform},
#endif
    {"x11", "X11", X11DisplayNamed, CreateX11Platform},
};

BackendEnvironment SystemEnvironment() {
    return {
        [](const char* name) {
            const char* value = std::getenv(name);
            return std::string(value ? value : "");
        },
        [](const std::string& path) {
            struct stat status {};
            return stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
        },
    };
}

} // namespace

std::unique_ptr<Platform> CreateNativePlatform(std::vector<std::string> arguments) {
    return OpenPlatform(Backends, SystemEnvironment(), arguments);
}

// The screen-saver daemon is an X11 program: its hacks are too.
std::unique_ptr<Platform> CreateNativePlatform(std::vector<std::string> arguments,
                                               const HackWindow& hack) {
    return std::make_unique<X11Platform>(std::move(arguments), hack);
}

} // namespace port
