/*
 * Runs programs of the Windows build under Wine, in one of two prefixes kept per user id. A
 * session prepares the prefix through a shell script, takes an exclusive lock on a file and ends
 * any wineserver still running there. Its destructor ends the server again before it gives up the
 * lock, so the next holder starts without one. A process takes only the prefix path from its
 * session, which must therefore stay alive as long as the process runs.
 */
#include "tests/wine/wine_session.h"

#include "tests/x11/x_session.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <stdexcept>

namespace winetest {
namespace {

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so each one closes the string, adds
    // an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::filesystem::path PrefixPath(bool managed) {
    return std::filesystem::path("/tmp") / ("velorin-wine-" + std::to_string(getuid())) /
           (managed ? "e2e-managed" : "e2e");
}

} // namespace

std::filesystem::path Win32BuildFile(const std::string& relative) {
    return std::filesystem::path(VELORIN_WIN32_BUILD_DIR) / relative;
}

WineSession::WineSession(bool managed) : prefix_(PrefixPath(managed)) {
    std::filesystem::create_directories(prefix_.parent_path());
    const std::string prepare = "VELORIN_WINEPREFIX=" + Quoted(prefix_.string()) +
                                " VELORIN_WINE_MANAGED=" + (managed ? "Y " : "N ") +
                                Quoted(VELORIN_WINE_RUN) + " --prepare";
    if (x11test::Shell(prepare) != 0)
        throw std::runtime_error("cannot make the Wine prefix " + prefix_.string());
    const std::string lockFile = prefix_.string() + ".lock";
    // An flock belongs to the open file, so a program started from here that inherited the
    // descriptor would keep the lock after close(); O_CLOEXEC prevents that.
    lock_ = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock_ < 0 || flock(lock_, LOCK_EX) != 0)
        throw std::runtime_error("cannot lock " + lockFile);
    // A wineserver left from an earlier case would still talk to that case's X server.
    endServer();
}

WineSession::~WineSession() {
    endServer();
    if (lock_ >= 0) close(lock_);
}

void WineSession::endServer() const {
    const std::string prefix = "WINEPREFIX=" + Quoted(prefix_.string());
    // The exit status is ignored, as -k also fails when there is no server to end. The -w then
    // waits until the server has gone.
    x11test::Shell(prefix + " wineserver -k >/dev/null 2>&1; " + prefix +
                   " wineserver -w >/dev/null 2>&1");
}

namespace {

std::vector<std::string> WineCommand(const std::filesystem::path& program,
                                     std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"wine", program.string()});
    return arguments;
}

} // namespace

WineProcess::WineProcess(const WineSession& session, const std::filesystem::path& program,
                         std::vector<std::string> arguments)
    : e2e::ChildProcess(WineCommand(program, std::move(arguments)),
                        {{"WINEPREFIX", session.prefix().string()},
                         {"WINEARCH", "win32"},
                         {"WINEDEBUG", "-all"},
                         // as cmake/wine-run.sh
                         {"WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d"}}) {}

} // namespace winetest
