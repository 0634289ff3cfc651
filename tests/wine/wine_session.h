#pragma once
// The Wine side of the suite: where the Windows build is, the one prefix every case runs in,
// and the programs of the Windows build as real processes in it.
#include "tests/e2e/child_process.h"

#include <filesystem>
#include <string>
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
class WineProcess : public e2e::ChildProcess {
public:
    WineProcess(const WineSession& session, const std::filesystem::path& program,
                std::vector<std::string> arguments);
};

using e2e::ViewableWindowsOf;

} // namespace winetest
