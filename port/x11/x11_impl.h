#pragma once
// The state behind X11Platform, shared by the files of port/x11/, each of which implements the
// members of its own concern. Private to port/x11/.
#include "port/common/message_queue.h"
#include "port/posix/signal_watch.h"
#include "port/x11/display.h"
#include "port/x11/framebuffer.h"
#include "port/x11/x11_platform.h"

#include <X11/Xlib.h>

#include <chrono>
#include <unordered_map>
#include <vector>

namespace port {

// One of our own windows.
struct OwnWindow {
    WindowProc* proc = nullptr;
    WindowKind kind = WindowKind::Dialog;
    Size size;                // of the client area, as the server last told us
    Point rootPosition;       // where we last put it, in root coordinates
    bool fullScreen = false;  // asks the window manager for the full-screen state
    bool modal = false;       // the message box: above the rest, modal
    Window mainWindow = None; // an application window: the main window it stands for
    // A hack's window: it is sized by others, and a foreign one is never changed by us.
    HackWindow::Kind hack = HackWindow::Kind::Ordinary;
    bool foreign() const {
        return hack == HackWindow::Kind::Foreign || hack == HackWindow::Kind::Root;
    }
};

// Extra properties of the windows we make that are not part of a WindowRequest: the message box's.
struct WindowOptions {
    Window transientFor = None;
    bool modal = false;
};

struct X11Platform::Impl {
    Impl(X11Platform& platform, const HackWindow& hack);
    ~Impl();

    X11Platform& platform; // for the host's clock and text
    x11::Connection x;
    x11::Framebuffer framebuffer;
    common::MessageQueue queue;
    posix::SignalWatch signals;
    std::unordered_map<Window, OwnWindow> windows;

    HackWindow hack;
    bool hackWindowGiven = false; // the first borderless window has become the hack's

    // The monitors, the primary first: the program's screen is the primary one, its screen
    // coordinates start at the primary's top-left. A hack's screen is the whole root. The
    // program's follow the server's changes as they are heard of; a hack's are never listed.
    std::vector<Rect> monitors;
    int randrEventBase = -1; // RandR's first event number; -1 where it has none or for a hack
    Point origin() const { return {monitors.front().left, monitors.front().top}; }
    // While the saver window shows, on one monitor as on several, since more may come: a black
    // window on each other monitor, its input the saver's.
    struct Blackout {
        Rect monitor;
        Window window;
    };
    Window blackoutOwner = None;
    std::vector<Blackout> blackouts;

    int cursorCounter = 0;
    Point pointerStart; // where the pointer watch started, on the root window
    Cursor invisibleCursor = None;
    Window modalWindow = None; // the message box while it is up: others get no input

    Display* display() const { return x.display(); }
    OwnWindow* own(WindowId window);

    // window.cpp
    Window createNative(const WindowRequest& request, const WindowOptions& options);
    void writeWindowState(Window window, const OwnWindow& record);
    void mapAndActivate(Window window);
    void activate(Window window);
    void restoreAndRaise(Window window, bool restore);
    Window createBlackout(const Rect& monitor);

    // display.cpp
    // The monitors as the server has them now, arranged.
    std::vector<Rect> listMonitors() const;

    // blackouts.cpp
    // The screen changed: its monitors are listed again, and while the saver window shows, it
    // and the black windows cover the new arrangement.
    void followMonitors();
    // The saver window (ours, borderless, no hack's) blacks out the other monitors.
    bool blacksOutOthers(Window window);
    void showBlackouts(Window saver);
    void hideBlackouts();
    // A black window on each monitor but the primary, keeping those already there.
    void coverOtherMonitors();
    // Input on a black window becomes the saver window's; false for anything else on one.
    bool takeAsSaverInput(XEvent& event) const;
    bool isBlackout(Window window) const;

    // foreign_window.cpp
    // Throws NoDisplayError when the foreign window named is not there.
    void checkHackWindow();
    bool becomesHackWindow(const WindowRequest& request) const;
    Window makeHackWindow(const WindowRequest& request);
    void markHackIdentity(Window window);
    // A window of ours, or the hack's, has been destroyed by another client (the hack's owner):
    // nothing is left to show, so the program ends the orderly way, as a close would end it.
    void windowGone(Window window);

    // events.cpp
    void translate(XEvent& event);
    // Takes in the events that have come; reads the connection for them at most once in
    // ConnectionPace, and always after a sleep.
    void readEvents();
    std::chrono::steady_clock::time_point lastRead{};
    bool readNext = true;
    void takeSignal();
    // Sleeps until the X connection or the signal pipe has something, or timeoutMs (-1: no
    // limit) passes.
    void sleep(int timeoutMs);

    // mouse.cpp
    bool cursorHidden() const { return cursorCounter < 0; }
    Cursor hiddenCursor(); // the invisible cursor, made on first use
    void applyCursorToAll();
    void releaseCursor(); // gives every window of ours the normal cursor back
};

} // namespace port
