/*
 * Turns RandR's monitor list into rectangles to cover, and keeps Xlib's screen size current as the
 * setup changes. ArrangeMonitors accepts the empty list ListMonitors returns without RandR 1.5, so
 * callers need no special case. The number SelectScreenChanges returns must be passed to
 * TakeScreenChange, because the server assigns RandR's event numbers at run time.
 */
#include "port/x11/monitors.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace port::x11 {

std::vector<Rect> ArrangeMonitors(const std::vector<ListedMonitor>& listed, Size screen) {
    const Rect whole{0, 0, screen.width, screen.height};
    std::vector<Rect> monitors;
    const auto add = [&](const ListedMonitor& monitor) {
        const Rect shown = Intersect(monitor.bounds, whole);
        // Two mirrored outputs at 0,0 of 1920 by 1080 clip to equal rectangles, so only the first
        // stays.
        if (shown.empty() || std::find(monitors.begin(), monitors.end(), shown) != monitors.end())
            return;
        monitors.push_back(shown);
    };
    for (const ListedMonitor& monitor : listed) {
        if (monitor.primary) add(monitor);
    }
    // The primary comes round again here, and add drops it as a duplicate.
    for (const ListedMonitor& monitor : listed) add(monitor);
    if (monitors.empty()) monitors.push_back(whole);
    return monitors;
}

std::vector<ListedMonitor> ListMonitors(Display* display, Window root) {
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase) ||
        !XRRQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 5)) {
        return {};
    }
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(display, root, True, &count);
    std::vector<ListedMonitor> listed;
    for (int i = 0; info && i < count; ++i) {
        const XRRMonitorInfo& m = info[i];
        listed.push_back({{m.x, m.y, m.x + m.width, m.y + m.height}, m.primary != 0});
    }
    if (info) XRRFreeMonitors(info);
    return listed;
}

int SelectScreenChanges(Display* display, Window root) {
    // XSelectInput replaces this client's whole mask on the root, so any other root events wanted
    // must join this call.
    XSelectInput(display, root, StructureNotifyMask);
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return -1;
    XRRSelectInput(display, root, RRScreenChangeNotifyMask);
    return eventBase;
}

bool TakeScreenChange(XEvent& event, Window root, int randrEventBase) {
    const bool rootConfigured = event.type == ConfigureNotify && event.xconfigure.window == root;
    const bool screenChanged =
        randrEventBase >= 0 && event.type == randrEventBase + RRScreenChangeNotify;
    if (!rootConfigured && !screenChanged) return false;
    // DisplayWidth and DisplayHeight follow only this way.
    XRRUpdateConfiguration(&event);
    return true;
}

} // namespace port::x11
