#include <gtest/gtest.h>

#include "tests/x11/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace x11test {
namespace {

// Starts a program with its output thrown away; descriptors without close-on-exec stay open
// in it. It is killed should the test process die first, so that no server outlives a crashed
// or timed-out case.
pid_t Spawn(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The child: only calls that are safe between fork and exec.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvp(argv[0], argv.data());
    _exit(127);
}

void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

// The suite's own X server: Xvfb tells the display number it picked through a pipe, so that
// test processes running side by side each get a free one.
class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        fcntl(ends[0], F_SETFD, FD_CLOEXEC);
        pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(ends[1]), "-screen", "0", "1024x768x24",
                      "-nolisten", "tcp"});
        close(ends[1]);
        ASSERT_GT(pid_, 0) << "cannot start Xvfb";
        std::string number;
        pollfd readable{ends[0], POLLIN, 0};
        while (number.find('\n') == std::string::npos && poll(&readable, 1, 20000) > 0) {
            char buffer[16];
            const ssize_t got = read(ends[0], buffer, sizeof buffer);
            if (got <= 0) break;
            number.append(buffer, static_cast<std::size_t>(got));
        }
        close(ends[0]);
        ASSERT_NE(number.find('\n'), std::string::npos)
            << "Xvfb did not start or report its display (apt-get install xvfb)";
        number.erase(number.find('\n'));
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }

    void TearDown() override { Stop(pid_); }

private:
    pid_t pid_ = -1;
};

[[maybe_unused]] ::testing::Environment* const xvfb =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

} // namespace

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
        pclose(pipe);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

WindowManager::WindowManager() {
    pid_ = Spawn({"openbox", "--sm-disable"});
    if (pid_ <= 0) throw std::runtime_error("cannot start openbox (apt-get install openbox)");
    Probe probe;
    if (!WaitUntil([&] { return probe.windowManagerRunning(); }, 10000)) {
        Stop(pid_);
        throw std::runtime_error("openbox did not come up");
    }
}

WindowManager::~WindowManager() {
    Stop(pid_);
}

Probe::Probe() : display_(XOpenDisplay(nullptr)) {
    if (!display_) throw std::runtime_error("the probe cannot open the display");
}

Probe::~Probe() {
    XCloseDisplay(display_);
}

Geometry Probe::geometry(Window window) const {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes)) return {};
    Window child = None;
    Geometry geometry{0, 0, attributes.width, attributes.height};
    XTranslateCoordinates(display_, window, root(), 0, 0, &geometry.x, &geometry.y, &child);
    return geometry;
}

bool Probe::viewable(Window window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) &&
           attributes.map_state == IsViewable;
}

bool Probe::overrideRedirect(Window window) const {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display_, window, &attributes) && attributes.override_redirect;
}

Window Probe::focus() const {
    Window focused = None;
    int revert = 0;
    XGetInputFocus(display_, &focused, &revert);
    return focused;
}

Window Probe::topLevelOf(Window window) const {
    for (;;) {
        Window rootWindow = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, window, &rootWindow, &parent, &children, &count)) return None;
        if (children) XFree(children);
        if (parent == rootWindow || parent == None) return window;
        window = parent;
    }
}

int Probe::stackingIndex(Window window) const {
    const Window top = topLevelOf(window);
    Window rootWindow = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, root(), &rootWindow, &parent, &children, &count)) return -1;
    int index = -1;
    for (unsigned i = 0; i < count; ++i) {
        if (children[i] == top) index = static_cast<int>(i);
    }
    if (children) XFree(children);
    return index;
}

bool Probe::windowManagerRunning() const {
    const auto check = longsProperty(root(), "_NET_SUPPORTING_WM_CHECK");
    return !check.empty() && check.front() != 0;
}

std::vector<std::uint32_t> Probe::pixels(Window window, const port::Rect& rect) const {
    std::vector<std::uint32_t> result;
    XImage* image =
        XGetImage(display_, window, rect.left, rect.top, static_cast<unsigned>(rect.width()),
                  static_cast<unsigned>(rect.height()), AllPlanes, ZPixmap);
    if (!image) return result;
    for (int y = 0; y < rect.height(); ++y) {
        for (int x = 0; x < rect.width(); ++x) {
            // The Xvfb screen of the suite is 24-bit TrueColor: pixels are 0xRRGGBB already.
            result.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
        }
    }
    XDestroyImage(image);
    return result;
}

std::string Probe::textProperty(Window window, const char* property) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display_, window, atom(property), 0, 4096, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 8) {
        text.assign(reinterpret_cast<char*>(data), count);
    }
    if (data) XFree(data);
    return text;
}

std::vector<long> Probe::longsProperty(Window window, const char* property) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display_, window, atom(property), 0, 4096, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
    }
    if (data) XFree(data);
    return values;
}

std::string Probe::resourceClass(Window window) const {
    XClassHint hint{};
    if (!XGetClassHint(display_, window, &hint)) return {};
    std::string result = hint.res_class ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return result;
}

Window Probe::createForeignWindow(const std::string& resourceClass, const std::string& caption,
                                  bool map) const {
    const Window window = XCreateSimpleWindow(display_, root(), 10, 10, 120, 80, 0, 0, 0);
    std::string name = "other";
    XClassHint hint{name.data(), const_cast<char*>(resourceClass.c_str())};
    XSetClassHint(display_, window, &hint);
    XStoreName(display_, window, caption.c_str());
    XChangeProperty(display_, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption.data()),
                    static_cast<int>(caption.size()));
    if (map) XMapRaised(display_, window);
    XSync(display_, False);
    return window;
}

} // namespace x11test
