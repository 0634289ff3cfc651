// A hack's window: the window another program gives us to draw in (the screen-saver daemon's,
// or its settings program's preview), the root window, or a plain window of our own. We draw
// into a foreign window and watch it go, but never move, size, map or destroy it.
#include "port/x11/x11_impl.h"

#include <X11/Xatom.h>

#include <cstdio>

namespace port {
namespace {

constexpr long OwnInputMask = KeyPressMask | KeyReleaseMask;

} // namespace

void X11Platform::Impl::checkHackWindow() {
    if (hack.kind != HackWindow::Kind::Foreign) return;
    XWindowAttributes attributes{};
    x11::ErrorTrap trap(display());
    const Status found =
        XGetWindowAttributes(display(), static_cast<Window>(hack.foreign), &attributes);
    if (trap.finish() != Success || !found) {
        char text[96];
        std::snprintf(text, sizeof text, "velorin: there is no window 0x%llx on the X display",
                      static_cast<unsigned long long>(hack.foreign));
        throw NoDisplayError(text);
    }
    // Every drawing into it would be refused, frame after frame.
    if (attributes.c_class == InputOnly) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "velorin: the window 0x%llx is input-only: it cannot be drawn in",
                      static_cast<unsigned long long>(hack.foreign));
        throw NoDisplayError(text);
    }
}

bool X11Platform::Impl::becomesHackWindow(const WindowRequest& request) const {
    return hack.kind != HackWindow::Kind::Ordinary && !hackWindowGiven &&
           request.kind == WindowKind::Borderless;
}

Window X11Platform::Impl::makeHackWindow(const WindowRequest& request) {
    hackWindowGiven = true;
    Window window = None;
    if (hack.kind == HackWindow::Kind::Own) {
        // A dialog's frame and close box, without its fixed size.
        window = createNative({WindowKind::Dialog, request.caption, {0, 0}, hack.ownSize},
                              WindowOptions{});
        XSizeHints* hints = XAllocSizeHints();
        if (hints) {
            hints->flags = PSize;
            hints->width = hack.ownSize.width;
            hints->height = hack.ownSize.height;
            XSetWMNormalHints(display(), window, hints);
            XFree(hints);
        }
        XDeleteProperty(display(), window, x.atoms().motifWmHints);
        XDeleteProperty(display(), window, x.atoms().netWmWindowType);
        markHackIdentity(window);
        XSelectInput(display(), window, StructureNotifyMask | ExposureMask | OwnInputMask);
    } else {
        window = hack.kind == HackWindow::Kind::Root ? x.root() : static_cast<Window>(hack.foreign);
        // Only what this client hears of the window: others' selections stay as they are.
        XSelectInput(display(), window, StructureNotifyMask | ExposureMask);
    }
    OwnWindow& record = windows[window];
    record.kind = WindowKind::Borderless;
    record.hack = hack.kind;
    record.fullScreen = false;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display(), window, &attributes)) {
        record.size = {attributes.width, attributes.height};
    }
    return window;
}

// Other copies of the program look for its windows by class: a hack's are no copy to hand
// over to.
void X11Platform::Impl::markHackIdentity(Window window) {
    char name[] = "velorin";
    char className[] = "Velorin-hack";
    XClassHint classHint{name, className};
    XSetClassHint(display(), window, &classHint);
}

void X11Platform::Impl::windowGone(Window window) {
    windows.erase(window);
    queue.forget(window);
    queue.postQuit(0);
}

} // namespace port
