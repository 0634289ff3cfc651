#pragma once
// The hack as a real process, with a settings folder of its own, and the test's own windows
// for it to draw into.
#include "tests/e2e/child_process.h"
#include "tests/e2e/program_process.h"
#include "tests/x11/x_session.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace hacktest {

using Environment = std::vector<std::pair<std::string, std::string>>;

class HackProcess : public e2e::ChildProcess {
public:
    HackProcess(const e2e::Sandbox& sandbox, std::vector<std::string> arguments,
                Environment environment = {}, std::string program = VELORIN_HACK);
};

// A mapped top-level window of the test's own, black, of the given size, at (x, 0).
Window MakeWindow(const x11test::Probe& probe, int width, int height, int x = 0);

// "0x..." for a window id.
std::string Hex(Window window);

// The CPU time (user and system) a live process has used, in seconds.
double CpuSeconds(pid_t pid);

} // namespace hacktest
