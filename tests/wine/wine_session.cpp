#include "tests/wine/wine_session.h"

#include "tests/x11/x_session.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace winetest {
namespace {

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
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
    x11test::Shell(prefix + " wineserver -k >/dev/null 2>&1; " + prefix +
                   " wineserver -w >/dev/null 2>&1");
}

WineProcess::WineProcess(const WineSession& session, const std::filesystem::path& program,
                         std::vector<std::string> arguments) {
    std::string pattern = "/tmp/velorin-wine-output-XXXXXX";
    const int output = mkstemp(pattern.data());
    if (output < 0) throw std::runtime_error("cannot make a file for the program's output");
    outputFile_ = pattern;

    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const bool replaced =
            entry.rfind("WINEPREFIX=", 0) == 0 || entry.rfind("WINEARCH=", 0) == 0 ||
            entry.rfind("WINEDEBUG=", 0) == 0 || entry.rfind("WINEDLLOVERRIDES=", 0) == 0;
        if (!replaced) environment.push_back(entry);
    }
    environment.push_back("WINEPREFIX=" + session.prefix().string());
    environment.push_back("WINEARCH=win32");
    environment.push_back("WINEDEBUG=-all");
    environment.push_back(
        "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d"); // as wine-run.sh
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    arguments.insert(arguments.begin(), {"wine", program.string()});
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    const int failed = posix_spawnp(&pid_, "wine", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(output);
    if (failed) throw std::runtime_error("cannot start wine (apt-get install wine wine32:i386)");
}

WineProcess::~WineProcess() {
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove(outputFile_, ignored);
}

bool WineProcess::running() {
    if (exitCode_ || pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0) return true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

std::optional<int> WineProcess::waitForExit(int timeoutMs) {
    x11test::WaitUntil([&] { return !running(); }, timeoutMs);
    return exitCode_;
}

std::string WineProcess::output() const {
    std::ifstream in(outputFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// Windows come and go while the tests look: an error about one that vanished is no failure.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

long PidOf(Display* display, Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && count == 1)
        pid = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return pid;
}

// The root's children and, below a window manager's frames, the clients inside them.
void Collect(Display* display, Window window, int depth, pid_t pid, std::vector<Window>& out) {
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (PidOf(display, children[i]) == pid) {
            if (XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.width > 1 && attributes.height > 1)
                out.push_back(children[i]);
        } else if (depth < 2) {
            Collect(display, children[i], depth + 1, pid, out);
        }
    }
    if (children) XFree(children);
}

} // namespace

std::vector<Window> ViewableWindowsOf(Display* display, pid_t pid) {
    XSetErrorHandler(IgnoreErrors);
    std::vector<Window> windows;
    Collect(display, DefaultRootWindow(display), 0, pid, windows);
    return windows;
}

} // namespace winetest
