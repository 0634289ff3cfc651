/*
 * Runs the processes the X tests need and looks at their display from outside the program under
 * test. A GoogleTest environment starts an Xvfb before the first test and puts its name in
 * DISPLAY, which child processes inherit and each Probe reads when it is constructed. A
 * DisplayScope therefore has to be in place before anything that should connect to another server.
 * Servers and window managers start through Spawn and end through Stop, which also reaps them. A
 * Probe has a connection of its own, so it sees only what the server has already received and
 * carried out.
 */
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

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

namespace x11test {
namespace {

// Starts a program with its output thrown away; descriptors without close-on-exec stay open
// in it. It is killed should the test process die first, so that no server outlives a crashed
// or timed-out case.
pid_t Spawn(const std::vector<std::string>& arguments) {
    // Built before the fork, because allocating memory in the child is not safe if another thread
    // held the heap lock. The pointers borrow from arguments, which outlives the exec.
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
    // If the parent died before prctl took effect, no death signal would ever come; a changed
    // parent pid gives that away.
    if (getppid() != parent) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied from
    // the test process. The parent has its pid by then and learns of the failure only by waiting.
    _exit(127);
}

// The server has been seen to take its SIGTERM and sleep on, a rare time in hundreds: after a
// while it is killed.
void Stop(pid_t pid) {
    // A failed fork leaves -1 here, and kill(-1) would signal every process the user may signal.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Zero means the child is still running. Its pid ends the loop with the child reaped, and so
    // does an error such as there being no such child.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // Blocks without a deadline, since SIGKILL cannot be ignored; without this call the
            // child would stay a zombie.
            waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The suite's own X server, at the depth VELORIN_TEST_DEPTH names (24 unless told).
class XvfbEnvironment : public ::testing::Environment {
public:
    // The server must be up before its name goes into DISPLAY, as XServer's constructor returns
    // only once the number is known.
    void SetUp() override {
        const char* depth = std::getenv("VELORIN_TEST_DEPTH");
        server_ = std::make_unique<XServer>(depth && *depth ? std::atoi(depth) : 24);
        setenv("DISPLAY", server_->name().c_str(), 1);
    }

    void TearDown() override { server_.reset(); }

private:
    std::unique_ptr<XServer> server_;
};

// Registered during static initialisation, so linking this file in is enough for a suite to get
// its server. GoogleTest owns the object and deletes it.
[[maybe_unused]] ::testing::Environment* const xvfb =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// A channel of a TrueColor pixel, as 8 bits: the server's bits at the top.
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
    // An empty mask has no lowest bit: countr_zero would give the full width of the type, and
    // shifting by that is undefined.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    const auto value = static_cast<std::uint32_t>((pixel & mask) >> shift);
    // With the 5-bit mask 0xF800 the shift is 11, and a full channel of 31 becomes 31 << 3 = 248,
    // not 255. With 10 bits, 1023 >> 2 = 255.
    return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
}

} // namespace

// Xvfb tells the display number it picked through a pipe, so that servers started side by side
// each get a free one.
XServer::XServer(int depth, const std::vector<std::string>& extra) {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("cannot make a pipe for Xvfb");
    // Only the read end is closed on exec; the write end has to stay open in Xvfb, which gets its
    // descriptor number on the command line.
    fcntl(ends[0], F_SETFD, FD_CLOEXEC);
    // No reset when the last client goes: it would turn away the next case's first connection.
    std::vector<std::string> command = {
        "Xvfb",      "-displayfd", std::to_string(ends[1]),
        "-screen",   "0",          "1024x768x" + std::to_string(depth),
        "-nolisten", "tcp",        "-noreset"};
    command.insert(command.end(), extra.begin(), extra.end());
    pid_ = Spawn(command);
    // With the parent's copy of the write end closed, a server that exits early gives end of file,
    // and the read loop stops at once instead of sitting out the poll.
    close(ends[1]);
    std::string number;
    pollfd readable{ends[0], POLLIN, 0};
    // The number may arrive in pieces, so only the newline marks it complete. The 20 seconds apply
    // to each wait, not to the whole loop.
    while (pid_ > 0 && number.find('\n') == std::string::npos && poll(&readable, 1, 20000) > 0) {
        char buffer[16];
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got <= 0) break;
        number.append(buffer, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    if (number.find('\n') == std::string::npos) {
        // The destructor does not run for an object whose constructor throws, so the child is
        // stopped here.
        Stop(pid_);
        throw std::runtime_error("Xvfb did not start or report its display (apt-get install xvfb)");
    }
    number.erase(number.find('\n'));
    name_ = ":" + number;
}

XServer::~XServer() {
    Stop(pid_);
}

DisplayScope::DisplayScope(const std::string& name) {
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* current = std::getenv("DISPLAY")) saved_ = current;
    setenv("DISPLAY", name.c_str(), 1);
}

DisplayScope::~DisplayScope() {
    setenv("DISPLAY", saved_.c_str(), 1);
}

int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    // An exit code is 0 to 255, so -1 is free to mean that the shell was killed by a signal or
    // could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives standard output without its trailing line ends, or an empty string if the command cannot
// be started; the exit status is dropped.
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
        // Tested before the clock, so the condition runs at least once even with a timeout of 0,
        // and once more after the last sleep.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

WindowManager::WindowManager() {
    pid_ = Spawn({"openbox", "--sm-disable"});
    if (pid_ <= 0) throw std::runtime_error("cannot start openbox (apt-get install openbox)");
    Probe probe;
    // A started process is not yet a window manager: cases may open windows only once it has
    // announced itself on the root window.
    if (!WaitUntil([&] { return probe.windowManagerRunning(); }, 10000)) {
        Stop(pid_);
        throw std::runtime_error("openbox did not come up");
    }
}

WindowManager::~WindowManager() {
    Stop(pid_);
}

// A null name means DISPLAY as it stands at this moment; later changes to it do not move an open
// probe.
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
    // The attributes give a position relative to the parent, which is a frame once a window
    // manager has reparented the window, so the origin is translated to root coordinates.
    XTranslateCoordinates(display_, window, root(), 0, 0, &geometry.x, &geometry.y, &child);
    return geometry;
}

bool Probe::viewable(Window window) const {
    XWindowAttributes attributes{};
    // IsViewable needs the ancestors mapped too; a mapped window inside an unmapped frame does not
    // count.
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
    // Besides a window this can be None or PointerRoot, the two special values X has for the
    // focus.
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
        // Under a reparenting window manager the result is the frame, not the window asked about.
        // The root itself has no parent and is returned as it is.
        if (parent == rootWindow || parent == None) return window;
        window = parent;
    }
}

std::vector<Window> Probe::topLevels() const {
    Window rootWindow = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> found;
    if (XQueryTree(display_, root(), &rootWindow, &parent, &children, &count))
        found.assign(children, children + count);
    if (children) XFree(children);
    return found;
}

int Probe::stackingIndex(Window window) const {
    const std::vector<Window> all = topLevels();
    const auto at = std::find(all.begin(), all.end(), topLevelOf(window));
    // A higher index is nearer the top. Indices are comparable only while no window is added,
    // removed or restacked in between.
    return at == all.end() ? -1 : static_cast<int>(at - all.begin());
}

bool Probe::windowManagerRunning() const {
    const auto check = longsProperty(root(), "_NET_SUPPORTING_WM_CHECK");
    if (check.empty() || check.front() == 0) return false;
    // A window manager that has gone leaves the root's property behind, naming a window that
    // is gone too. Looked for among the root's children, which asks nothing of a dead window.
    const std::vector<Window> all = topLevels();
    return std::find(all.begin(), all.end(), static_cast<Window>(check.front())) != all.end();
}

int Probe::starPixels(Window window, const port::Rect& rect) const {
    int count = 0;
    // Each comparison is exact and adds 0 or 1, so a pixel one step off white or mid grey is not
    // counted.
    for (std::uint32_t p : pixels(window, rect)) count += p == 0xFFFFFF || p == 0x808080;
    return count;
}

std::vector<std::uint32_t> Probe::pixels(Window window, const port::Rect& rect) const {
    std::vector<std::uint32_t> result;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes)) return result;
    // The server refuses with an error if the window is not viewable or the rectangle reaches off
    // the screen, so callers wait for viewable first.
    XImage* image =
        XGetImage(display_, window, rect.left, rect.top, static_cast<unsigned>(rect.width()),
                  static_cast<unsigned>(rect.height()), AllPlanes, ZPixmap);
    if (!image) return result;
    const Visual& visual = *attributes.visual;
    // Anything but TrueColor holds colormap indices: ask the colormap what each one shows.
    std::map<unsigned long, std::uint32_t> colours;
    // Row by row from the top left: the pixel at x, y of the rectangle lands at index y * width +
    // x.
    for (int y = 0; y < rect.height(); ++y) {
        for (int x = 0; x < rect.width(); ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            if (visual.c_class == TrueColor) {
                result.push_back(Channel(pixel, visual.red_mask) << 16 |
                                 Channel(pixel, visual.green_mask) << 8 |
                                 Channel(pixel, visual.blue_mask));
                continue;
            }
            auto known = colours.find(pixel);
            if (known == colours.end()) {
                XColor colour{};
                colour.pixel = pixel;
                // A round trip to the server, hence the map: each distinct index is asked for once
                // per call. Channels come back with 16 bits, and the upper 8 are kept, so 0x8080
                // becomes 0x80.
                XQueryColor(display_, attributes.colormap, &colour);
                known = colours
                            .emplace(pixel, static_cast<std::uint32_t>(colour.red >> 8) << 16 |
                                                static_cast<std::uint32_t>(colour.green >> 8) << 8 |
                                                static_cast<std::uint32_t>(colour.blue >> 8))
                            .first;
            }
            result.push_back(known->second);
        }
    }
    XDestroyImage(image);
    return result;
}

std::uint32_t Probe::shown(Window window, std::uint32_t colour) const {
    return shown(window, std::vector<std::uint32_t>{colour}).front();
}

// Predicts what pixels would read back for colours drawn in this window, assuming the low bits are
// cut off and not rounded. Without a TrueColor visual the colours come back unchanged.
std::vector<std::uint32_t> Probe::shown(Window window, std::vector<std::uint32_t> colours) const {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window, &attributes) ||
        attributes.visual->c_class != TrueColor) {
        return colours;
    }
    const auto keep = [](unsigned long mask) -> std::uint32_t {
        const int bits = std::popcount(mask);
        // Five bits give (0xFF << 3) & 0xFF = 0xF8, matching the zeros Channel leaves at the
        // bottom. On a 5-6-5 screen the whole mask is 0xF8FCF8, and 0x123456 becomes 0x103450.
        return bits >= 8 ? 0xFFu : (0xFFu << (8 - bits)) & 0xFFu;
    };
    const Visual& visual = *attributes.visual;
    const std::uint32_t kept =
        keep(visual.red_mask) << 16 | keep(visual.green_mask) << 8 | keep(visual.blue_mask);
    for (std::uint32_t& colour : colours) colour &= kept;
    return colours;
}

std::string Probe::textProperty(Window window, const char* property) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length is counted in 32-bit units, so up to 16384 bytes are read and anything longer is
    // cut. A property that is not set also reports Success, but with format 0, and gives an empty
    // string.
    if (XGetWindowProperty(display_, window, atom(property), 0, 4096, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 8) {
        text.assign(reinterpret_cast<char*>(data), count);
    }
    // Outside the branch above, since data of an unexpected format has to be freed as well.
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
        // Xlib hands format 32 items over as C longs, 8 bytes each on 64-bit Linux, so reading
        // them as 32-bit integers would go wrong. The count is in items, not bytes.
        const auto* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
    }
    if (data) XFree(data);
    return values;
}

std::string Probe::resourceClass(Window window) const {
    XClassHint hint{};
    if (!XGetClassHint(display_, window, &hint)) return {};
    // Copied before the hint's strings, which belong to the caller, are freed.
    std::string result = hint.res_class ? hint.res_class : "";
    XFree(hint.res_name);
    XFree(hint.res_class);
    return result;
}

Window Probe::createForeignWindow(const std::string& resourceClass, const std::string& caption,
                                  bool map) const {
    // The window belongs to the probe's connection, so to the platform it is another program's
    // window, and it goes when the Probe is destroyed.
    const Window window = XCreateSimpleWindow(display_, root(), 10, 10, 120, 80, 0, 0, 0);
    std::string name = "other";
    XClassHint hint{name.data(), const_cast<char*>(resourceClass.c_str())};
    XSetClassHint(display_, window, &hint);
    XStoreName(display_, window, caption.c_str());
    // XStoreName marks the caption as Latin-1 text; this property carries the same bytes declared
    // as UTF-8.
    XChangeProperty(display_, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption.data()),
                    static_cast<int>(caption.size()));
    // Mapped last, so that a window manager finds the class and caption already set when it takes
    // the window on.
    if (map) XMapRaised(display_, window);
    // Without this the requests could still be buffered when the caller looks for the window
    // through another connection.
    XSync(display_, False);
    return window;
}

} // namespace x11test
