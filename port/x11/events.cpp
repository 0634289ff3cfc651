// X events into port::Messages, the event loop's calls, timers and the termination signals.
// The saver calls peekMessage in a tight loop between frames, so taking nothing costs a look
// at Xlib's queue, and a non-blocking read of the connection once in a while.
#include "port/common/keymap.h"
#include "port/x11/monitors.h"
#include "port/x11/requests.h"
#include "port/x11/x11_impl.h"

#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace port {
namespace {

std::uint32_t ModifiersOf(unsigned state) {
    std::uint32_t modifiers = 0;
    if (state & ShiftMask) modifiers |= mod::Shift;
    if (state & ControlMask) modifiers |= mod::Control;
    if (state & Mod1Mask) modifiers |= mod::Alt;
    return modifiers;
}

Message KeyMessage(XKeyEvent& event) {
    KeySym keysym = XLookupKeysym(&event, 0);
    // With Num Lock on (Mod2 by convention) the keypad gives its digits, as on Windows.
    if (event.state & Mod2Mask) {
        const KeySym shifted = XLookupKeysym(&event, 1);
        if (common::IsKeypadNumber(static_cast<std::uint32_t>(shifted))) keysym = shifted;
    }
    const bool press = event.type == KeyPress;
    Message message;
    message.window = event.window;
    message.key = common::VirtualKeyFromKeysym(static_cast<std::uint32_t>(keysym));
    message.modifiers = ModifiersOf(event.state);
    const std::uint32_t own = common::ModifierOfKey(message.key);
    message.modifiers = press ? message.modifiers | own : message.modifiers & ~own;
    // Keys pressed with Alt held, Alt itself and F10 are the system's keys on Windows.
    const bool system = (event.state & Mod1Mask) ||
                        common::IsAltKey(static_cast<std::uint32_t>(keysym)) || keysym == XK_F10;
    if (system) {
        message.message = press ? msg::SysKeyDown : msg::SysKeyUp;
    } else {
        message.message = press ? msg::KeyDown : msg::KeyUp;
    }
    return message;
}

std::uint32_t ButtonMessage(unsigned button, bool press) {
    switch (button) {
    case Button1:
        return press ? msg::LButtonDown : msg::LButtonUp;
    case Button2:
        return press ? msg::MButtonDown : msg::MButtonUp;
    case Button3:
        return press ? msg::RButtonDown : msg::RButtonUp;
    default:
        return 0; // the wheel and extra buttons: nothing the program listens to
    }
}

} // namespace

void X11Platform::Impl::takeSignal() {
    // As if the program had posted the quit itself: it ends the orderly way.
    if (signals.take()) queue.postQuit(0);
}

void X11Platform::Impl::translate(XEvent& event) {
    if (framebuffer.isCompletion(event)) return;
    // Heard of without a round trip, so that asking for the screen size every frame costs none.
    if (hack.kind == HackWindow::Kind::Ordinary &&
        x11::TakeScreenChange(event, x.root(), randrEventBase)) {
        followMonitors();
        return;
    }
    if (isBlackout(event.xany.window) && !takeAsSaverInput(event)) return;
    const Window window = event.xany.window;
    OwnWindow* record = own(window);
    if (!record) return;
    // A modal message box is up: the program's other windows get no input, as on Windows.
    const bool inputBlocked = modalWindow != None && window != modalWindow;
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        if (!inputBlocked) queue.post(KeyMessage(event.xkey));
        break;
    case ButtonPress:
    case ButtonRelease: {
        const std::uint32_t type = ButtonMessage(event.xbutton.button, event.type == ButtonPress);
        if (inputBlocked || type == 0) break;
        queue.post({.window = window,
                    .message = type,
                    .point = {event.xbutton.x, event.xbutton.y},
                    .modifiers = ModifiersOf(event.xbutton.state)});
        break;
    }
    case MotionNotify:
        if (inputBlocked) break;
        queue.post({.window = window,
                    .message = msg::MouseMove,
                    .point = {event.xmotion.x, event.xmotion.y},
                    .modifiers = ModifiersOf(event.xmotion.state)});
        break;
    case Expose:
        if (event.xexpose.count == 0) queue.postPaint(window);
        break;
    case DestroyNotify:
        // Ours are destroyed by us after their record goes: this one another client took away.
        if (event.xdestroywindow.window == window) windowGone(window);
        break;
    case ConfigureNotify:
        if (event.xconfigure.window == window) {
            record->size = {event.xconfigure.width, event.xconfigure.height};
        }
        break;
    case ClientMessage: {
        const XClientMessageEvent& client = event.xclient;
        if (client.message_type == x.atoms().wmProtocols &&
            static_cast<Atom>(client.data.l[0]) == x.atoms().wmDeleteWindow) {
            queue.post({.window = window, .message = msg::Close});
        } else if (client.message_type == x.atoms().velorinActivate) {
            queue.post(
                {.window = window,
                 .message = client.data.l[0] == 1 ? msg::RestoreRequest : msg::RaiseRequest});
        }
        break;
    }
    default:
        break;
    }
}

void X11Platform::Impl::readEvents() {
    const auto now = std::chrono::steady_clock::now();
    const bool read = readNext || now - lastRead >= x11::ConnectionPace;
    if (read) {
        lastRead = now;
        readNext = false;
    }
    // XPending flushes our requests and reads without blocking when nothing is queued yet;
    // between reads, only what Xlib has queued already is taken.
    while ((read ? XPending(display()) : XEventsQueued(display(), QueuedAlready)) > 0) {
        XEvent event;
        XNextEvent(display(), &event);
        translate(event);
    }
}

void X11Platform::Impl::sleep(int timeoutMs) {
    XFlush(display());
    if (XEventsQueued(display(), QueuedAlready) > 0) return;
    pollfd watched[2] = {{x.fd(), POLLIN, 0}, {signals.fd(), POLLIN, 0}};
    poll(watched, signals.fd() >= 0 ? 2 : 1, timeoutMs);
    readNext = true; // what woke us is read at once
}

bool X11Platform::peekMessage(Message& message) {
    impl_->takeSignal();
    impl_->readEvents();
    return impl_->queue.take(message, tickCount());
}

void X11Platform::dispatchMessage(const Message& message) {
    const OwnWindow* record = impl_->own(message.window);
    // The proc may destroy its window: nothing of the record is used after the call.
    if (record && record->proc) record->proc->handleMessage(message);
}

void X11Platform::waitMessage() {
    for (;;) {
        if (impl_->signals.raised()) return;
        impl_->readEvents();
        const std::uint32_t now = tickCount();
        if (impl_->queue.waiting(now)) return;
        const auto untilTimer = impl_->queue.untilNextTimer(now);
        impl_->sleep(untilTimer ? static_cast<int>(*untilTimer) : -1);
    }
}

void X11Platform::postQuit(int exitCode) {
    impl_->queue.postQuit(exitCode);
}

void X11Platform::postMessage(const Message& message) {
    // As the system refuses to post to a window that is not there (or not ours to reach).
    if (message.window != 0 && !impl_->own(message.window)) return;
    impl_->queue.post(message);
}

bool X11Platform::setTimer(WindowId window, std::uint32_t id, std::uint32_t intervalMs) {
    impl_->queue.setTimer(window, id, intervalMs, tickCount());
    return true;
}

void X11Platform::killTimer(WindowId window, std::uint32_t id) {
    impl_->queue.killTimer(window, id);
}

} // namespace port
