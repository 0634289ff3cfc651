#pragma once
// The Wine side of the suite: where the Windows build is, the one prefix every case runs in,
// and the programs of the Windows build as real processes in it.
#include <X11/Xlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace winetest {

// A file of the Windows build (VELORIN_WIN32_BUILD_DIR), e.g. "app/velorin.scr".
std::filesystem::path Win32BuildFile(const std::string& relative);

// One of the suite's two prefixes under /tmp/velorin-wine-<uid>/, ready, for one case: made
// the first time through cmake/wine-run.sh (the one place that knows how), held under the
// prefix's lock so that nothing else runs in it meanwhile, with a wineserver of its own on the
// suite's display that is ended with the case. With managed, Wine leaves its windows to the
// window manager (a registry setting of the prefix, hence a prefix of its own).
class WineSession {
public:
    explicit WineSession(bool managed = false);
    ~WineSession();
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    const std::filesystem::path& prefix() const { return prefix_; }
    // C:\windows of the prefix: where the saver keeps velorin.ini.
    std::filesystem::path windowsDirectory() const { return prefix_ / "drive_c" / "windows"; }

private:
    void endServer() const;

    std::filesystem::path prefix_;
    int lock_ = -1;
};

// `wine PROGRAM ARGUMENT...` in the session's prefix. Wine's loader becomes the Windows
// process, so pid() is the program's own (its windows carry it as _NET_WM_PID) and the exit
// code is the program's.
class WineProcess {
public:
    WineProcess(const WineSession& session, const std::filesystem::path& program,
                std::vector<std::string> arguments);
    ~WineProcess(); // kills it if it still runs
    WineProcess(const WineProcess&) = delete;
    WineProcess& operator=(const WineProcess&) = delete;

    pid_t pid() const { return pid_; }
    // The exit code once it ended within timeoutMs; nothing while it still runs.
    std::optional<int> waitForExit(int timeoutMs);
    bool running();
    // What it printed so far, standard output and error together.
    std::string output() const;

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    std::filesystem::path outputFile_;
};

// The viewable top-level windows of process pid, larger than Wine's 1x1 helper windows.
std::vector<Window> ViewableWindowsOf(Display* display, pid_t pid);

} // namespace winetest
