#pragma once
#include "port/platform.h"

#include <memory>
#include <string>
#include <vector>

namespace port {

// The display backend of the system we are built for (X11 on Linux, Win32 on Windows), for the
// entry points; nothing else sees a backend. arguments: argv (argv[0] first); Windows reads its
// raw command line instead. Throws std::runtime_error, with a message for the user, when the
// display cannot be had.
std::unique_ptr<Platform> CreateNativePlatform(std::vector<std::string> arguments);

} // namespace port
