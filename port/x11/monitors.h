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

} // namespace port::x11
