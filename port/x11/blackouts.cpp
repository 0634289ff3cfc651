// Several monitors: the saver's frames go on the primary one, and every other monitor gets a
// black window for as long as the saver window shows, so that none shows the desktop. Input
// on a black window is the saver window's: it ends the saver as it would there.
#include "port/x11/x11_impl.h"

#include <algorithm>

namespace port {

bool X11Platform::Impl::blacksOutOthers(Window window) {
    const OwnWindow* record = own(window);
    return hack.kind == HackWindow::Kind::Ordinary && record &&
           record->kind == WindowKind::Borderless && record->hack == HackWindow::Kind::Ordinary;
}

void X11Platform::Impl::showBlackouts(Window saver) {
    if (blackoutOwner == saver) return;
    hideBlackouts();
    blackoutOwner = saver;
    coverOtherMonitors();
}

void X11Platform::Impl::hideBlackouts() {
    for (const Blackout& blackout : blackouts) XDestroyWindow(display(), blackout.window);
    blackouts.clear();
    blackoutOwner = None;
}

void X11Platform::Impl::coverOtherMonitors() {
    const auto others = monitors.begin() + 1;
    std::erase_if(blackouts, [&](const Blackout& blackout) {
        if (std::find(others, monitors.end(), blackout.monitor) != monitors.end()) return false;
        XDestroyWindow(display(), blackout.window);
        return true;
    });
    for (auto monitor = others; monitor != monitors.end(); ++monitor) {
        const auto covered = [&](const Blackout& blackout) { return blackout.monitor == *monitor; };
        if (std::any_of(blackouts.begin(), blackouts.end(), covered)) continue;
        const Window blackout = createBlackout(*monitor);
        blackouts.push_back({*monitor, blackout});
        XMapRaised(display(), blackout);
    }
}

void X11Platform::Impl::followMonitors() {
    std::vector<Rect> now = listMonitors();
    if (now == monitors) return;
    const Rect oldPrimary = monitors.front();
    monitors = std::move(now);
    OwnWindow* saver = own(blackoutOwner);
    if (!saver) return;
    // A window manager holds a full-screen window to its monitor. Without one, the saver window
    // that covered the primary monitor goes on covering it, lest a black window cover it.
    const Rect shown{saver->rootPosition.x, saver->rootPosition.y,
                     saver->rootPosition.x + saver->size.width,
                     saver->rootPosition.y + saver->size.height};
    const Rect& primary = monitors.front();
    if (shown == oldPrimary && primary != oldPrimary && !x.windowManagerRunning()) {
        saver->rootPosition = {primary.left, primary.top};
        saver->size = {primary.width(), primary.height()};
        XMoveResizeWindow(display(), blackoutOwner, primary.left, primary.top,
                          static_cast<unsigned>(primary.width()),
                          static_cast<unsigned>(primary.height()));
    }
    coverOtherMonitors();
}

bool X11Platform::Impl::isBlackout(Window window) const {
    return std::any_of(blackouts.begin(), blackouts.end(),
                       [window](const Blackout& blackout) { return blackout.window == window; });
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
