// Showing, hiding, minimising and raising windows, ours or another program's; finding the
// program's windows; and the hand-over by which another copy brings this one to the front.
#include "port/x11/x11_impl.h"

#include <X11/Xatom.h>

namespace port {
namespace {

// How long to wait for a window manager to map a window before focusing it all the same.
constexpr int MapPatienceMs = 1000;

enum class Activation : long { Restore = 1, Raise = 2 };

bool Viewable(Display* display, Window window) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// The main window another copy's application window stands for, or None.
Window ForeignMainWindow(const x11::Connection& x, Window window) {
    const auto main = x.longs(window, x.atoms().velorinMainWindow, XA_WINDOW);
    return main.empty() ? None : static_cast<Window>(main.front());
}

// With no window manager to keep WM_STATE, we keep the iconic state ourselves, so that other
// copies see it as they would under one.
void SetIconicWithoutManager(const x11::Connection& x, Window window, bool iconic) {
    if (iconic) {
        x.setLongs(window, x.atoms().wmState, x.atoms().wmState,
                   {static_cast<unsigned long>(x11::IconicStateValue), None});
    } else if (x.wmState(window) == x11::IconicStateValue) {
        XDeleteProperty(x.display(), window, x.atoms().wmState);
    }
}

// The client window a top-level window stands for: itself, or when a window manager has
// framed it, the descendant carrying WM_STATE.
Window ClientOf(const x11::Connection& x, Window window, int depth = 0) {
    if (x.hasProperty(window, x.atoms().wmState)) return window;
    if (depth > 3) return None;
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x.display(), window, &root, &parent, &children, &count)) return None;
    Window found = None;
    for (unsigned i = count; i-- > 0 && found == None;) found = ClientOf(x, children[i], depth + 1);
    if (children) XFree(children);
    return found;
}

} // namespace

void X11Platform::Impl::activate(Window window) {
    if (x.windowManagerRunning()) {
        x.sendToRoot(window, x.atoms().netActiveWindow, {x11::PagerSource, CurrentTime, 0, 0, 0});
    } else {
        // Fails harmlessly (BadMatch) if the window is not viewable after all.
        XSetInputFocus(display(), window, RevertToParent, CurrentTime);
    }
}

void X11Platform::Impl::mapAndActivate(Window window) {
    const bool managed = x.windowManagerRunning();
    const bool wasViewable = Viewable(display(), window);
    if (!managed) SetIconicWithoutManager(x, window, false);
    if (const OwnWindow* record = own(window); record && !wasViewable) {
        writeWindowState(window, *record);
    }
    if (blacksOutOthers(window)) showBlackouts(window);
    XMapRaised(display(), window);
    // Focus goes only to a viewable window; a window manager maps ours when it is ready.
    if (own(window) && !wasViewable) x.waitForEvent(window, MapNotify, MapPatienceMs);
    activate(window);
}

// Acts on the main window of an application window, ours or another copy's.
void X11Platform::Impl::restoreAndRaise(Window window, bool restore) {
    if (restore) {
        mapAndActivate(window);
        return;
    }
    XRaiseWindow(display(), window);
    activate(window);
}

void X11Platform::showWindow(WindowId window, ShowCommand command) {
    const auto target = static_cast<Window>(window);
    Display* display = impl_->display();
    const x11::Connection& x = impl_->x;
    const OwnWindow* record = impl_->own(window);
    const bool showing = command == ShowCommand::Show || command == ShowCommand::Restore;
    if (record && record->foreign()) return; // its owner shows and hides it

    if (record && record->kind == WindowKind::Application) {
        // Never mapped: showing or minimising it acts on the window it stands for.
        const Window main = record->mainWindow;
        if (main != None && showing) impl_->restoreAndRaise(main, true);
        if (main != None && command == ShowCommand::Minimise) {
            showWindow(main, ShowCommand::Minimise);
        }
        XFlush(display);
        return;
    }
    if (!record && showing) {
        if (const Window main = ForeignMainWindow(x, target); main != None) {
            // Another copy's application window: ask that copy, and act on its main window
            // ourselves too in case it is too busy to answer.
            x.sendToOwner(target, x.atoms().velorinActivate,
                          {static_cast<long>(Activation::Restore), 0, 0, 0, 0});
            impl_->restoreAndRaise(main, true);
            XFlush(display);
            return;
        }
    }

    const bool managed = x.windowManagerRunning();
    switch (command) {
    case ShowCommand::Hide:
        if (impl_->blackoutOwner == target) impl_->hideBlackouts();
        // ICCCM withdrawal: the unmap plus the synthetic UnmapNotify the manager listens for.
        if (managed) {
            XWithdrawWindow(display, target, x.screen());
        } else {
            XUnmapWindow(display, target);
        }
        break;
    case ShowCommand::Show:
    case ShowCommand::Restore:
        impl_->mapAndActivate(target);
        break;
    case ShowCommand::Minimise:
        if (impl_->blackoutOwner == target) impl_->hideBlackouts();
        if (managed) {
            XIconifyWindow(display, target, x.screen());
        } else {
            XUnmapWindow(display, target);
            SetIconicWithoutManager(x, target, true);
        }
        break;
    }
    XFlush(display);
}

bool X11Platform::isIconic(WindowId window) {
    auto target = static_cast<Window>(window);
    const x11::Connection& x = impl_->x;
    if (const OwnWindow* record = impl_->own(window)) {
        if (record->kind == WindowKind::Application) {
            if (record->mainWindow == None) return false;
            target = record->mainWindow;
        }
    } else if (const Window main = ForeignMainWindow(x, target); main != None) {
        target = main;
    }
    return x.wmState(target) == x11::IconicStateValue ||
           x.netWmStateHas(target, x.atoms().netWmStateHidden);
}

void X11Platform::bringToTop(WindowId window) {
    const auto target = static_cast<Window>(window);
    const x11::Connection& x = impl_->x;
    if (const OwnWindow* record = impl_->own(window)) {
        if (record->kind == WindowKind::Application) {
            if (record->mainWindow != None) impl_->restoreAndRaise(record->mainWindow, false);
            XFlush(impl_->display());
            return;
        }
    } else if (const Window main = ForeignMainWindow(x, target); main != None) {
        x.sendToOwner(target, x.atoms().velorinActivate,
                      {static_cast<long>(Activation::Raise), 0, 0, 0, 0});
        impl_->restoreAndRaise(main, false);
        XFlush(impl_->display());
        return;
    }
    // A window manager may ignore the raise of a window it manages; a pager's activation
    // request it honours.
    impl_->restoreAndRaise(target, false);
    XFlush(impl_->display());
}

void X11Platform::handOverToRunningCopy(std::string_view title) {
    // Our own application window carries the title too and is found first: blank it, so the
    // second search finds the running copy's.
    if (const WindowId own = findProgramWindow(title)) setWindowText(own, "");
    if (const WindowId running = findProgramWindow(title)) {
        if (isIconic(running)) {
            showWindow(running, ShowCommand::Restore);
        } else {
            bringToTop(running);
        }
    }
}

WindowId X11Platform::findProgramWindow(std::string_view caption) {
    const x11::Connection& x = impl_->x;
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(impl_->display(), x.root(), &root, &parent, &children, &count)) return 0;
    const auto matches = [&](Window window) {
        return window != None && x.resourceClass(window) == "Velorin" &&
               x.caption(window) == caption;
    };
    Window found = None;
    // The tree lists the root's children bottom to top.
    for (unsigned i = count; i-- > 0 && found == None;) {
        const Window top = children[i];
        if (matches(top)) {
            found = top;
        } else if (const Window client = ClientOf(x, top); client != top && matches(client)) {
            found = client;
        }
    }
    if (children) XFree(children);
    return found;
}

} // namespace port
