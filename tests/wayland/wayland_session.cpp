/*
 * Runs compositors, their X server and their tools as children of the test, and turns their output
 * into exit statuses, JSON and images. Start does the fork and exec for both ways of running a
 * child: Run collects a tool's output until it ends, while Daemon keeps a process in the
 * background and remembers its status. A compositor's constructor writes a config into its runtime
 * folder, starts a Daemon and polls until a real client gets an answer. Later calls run tools
 * against that socket with toolEnvironment. Failures throw, mostly with the tool's output or the
 * log in the message.
 */
#include "tests/wayland/wayland_session.h"

#include "tests/wayland/image_files.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace waytest {
namespace fs = std::filesystem;
namespace {

// PATH and the given variables, nothing else of the suite's.
std::vector<std::string> Variables(const Environment& environment) {
    std::vector<std::string> variables;
    const char* path = std::getenv("PATH");
    variables.push_back(std::string("PATH=") + (path ? path : "/usr/sbin:/usr/bin:/sbin:/bin"));
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    return variables;
}

// The pointers lead into the strings' own buffers, so the strings must outlive the result and stay
// unchanged. The null at the end is what exec takes as the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A child with stdin from /dev/null and its output into outputFd; it dies with the test.
pid_t Start(std::vector<std::string> argv, const Environment& environment, int outputFd,
            const fs::path& folder = {}) {
    // Everything that allocates is done before the fork: in the child, another thread's lock on
    // the heap could stay held for good.
    std::vector<std::string> variables = Variables(environment);
    std::vector<char*> args = Pointers(argv), envp = Pointers(variables);
    const std::string where = folder.string();
    const pid_t parent = getpid();
    const pid_t pid = fork();
    // The parent leaves here, also with -1 when the fork failed; checking that is up to the
    // caller.
    if (pid != 0) return pid;
    // The child: only calls that are safe between fork and exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Had the parent died before prctl took effect, its death signal would never come. A changed
    // parent id shows this, so the child ends itself.
    if (getppid() != parent) _exit(127);
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, STDIN_FILENO);
    // Copies made by dup2 do not inherit close-on-exec: the output stays open as 1 and 2, while a
    // descriptor opened with O_CLOEXEC goes away at the exec.
    dup2(outputFd, STDOUT_FILENO);
    dup2(outputFd, STDERR_FILENO);
    if (!where.empty() && chdir(where.c_str()) != 0) _exit(127);
    execvpe(args[0], args.data(), envp.data());
    // Reached when the exec failed, so a missing program looks like exit status 127, as in a
    // shell. _exit leaves the test's copied buffers and exit handlers alone.
    _exit(127);
}

bool AsRoot() {
    return geteuid() == 0;
}

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

// The condition is tried before the clock is looked at, so it runs at least once even with a
// timeout of 0. A slow condition is not interrupted and can overrun the deadline.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int Run(const std::vector<std::string>& argv, const Environment& environment, std::string* output,
        const fs::path& folder) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
    const pid_t pid = Start(argv, environment, ends[1], folder);
    // While the parent held a write end, the read below would never see the end of the output.
    close(ends[1]);
    std::string text;
    char buffer[4096];
    // The output is drained before waitpid: a tool that prints more than the pipe holds would
    // block, and waiting for it first would hang both.
    for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (output) *output = text;
    // A death by signal becomes 128 plus its number, as in a shell: SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool HasWaylandBackend(const std::string& program) {
    // Looks for the function's name in the raw bytes of the file, where a dynamically linked
    // import leaves it. An unreadable program counts as having no backend.
    return ReadAll(program).find("wl_display_connect") != std::string::npos;
}

Daemon::Daemon(const std::vector<std::string>& argv, const Environment& environment,
               const fs::path& log) {
    const int output = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (output < 0) throw std::runtime_error("cannot open " + log.string());
    // A program that cannot be executed does not throw here: the child ends with 127, which
    // running() and wait() then report.
    pid_ = Start(argv, environment, output);
    close(output);
    if (pid_ < 0) throw std::runtime_error("cannot start " + argv[0]);
}

Daemon::~Daemon() {
    if (!running()) return;
    kill(pid_, SIGTERM);
    // A negative result means that it still runs after 5 s. The wait after SIGKILL collects the
    // child, so that no zombie is left.
    if (wait(5000) < 0) {
        kill(pid_, SIGKILL);
        wait(5000);
    }
}

bool Daemon::running() {
    // status_ is also the mark of an ended child: from 0 up, it has been collected. Its pid may
    // then belong to another process, so it is not asked about again.
    if (status_ >= 0 || pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0) return true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

void Daemon::signal(int number) const {
    // An ended child keeps its pid until running() collects it, so while status_ is unset the
    // signal cannot reach a stranger.
    if (pid_ > 0 && status_ < 0) kill(pid_, number);
}

int Daemon::wait(int timeoutMs) {
    // running() does the collecting and sets status_, so the result of WaitFor is not needed:
    // status_ is still -1 after a timeout. Later calls return the same status at once.
    WaitFor([&] { return !running(); }, timeoutMs);
    return status_;
}

RuntimeFolder::RuntimeFolder(bool forNobody) {
    std::string pattern = (fs::temp_directory_path() / "velorin-wl-XXXXXX").string();
    // mkdtemp replaces the six X in place, hence the writable buffer, which holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a runtime folder");
    path_ = pattern;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace);
    if (forNobody) {
        const passwd* user = getpwnam("nobody");
        const group* group = getgrnam("nogroup");
        if (!user || !group || chown(path_.c_str(), user->pw_uid, group->gr_gid) != 0)
            throw std::runtime_error("cannot give the runtime folder to nobody");
    }
}

RuntimeFolder::~RuntimeFolder() {
    // With an error code remove_all reports a failure instead of throwing, which a destructor must
    // not do.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

Compositor::Compositor(bool asNobody) : runtime_(asNobody) {}

Compositor::~Compositor() {
    // Ends the process while its folder still exists: runtime_ is declared first among the members
    // and so is destroyed last.
    stop();
}

Environment Compositor::clientEnvironment() const {
    return {{"WAYLAND_DISPLAY", socket_.string()}};
}

Environment Compositor::toolEnvironment() const {
    // Here the runtime folder is the compositor's own, so the bare socket name is enough.
    return {{"XDG_RUNTIME_DIR", runtime_.path().string()},
            {"WAYLAND_DISPLAY", socket_.filename().string()},
            {"HOME", runtime_.path().string()}};
}

int Compositor::stop(int signalNumber) {
    // -1 stands both for a compositor that was not started and for one still running after 10 s. A
    // second stop sends nothing and returns the remembered status.
    if (!daemon_) return -1;
    daemon_->signal(signalNumber);
    return daemon_->wait(10000);
}

std::string Compositor::log() const {
    return ReadAll(runtime_.path() / "compositor.log");
}

// sway

Sway::Sway(port::Size size, const std::string& extraConfig) : Compositor(AsRoot()) {
    const fs::path config = runtime_.path() / "config";
    // The stream is a temporary, closed at the end of the statement, so the config is complete on
    // disk before sway starts.
    std::ofstream(config) << "xwayland disable\n"
                          << "output HEADLESS-1 resolution " << size.width << "x" << size.height
                          << " position 0 0\n"
                          << "default_border none\n"
                          << "focus_on_window_activation focus\n"
                          << extraConfig << "\n";
    std::vector<std::string> argv = {"sway", "-c", config.string()};
    // Changing the user clears the death signal set in Start, so setpriv sets it again. It then
    // executes sway in its own place, and the Daemon's pid is sway's.
    if (AsRoot()) {
        // sway refuses root.
        argv.insert(argv.begin(), {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                   "--pdeathsig", "KILL"});
    }
    daemon_ = std::make_unique<Daemon>(argv,
                                       Environment{{"XDG_RUNTIME_DIR", runtime_.path().string()},
                                                   {"HOME", runtime_.path().string()},
                                                   {"WLR_BACKENDS", "headless"},
                                                   {"WLR_RENDERER", "pixman"},
                                                   {"WLR_LIBINPUT_NO_DEVICES", "1"}},
                                       runtime_.path() / "compositor.log");
    // Files in the folder are not enough: sway is up once it answers on its IPC socket and reports
    // an active output.
    const bool up = WaitFor(
        [&] {
            for (const auto& entry : fs::directory_iterator(runtime_.path())) {
                const std::string name = entry.path().filename().string();
                if (name.rfind("sway-ipc.", 0) == 0) ipc_ = entry.path();
                // The dot test keeps out the lock file beside the socket: "wayland-1" is taken,
                // "wayland-1.lock" is not.
                if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos)
                    socket_ = entry.path();
            }
            if (ipc_.empty() || socket_.empty() || !running()) return false;
            std::string outputs;
            if (Run({"swaymsg", "-s", ipc_.string(), "-t", "get_outputs"}, toolEnvironment(),
                    &outputs) != 0)
                return false;
            return outputs.find("\"active\": true") != std::string::npos;
        },
        10000);
    // If this throws, the base class destructor still runs, stopping sway and removing the folder.
    if (!up) throw std::runtime_error("sway did not come up:\n" + log());
    outputWidths_ = size.width;
}

Sway::~Sway() {
    // wayvnc is a client of sway, so it ends while sway is still there.
    stopInput();
}

std::string Sway::message(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"swaymsg", "-s", ipc_.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string output;
    if (Run(argv, toolEnvironment(), &output) != 0)
        throw std::runtime_error("swaymsg failed: " + output);
    return output;
}

void Sway::addOutput(port::Size size) {
    command("create_output");
    // The counter starts at 1 for the output sway began with, so the first one added is
    // HEADLESS-2. With outputs 1024 and then 800 wide, it is placed at x = 1024 and the next at
    // 1824.
    const std::string name = "HEADLESS-" + std::to_string(++outputs_);
    command("output " + name + " resolution " + std::to_string(size.width) + "x" +
            std::to_string(size.height) + " position " + std::to_string(outputWidths_) + " 0");
    outputWidths_ += size.width;
    const bool up = WaitFor([&] {
        int active = 0;
        for (const Json& output : ParseJson(message({"-t", "get_outputs"})).items)
            active += output["active"].boolean && output["current_mode"]["width"].integer() > 0;
        // All outputs must be active with a real mode, not just the new one.
        return active == outputs_;
    });
    if (!up) throw std::runtime_error("no output " + name);
}

void Sway::startInput() {
    if (input_) return;
    const fs::path socket = runtime_.path() / "vnc.sock";
    std::error_code ignored;
    // A socket file left by an earlier wayvnc would be in the way of the new one.
    fs::remove(socket, ignored);
    input_ = std::make_unique<Daemon>(std::vector<std::string>{"wayvnc", "-u", socket.string()},
                                      toolEnvironment(), runtime_.path() / "wayvnc.log");
    // Returns only when the seat has both devices, as input sent earlier would be lost.
    const bool attached = WaitFor([&] {
        int pointers = 0, keyboards = 0;
        for (const Json& seat : ParseJson(message({"-t", "get_seats"})).items) {
            for (const Json& device : seat["devices"].items) {
                pointers += device["type"].text == "pointer";
                keyboards += device["type"].text == "keyboard";
            }
        }
        return pointers > 0 && keyboards > 0;
    });
    if (!attached)
        throw std::runtime_error("wayvnc brought no pointer:\n" +
                                 ReadAll(runtime_.path() / "wayvnc.log"));
}

void Sway::stopInput() {
    // Destroying the Daemon ends wayvnc and waits for it; startInput can then start a new one.
    input_.reset();
}

void Sway::type(const std::vector<std::string>& arguments) {
    // The 50 ms pause comes before the first key, as wtype brings a new virtual keyboard with each
    // run.
    std::vector<std::string> argv = {"wtype", "-s", "50"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string output;
    if (Run(argv, toolEnvironment(), &output) != 0)
        throw std::runtime_error("wtype failed: " + output);
}

port::Image Sway::screenshot(const std::string& output) {
    const fs::path file = runtime_.path() / "shot.ppm";
    std::vector<std::string> argv = {"grim", "-t", "ppm"};
    // Without a name grim takes the whole layout: two outputs of 1024 side by side give a picture
    // 2048 wide.
    if (!output.empty()) argv.insert(argv.end(), {"-o", output});
    argv.push_back(file.string());
    std::string said;
    if (Run(argv, toolEnvironment(), &said) != 0) throw std::runtime_error("grim failed: " + said);
    auto image = ReadPpm(file);
    if (!image) throw std::runtime_error("grim wrote no picture");
    return *image;
}

Json Sway::viewOf(pid_t pid, const std::string& name) {
    Json found;
    // The visit does not stop at a match, so the last fitting node wins. The type check leaves out
    // workspaces and outputs, and with no match the Json stays as it was made.
    tree().visit([&](const Json& node) {
        if (node["pid"].integer() == pid && (name.empty() || node["name"].text == name) &&
            (node["type"].text == "con" || node["type"].text == "floating_con"))
            found = node;
    });
    return found;
}

// Xvfb

Xvfb::Xvfb(port::Size size) {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("no pipe for Xvfb");
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    // The write end stays open across the exec, and its number goes to -displayfd: Xvfb picks a
    // free display and writes its number there with a newline.
    server_ = std::make_unique<Daemon>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0",
                                 std::to_string(size.width) + "x" + std::to_string(size.height) +
                                     "x24",
                                 "-nolisten", "tcp", "-noreset"},
        Environment{}, "/dev/null");
    // With this copy closed, an Xvfb that dies early ends the read below at once instead of using
    // up the 20 s.
    close(ends[1]);
    std::string number;
    pollfd readable{ends[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&readable, 1, 20000) > 0) {
        char buffer[16];
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got <= 0) break;
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    if (number.find('\n') == std::string::npos)
        throw std::runtime_error("Xvfb did not start or report its display");
    // "99\n" becomes ":99".
    name_ = ":" + number.substr(0, number.find('\n'));
}

// weston

Weston::Weston(port::Size size, int scale, bool onX) : Compositor(false) {
    const fs::path config = runtime_.path() / "weston.ini";
    std::ofstream(config) << "[core]\nidle-time=0\n"
                          << "[shell]\nanimation=none\nclose-animation=none\n"
                          << "startup-animation=none\nfocus-animation=none\n"
                          << "panel-position=none\nbackground-color=0xff000000\n"
                          << "[input-method]\npath=\n"; // no on-screen keyboard
    socket_ = runtime_.path() / "wayland-velorin";
    Environment environment = {{"XDG_RUNTIME_DIR", runtime_.path().string()},
                               {"HOME", runtime_.path().string()}};
    if (onX) {
        // A margin around weston's window: weston follows the pointer from when it comes in.
        x_ = std::make_unique<Xvfb>(port::Size{size.width + 64, size.height + 64});
        environment.push_back({"DISPLAY", x_->name()});
    }
    // A size of 1024x768 at scale 2 asks for 512x384 logical pixels. The division drops
    // remainders, so the size should be a multiple of the scale.
    daemon_ = std::make_unique<Daemon>(
        std::vector<std::string>{
            "weston", onX ? "--backend=x11-backend.so" : "--backend=headless-backend.so",
            "--use-pixman", "--socket=wayland-velorin", "--idle-time=0",
            // In logical pixels: size is what the output shows.
            "--width=" + std::to_string(size.width / scale),
            "--height=" + std::to_string(size.height / scale), "--scale=" + std::to_string(scale),
            "--debug", "--config=" + config.string()},
        environment, runtime_.path() / "compositor.log");
    const bool up = WaitFor(
        [&] {
            // The socket file can exist before anyone serves it, so wayland-info has to connect
            // and succeed too.
            return running() && fs::exists(socket_) &&
                   Run({"wayland-info"}, toolEnvironment()) == 0;
        },
        10000);
    if (!up) throw std::runtime_error("weston did not come up:\n" + log());
}

void Weston::xdotool(const std::vector<std::string>& arguments) {
    // x_ is set just when weston was started with onX.
    if (!x_) throw std::runtime_error("headless weston takes no input");
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string output;
    if (Run(argv, {{"DISPLAY", x_->name()}}, &output) != 0)
        throw std::runtime_error("xdotool failed: " + output);
}

port::Image Weston::screenshot(const std::string&) {
    // Shared by all Weston objects in the process, so the numbers go on from one to the next.
    static int shots = 0;
    // One shot a folder: the tool names its file by the time.
    const fs::path folder = runtime_.path() / ("shot-" + std::to_string(++shots));
    fs::create_directory(folder);
    std::string said;
    // The tool saves into its working directory, hence the folder. timeout ends a tool that hangs
    // after 10 s with a nonzero status, which throws here.
    if (Run({"timeout", "10", "weston-screenshooter"}, toolEnvironment(), &said, folder) != 0)
        throw std::runtime_error("weston-screenshooter failed: " + said);
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".png") continue;
        auto image = ReadPng(entry.path());
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        if (image) return *image;
    }
    throw std::runtime_error("weston-screenshooter wrote no picture");
}

} // namespace waytest
