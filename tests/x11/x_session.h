#pragma once
// The X session the suite runs in: an Xvfb of its own (started once per test process, so
// parallel tests never share a display; more where a case needs other depths), openbox where a case
// needs a window manager, and a second client connection through which the tests look at the server
// as another program.
#include "port/geometry.h"

#include <X11/Xlib.h>

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace x11test {

// Runs a shell command with the suite's DISPLAY; returns its exit status.
int Shell(const std::string& command);
// The same, returning what it printed, without the trailing newline.
std::string Output(const std::string& command);

// An Xvfb of its own, 1024 x 768 at depth; extra: more of its arguments (another default
// visual class: {"-cc", "5"}). Throws when it does not come up.
class XServer {
public:
    explicit XServer(int depth = 24, const std::vector<std::string>& extra = {});
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;
    const std::string& name() const { return name_; } // ":N", for DISPLAY

private:
    pid_t pid_ = -1;
    std::string name_;
};

// DISPLAY names another server for one scope.
class DisplayScope {
public:
    explicit DisplayScope(const std::string& name);
    ~DisplayScope();
    DisplayScope(const DisplayScope&) = delete;
    DisplayScope& operator=(const DisplayScope&) = delete;

private:
    std::string saved_;
};

// Polls condition every few milliseconds until it holds or timeoutMs passes.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

// openbox on the suite's display while this lives.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    pid_t pid_ = -1;
};

struct Geometry {
    int x = 0; // of the client area, in root coordinates
    int y = 0;
    int width = 0;
    int height = 0;
    friend auto operator<=>(const Geometry&, const Geometry&) = default;
};

// Another client on the display.
class Probe {
public:
    Probe();
    ~Probe();
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    Display* display() const { return display_; }
    Window root() const { return DefaultRootWindow(display_); }
    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

    Geometry geometry(Window window) const;
    bool viewable(Window window) const;
    bool overrideRedirect(Window window) const;
    Window focus() const;
    // The root's child that holds window: itself, or a window manager's frame around it.
    Window topLevelOf(Window window) const;
    // The root's children, bottom first.
    std::vector<Window> topLevels() const;
    // Index of window's top level among the root's children, bottom first; -1 when absent.
    int stackingIndex(Window window) const;
    bool windowManagerRunning() const;

    // Pixels of a rectangle of window's client area as 0x00RRGGBB, row by row: what the screen
    // shows, whatever its depth and visual.
    std::vector<std::uint32_t> pixels(Window window, const port::Rect& rect) const;
    // How many pixels of the rectangle are a star's: white or grey.
    int starPixels(Window window, const port::Rect& rect) const;
    // What colour looks like through window's visual when put there exactly: its channels cut
    // to the bits the visual has (a 16-bit screen shows 0xFFFFFF as 0xF8FCF8).
    std::uint32_t shown(Window window, std::uint32_t colour) const;
    std::vector<std::uint32_t> shown(Window window, std::vector<std::uint32_t> colours) const;

    std::string textProperty(Window window, const char* property) const;
    std::vector<long> longsProperty(Window window, const char* property) const;
    std::string resourceClass(Window window) const;

    // A window of another program: top-level, with this class and caption (as WM_NAME and
    // _NET_WM_NAME), unmapped unless map.
    Window createForeignWindow(const std::string& resourceClass, const std::string& caption,
                               bool map = false) const;

private:
    Display* display_ = nullptr;
};

} // namespace x11test
