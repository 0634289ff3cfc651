#pragma once
#include "port/platform.h"

#include <memory>
#include <string>
#include <vector>

namespace port {

// The Wayland backend, for the backend list: connects to the compositor named by
// $WAYLAND_DISPLAY (or the default socket in $XDG_RUNTIME_DIR). Throws NoDisplayError, with a
// message for the user, when no compositor answers or it lacks what every window needs.
std::unique_ptr<Platform> CreateWaylandPlatform(std::vector<std::string> arguments);

} // namespace port
