#pragma once
// The saver as a real process on the suite's X server, with a settings folder of its own.
#include <X11/Xlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace e2e {

// A fresh folder for one case: the saver's settings and its lock live under it.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path settingsFile() const {
        return root_ / "config" / "velorin" / "velorin.ini";
    }
    void writeSettings(const std::string& text) const;

private:
    std::filesystem::path root_;
};

class ProgramProcess {
public:
    // program: the executable (a copy or link of it gives another title); arguments after it.
    ProgramProcess(const Sandbox& sandbox, std::vector<std::string> arguments,
                   std::string program = VELORIN_PROGRAM);
    ~ProgramProcess(); // kills it if it still runs
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit code once it ended within timeoutMs; nothing when it still runs (or was killed).
    std::optional<int> waitForExit(int timeoutMs);
    bool running();
    void signal(int number) const;
    // What it wrote to standard error so far.
    std::string errorOutput() const;

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::filesystem::path errorFile_;
};

// The program's viewable top-level windows (of class "Velorin") of the process pid.
std::vector<Window> ViewableProgramWindows(Display* display, pid_t pid);
// Every window of class "Velorin" on the display, mapped or not.
std::vector<Window> ProgramWindows(Display* display);

} // namespace e2e
