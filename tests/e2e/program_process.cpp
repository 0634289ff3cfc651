#include "tests/e2e/program_process.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {

Sandbox::Sandbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velorin-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a sandbox folder");
    root_ = pattern;
    std::filesystem::create_directories(root_ / "config");
    std::filesystem::create_directories(root_ / "runtime");
    std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
}

Sandbox::~Sandbox() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void Sandbox::writeSettings(const std::string& text) const {
    std::filesystem::create_directories(settingsFile().parent_path());
    std::ofstream(settingsFile(), std::ios::binary) << text;
}

ProgramProcess::ProgramProcess(const Sandbox& sandbox, std::vector<std::string> arguments,
                               std::string program)
    : errorFile_(sandbox.root() / ("stderr-" + std::to_string(std::rand()))) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("XDG_CONFIG_HOME=", 0) == 0 || entry.rfind("XDG_RUNTIME_DIR=", 0) == 0)
            continue;
        environment.push_back(entry);
    }
    environment.push_back("XDG_CONFIG_HOME=" + (sandbox.root() / "config").string());
    environment.push_back("XDG_RUNTIME_DIR=" + (sandbox.root() / "runtime").string());
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int failed =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("cannot start " + program);
}

ProgramProcess::~ProgramProcess() {
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool ProgramProcess::running() {
    if (exitCode_ || pid_ <= 0) return false;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0) return true;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

std::optional<int> ProgramProcess::waitForExit(int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
        if (std::chrono::steady_clock::now() > end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return exitCode_;
}

void ProgramProcess::signal(int number) const {
    kill(pid_, number);
}

std::string ProgramProcess::errorOutput() const {
    std::ifstream in(errorFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

bool OfProgram(Display* display, Window window) {
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint)) return false;
    const bool ours = hint.res_class && std::string(hint.res_class) == "Velorin";
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return ours;
}

long PidOf(Display* display, Window window) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && count == 1)
        pid = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return pid;
}

// Root children and, below window-manager frames, the clients inside them.
void Collect(Display* display, Window window, int depth, std::vector<Window>& out) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
        if (OfProgram(display, children[i]))
            out.push_back(children[i]);
        else if (depth < 3)
            Collect(display, children[i], depth + 1, out);
    }
    if (children) XFree(children);
}

} // namespace

// Windows come and go while the tests look: an error about one that vanished is no failure.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

std::vector<Window> ProgramWindows(Display* display) {
    XSetErrorHandler(IgnoreErrors);
    std::vector<Window> windows;
    Collect(display, DefaultRootWindow(display), 0, windows);
    return windows;
}

std::vector<Window> ViewableProgramWindows(Display* display, pid_t pid) {
    std::vector<Window> viewable;
    for (Window w : ProgramWindows(display)) {
        XWindowAttributes attributes;
        if (PidOf(display, w) == pid && XGetWindowAttributes(display, w, &attributes) &&
            attributes.map_state == IsViewable)
            viewable.push_back(w);
    }
    return viewable;
}

} // namespace e2e
