#pragma once
// Which display backend the program runs on: a short list tried in order, the first whose
// display answers winning, and VELORIN_BACKEND to force one. Pure: the environment comes in as
// functions, so the choice is testable without a display.
#include "port/platform.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace port {

// What the choice looks at.
struct BackendEnvironment {
    std::function<std::string(const char* name)> variable; // "" when unset
    std::function<bool(const std::string& path)> isSocket;
};

// One entry of the list.
struct Backend {
    const char* name;  // as VELORIN_BACKEND names it
    const char* title; // as messages name it
    // Whether this kind of display seems to be there; connecting tells for sure.
    bool (*answers)(const BackendEnvironment& environment);
    // Throws NoDisplayError, with a message for the user, when it cannot connect.
    std::unique_ptr<Platform> (*create)(std::vector<std::string> arguments);
};

// A compositor is named by WAYLAND_DISPLAY, or waits on the default socket in XDG_RUNTIME_DIR.
bool WaylandCompositorNamed(const BackendEnvironment& environment);
// An X display is named by DISPLAY.
bool X11DisplayNamed(const BackendEnvironment& environment);

// The backends to try, in order: the one VELORIN_BACKEND names; else those that answer; else
// the last of the list, whose own failure tells the user what is missing. Throws
// NoDisplayError when VELORIN_BACKEND names no backend of the list.
std::vector<const Backend*> BackendsToTry(std::span<const Backend> backends,
                                          const BackendEnvironment& environment);

// The platform of the first of those that connects. Throws NoDisplayError when none does,
// with what each one said (and, when one was forced, that VELORIN_BACKEND asked for it).
std::unique_ptr<Platform> OpenPlatform(std::span<const Backend> backends,
                                       const BackendEnvironment& environment,
                                       const std::vector<std::string>& arguments);

} // namespace port
