// Several monitors: the saver's frames go on the primary one, and every other monitor gets a
// black window for as long as the saver window shows, so that none shows the desktop. Input
// on a black window is the saver window's: it ends the saver as it would there.
#include "port/x11/x11_impl.h"

#include <algorithm>

namespace port {

bool X11Platform::Impl::blacksOutOthers(Window window) {
    const OwnWindow* record = own(window);
    return monitors.size() > 1 && hack.kind == HackWindow::Kind::Ordinary && record &&
           record->kind == WindowKind::Borderless && record->hack == HackWindow::Kind::Ordinary;
}

void X11Platform::Impl::showBlackouts(Window saver) {
    if (blackoutOwner == saver) return;
    hideBlackouts();
    blackoutOwner = saver;
    for (std::size_t i = 1; i < monitors.size(); ++i) {
        const Window blackout = createBlackout(monitors[i]);
        blackouts.push_back(blackout);
        XMapRaised(display(), blackout);
    }
}

void X11Platform::Impl::hideBlackouts() {
    for (const Window blackout : blackouts) XDestroyWindow(display(), blackout);
    blackouts.clear();
    blackoutOwner = None;
}

bool X11Platform::Impl::isBlackout(Window window) const {
    return std::find(blackouts.begin(), blackouts.end(), window) != blackouts.end();
}

bool X11Platform::Impl::takeAsSaverInput(XEvent& event) const {
    const auto found = windows.find(blackoutOwner);
    if (found == windows.end()) return false;
    const Point saver = found->second.rootPosition;
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        event.xkey.window = blackoutOwner;
        return true;
    case ButtonPress:
    case ButtonRelease:
        event.xbutton.window = blackoutOwner;
        event.xbutton.x = event.xbutton.x_root - saver.x;
        event.xbutton.y = event.xbutton.y_root - saver.y;
        return true;
    case MotionNotify:
        event.xmotion.window = blackoutOwner;
        event.xmotion.x = event.xmotion.x_root - saver.x;
        event.xmotion.y = event.xmotion.y_root - saver.y;
        return true;
    default:
        return false;
    }
}

} // namespace port
