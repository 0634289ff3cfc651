#pragma once
// The program as a real process on a suite's compositor, with the sandbox's settings and lock
// folders, forced onto the Wayland backend, telling through a pipe when its first frame or
// window is on the screen.
#include "core/timeofday.h"
#include "tests/e2e/child_process.h"
#include "tests/e2e/program_process.h"
#include "tests/wayland/wayland_session.h"

#include <string>
#include <vector>

namespace waytest {

// The pipe's ends, made before the child starts (base before the process).
class ReadyPipe {
protected:
    ReadyPipe();
    ~ReadyPipe();
    ReadyPipe(const ReadyPipe&) = delete;
    ReadyPipe& operator=(const ReadyPipe&) = delete;
    int readEnd_ = -1;
    int writeEnd_ = -1;
};

class WaylandProgram : private ReadyPipe, public e2e::ChildProcess {
public:
    WaylandProgram(const e2e::Sandbox& sandbox, std::vector<std::string> arguments,
                   const Compositor& compositor, const Environment& extra = {},
                   std::string program = VELORIN_PROGRAM);
    // True once the program said "ready"; false when it ended or timeoutMs passed first.
    bool waitReady(int timeoutMs = 5000);

private:
    std::string said_;
};

// What the program needs from its environment to run under a compositor: the sandbox's
// folders, the compositor's socket, the Wayland backend forced, and the ready pipe at fd
// (none: no pipe).
Environment ProgramEnvironment(const e2e::Sandbox& sandbox, const Compositor& compositor,
                               int readyFd = -1);

// The wall clock stood still at FixedClockTime (the monotonic clock runs on, so the timers
// do): the stars, which the time of day seeds, are those of a headless run at that time.
Environment FixedClock();
inline constexpr core::TimeOfDay FixedClockTime{10, 20, 30, 0};

} // namespace waytest
