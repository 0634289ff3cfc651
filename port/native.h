#pragma once
#include "port/hack_window.h"
#include "port/platform.h"

#include <memory>
#include <string>
#include <vector>

namespace port {

// The display backend the program runs on, for the entry points; nothing else sees a backend.
// On Linux the first of the backend list whose display answers (VELORIN_BACKEND=wayland or x11
// forces one); on Windows the Win32 backend. arguments: argv (argv[0] first); Windows reads its
// raw command line instead. Throws std::runtime_error, with a message for the user, when no
// display can be had.
std::unique_ptr<Platform> CreateNativePlatform(std::vector<std::string> arguments);

// The same for a screen-saver hack (X11 only): the program's first borderless window is the
// one hack names. Throws std::runtime_error when that window is not there either.
std::unique_ptr<Platform> CreateNativePlatform(std::vector<std::string> arguments,
                                               const HackWindow& hack);

} // namespace port
