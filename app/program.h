#pragma once
#include "port/platform.h"

namespace app {

// The whole program on a platform: the lock, the mode dispatch, the windows, the loop and
// the end. Returns the exit code: 0 for every normal end, 1 after the last-resort report.
int RunProgram(port::Platform& platform);

// The same steps in pieces, for the frame tool and the tests that drive the loop themselves.
class ProgramSession {
public:
    explicit ProgramSession(port::Platform& platform);
    ~ProgramSession(); // the end step: windows destroyed, lock released
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    // Creates the windows when the first argument is a switch; false when it is none.
    bool Start();
    // Shows the main window (the shell's run step) without entering the loop.
    void ShowMainWindow();
    // Runs the loop until the application ends.
    void Run();
    // One turn of the loop.
    void Turn();
    bool Ended() const;

private:
    port::Platform& platform_;
};

// Back to the state of a fresh process: settings, star field, saver and window references.
void ResetProcessState();

} // namespace app
