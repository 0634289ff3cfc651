#pragma once
// The monitors of the screen, as RandR lists them: the saver covers the primary one and blacks
// out the others. Private to port/x11/.
#include "port/geometry.h"

#include <X11/Xlib.h>

#include <vector>

namespace port::x11 {

struct ListedMonitor {
    Rect bounds; // in root coordinates
    bool primary = false;
};

// The monitors to use, the primary first (else the first listed), the others in the order
// listed; each cut to the screen, empty and repeated ones (mirrors) left out. With none left,
// the whole screen is the one monitor.
std::vector<Rect> ArrangeMonitors(const std::vector<ListedMonitor>& listed, Size screen);

// The active monitors RandR (1.5 and later) lists for the screen of root; none where the server
// has no such RandR.
std::vector<ListedMonitor> ListMonitors(Display* display, Window root);

// Asks the server to tell this client of changes to the screen of root: RandR's screen change
// (a new size, mode, output or primary) and the root's ConfigureNotify, by which RandR 1.5 tells
// of monitors set or deleted. Returns RandR's first event number, or -1 where it has none.
int SelectScreenChanges(Display* display, Window root);

// True for one of those events, after bringing Xlib's screen size up to date with it.
bool TakeScreenChange(XEvent& event, Window root, int randrEventBase);

} // namespace port::x11
