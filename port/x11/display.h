#pragma once
// The connection to the X server and what every other part needs of it: atoms, the screen,
// window-manager detection and the property calls. Private to port/x11/.
#include "port/geometry.h"
#include "port/x11/pixel_format.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace port::x11 {

struct Atoms {
    Atom wmProtocols;
    Atom wmDeleteWindow;
    Atom wmState;
    Atom utf8String;
    Atom netWmName;
    Atom netWmIconName;
    Atom netWmPid;
    Atom netWmState;
    Atom netWmStateFullscreen;
    Atom netWmStateHidden;
    Atom netWmStateModal;
    Atom netWmStateAbove;
    Atom netWmWindowType;
    Atom netWmWindowTypeDialog;
    Atom netActiveWindow;
    Atom netSupportingWmCheck;
    Atom motifWmHints;
    Atom velorinMainWindow; // on an application window: the main window it stands for
    Atom velorinActivate;   // ClientMessage: another copy asks to restore (1) or raise (2)
};

// ICCCM WM_STATE values.
constexpr long WithdrawnStateValue = 0;
constexpr long NormalStateValue = 1;
constexpr long IconicStateValue = 3;

// The source indication of _NET_ACTIVE_WINDOW and friends: a pager's requests are honoured
// even where a window manager guards against applications stealing the focus.
constexpr long PagerSource = 2;

// Collects the X errors caused by the requests made while it lives, instead of letting the
// process-wide handler see them. finish() waits for the server to have answered them all.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // Success (0) when none of the trapped requests failed, else the first error code.
    int finish();

private:
    Display* display_;
    ErrorTrap* outer_;
    int error_ = Success;
    bool finished_ = false;
    friend int HandleXError(Display*, XErrorEvent*);
};

int HandleXError(Display* display, XErrorEvent* error);

// From now on a lost connection ends the process with exit code 0 and says nothing.
void EndQuietlyOnLostConnection();

class Connection {
public:
    // Opens the display named by $DISPLAY; throws NoDisplayError when it cannot.
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display() const { return display_; }
    Window root() const { return root_; }
    int screen() const { return screen_; }
    int fd() const { return ConnectionNumber(display_); }
    const Atoms& atoms() const { return atoms_; }
    // The visual and colormap every window of ours is made with.
    const ScreenVisual& visual() const { return visual_; }
    // From now on, window's visual and colormap: for drawing on a window not of our making.
    void adoptVisualOf(Window window);
    Size screenSize() const;
    // False for a display reached over the network, where shared memory cannot work.
    bool isLocal() const;
    // A window manager is running: the root names a live _NET_SUPPORTING_WM_CHECK window.
    bool windowManagerRunning() const;

    // Format-32 items of a property of the given type; empty when it is missing or the window
    // has gone.
    std::vector<unsigned long> longs(Window window, Atom property, Atom type) const;
    void setLongs(Window window, Atom property, Atom type,
                  const std::vector<unsigned long>& values) const;
    // The raw bytes of a format-8 property and its type.
    std::optional<std::string> bytes(Window window, Atom property, Atom* type) const;
    bool hasProperty(Window window, Atom property) const;

    // _NET_WM_NAME, else WM_NAME, as UTF-8; "" when the window has neither or is gone.
    std::string caption(Window window) const;
    void setCaption(Window window, std::string_view caption) const;
    // The res_class half of WM_CLASS; "" when unset.
    std::string resourceClass(Window window) const;

    // ICCCM WM_STATE, or WithdrawnStateValue when the window has none.
    long wmState(Window window) const;
    bool netWmStateHas(Window window, Atom state) const;

    // A client message about window to the root, as EWMH wants requests to the window manager.
    void sendToRoot(Window window, Atom type, const std::array<long, 5>& data) const;
    // A client message to the client that created window.
    void sendToOwner(Window window, Atom type, const std::array<long, 5>& data) const;

    // Waits up to timeoutMs for an event of type on window and takes it off the queue; other
    // events stay queued in order.
    bool waitForEvent(Window window, int type, int timeoutMs) const;

private:
    Display* display_ = nullptr;
    int screen_ = 0;
    Window root_ = None;
    Atoms atoms_{};
    ScreenVisual visual_;
};

} // namespace port::x11
