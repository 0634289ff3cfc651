/*
 * Starts a program with its own environment and its output in a temporary file, follows it to its
 * exit, and finds the windows it shows on an X display. The constructor spawns the child; from
 * then on running() is the one place that notices the end and stores the exit code, and
 * waitForExit() polls through it. Output is read back by file name, so it can be had while the
 * child runs and after it ended. The window search needs only a process id and a display.
 */
#include "tests/e2e/child_process.h"

#include "tests/x11/x_session.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace e2e {

ChildProcess::ChildProcess(std::vector<std::string> argv,
                           const std::vector<std::pair<std::string, std::string>>& environment) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "velorin-child-XXXXXX").string();
    const int output = mkstemp(pattern.data());
    if (output < 0) throw std::runtime_error("cannot make a file for the child's output");
    outputFile_ = pattern;

    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& [name, value] : environment) replaced |= entry.rfind(name + "=", 0) == 0;
        // The match is on the name with its "=" at the very start, so setting DISPLAY drops
        // "DISPLAY=:0" but keeps "WAYLAND_DISPLAY=wayland-0".
        if (!replaced) variables.push_back(entry);
    }
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    // Pointers are taken only once variables is complete: a later push_back could move the strings
    // and leave them dangling.
    for (auto& entry : variables) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> args;
    for (auto& argument : argv) args.push_back(argument.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    // Both streams are duplicates of one descriptor and share its file offset, so neither
    // overwrites the other.
    posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    const int failed = posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(output);
    if (failed) throw std::runtime_error("cannot start " + argv[0]);
}

ChildProcess::~ChildProcess() {
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove(outputFile_, ignored);
}

bool ChildProcess::running() {
    // Once the child has been reaped its id must not be waited for again, so the stored code
    // answers from then on.
    if (exitCode_ || pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0) return true;
    // A child ended by a signal gets the shell's form of code: SIGKILL, 9, gives 137.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

std::optional<int> ChildProcess::waitForExit(int timeoutMs) {
    // The wait ends early once running() has stored the code; on a timeout exitCode_ is still
    // empty, and that is what the caller gets.
    x11test::WaitUntil([&] { return !running(); }, timeoutMs);
    return exitCode_;
}

void ChildProcess::signal(int number) const {
    kill(pid_, number);
}

std::string ChildProcess::output() const {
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
    unsigned long count = 0, after = 0;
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
    Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // A window of the process is not searched further, so its own child windows are not
        // listed; other windows are entered down to the third level below the root.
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
    // The handler is process-wide and stays installed after the return; Xlib's default one would
    // end the test program when a window vanishes between the query and the look at it.
    XSetErrorHandler(IgnoreErrors);
    std::vector<Window> windows;
    Collect(display, DefaultRootWindow(display), 0, pid, windows);
    return windows;
}

} // namespace e2e
