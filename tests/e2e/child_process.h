#pragma once
// A program run as a real child process for the end-to-end suites, and a look at the windows
// it shows on the suite's X server.
#include <X11/Xlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace e2e {

class ChildProcess {
public:
    // argv[0] is looked up on PATH. environment: variables set for the child (replacing the
    // suite's own). What the child prints goes to a file of its own, read back by output().
    ChildProcess(std::vector<std::string> argv,
                 const std::vector<std::pair<std::string, std::string>>& environment);
    ~ChildProcess(); // kills it if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // The exit code once it ended within timeoutMs; nothing while it still runs.
    std::optional<int> waitForExit(int timeoutMs);
    void signal(int number) const;
    // Standard output and error together, so far.
    std::string output() const;

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::filesystem::path outputFile_;
};

// The viewable top-level windows of process pid (by _NET_WM_PID), looking inside a window
// manager's frames, larger than 1 x 1 (Wine keeps such helper windows).
std::vector<Window> ViewableWindowsOf(Display* display, pid_t pid);

} // namespace e2e
