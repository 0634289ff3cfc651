// The X connection: opening it, the atoms we speak, the screen, finding the window manager,
// and reading and writing window properties.
#include "port/x11/display.h"

#include "port/x11/monitors.h"
#include "port/x11/x11_impl.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace port::x11 {
namespace {

// The trap now in force, or null. Xlib's error handlers are given no pointer of ours, so what they
// need to know is kept at file scope.
ErrorTrap* activeTrap = nullptr;
bool quietOnLostConnection = false;

// UTF-8 as Latin-1 when every character fits, for the STRING type that ICCCM prefers.
std::optional<std::string> Latin1FromUtf8(std::string_view text) {
    std::string latin1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            latin1 += static_cast<char>(byte);
        } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < text.size() &&
                   (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            const auto next = static_cast<unsigned char>(text[++i]);
            // A lead byte of C2 or C3 covers exactly U+0080 to U+00FF. For é, C3 A9: the low two
            // bits of C3 give C0, the low six of A9 give 29, together E9.
            latin1 += static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F));
        } else {
            // One character beyond Latin-1, or one broken sequence, refuses the whole text; the
            // caller then has to send UTF-8 instead of a caption with holes.
            return std::nullopt;
        }
    }
    return latin1;
}

// The way back from Latin1FromUtf8. It cannot fail, since every byte is a Latin-1 character: E9
// becomes C3 (C0 with the top two bits) and A9 (80 with the low six).
std::string Utf8FromLatin1(std::string_view text) {
    std::string utf8;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | (byte >> 6));
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

// Windows of other programs come and go at any moment, so failing requests on them are
// expected; anything else is worth a line on stderr but no reason to end the program, as
// Xlib's own handler would.
bool ExpectedError(const XErrorEvent& error) {
    return error.error_code == BadWindow || error.error_code == BadDrawable ||
           error.error_code == BadMatch;
}

// Xlib ends the process once this returns; say why in our own words first.
int HandleLostConnection(Display*) {
    // A hack's display closing is its owner's way of ending it: no news, and a normal end.
    if (quietOnLostConnection) _exit(0);
    std::fputs("velorin: lost the connection to the X display\n", stderr);
    // Not exit(): destructors would talk to the dead connection again.
    _exit(1);
}

} // namespace

// Holds for the whole process and is not undone. Until it is called, a lost connection is reported
// on stderr and ends with status 1.
void EndQuietlyOnLostConnection() {
    quietOnLostConnection = true;
}

// Xlib calls this when it reads an error from the server, which may be long after the request that
// caused it. Returning lets the program go on.
int HandleXError(Display* display, XErrorEvent* error) {
    // Only the innermost trap is asked, and only about its own display; an error on another
    // connection is handled as if no trap were set.
    if (activeTrap && activeTrap->display_ == display) {
        // The first error is the one kept, as later ones often merely follow from it.
        if (activeTrap->error_ == Success) activeTrap->error_ = error->error_code;
        return 0;
    }
    if (!ExpectedError(*error)) {
        char text[256] = {};
        XGetErrorText(display, error->error_code, text, sizeof text);
        std::fprintf(stderr, "velorin: X error %s (request %d.%d)\n", text, error->request_code,
                     error->minor_code);
    }
    return 0;
}

// Traps nest: outer_ remembers the one in force and finish() puts it back, so they must end in the
// reverse order of their making. Each trap costs two round trips to the server, one here and one
// in finish().
ErrorTrap::ErrorTrap(Display* display) : display_(display), outer_(activeTrap) {
    XSync(display_, False); // earlier requests' errors are not ours
    activeTrap = this;
}

ErrorTrap::~ErrorTrap() {
    // A trap left by an early return or an exception must still be taken down, or activeTrap would
    // point at a dead object.
    if (!finished_) finish();
}

int ErrorTrap::finish() {
    if (!finished_) {
        // Waits until the server has answered every request made under the trap, so this must come
        // before activeTrap is put back: a late error would otherwise go to the outer trap or to
        // stderr.
        XSync(display_, False);
        activeTrap = outer_;
        finished_ = true;
    }
    // Success when nothing failed. Calling again gives the same answer without another round trip.
    return error_;
}

// Both throws come while nothing is held yet, which matters because the destructor does not run
// for a constructor that throws.
Connection::Connection() {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        throw NoDisplayError("velorin: cannot open the X display \"\" (DISPLAY is not set)");
    }
    display_ = XOpenDisplay(name);
    if (!display_) {
        throw NoDisplayError(std::string("velorin: cannot open the X display \"") + name + "\"");
    }
    // Xlib keeps one handler of each kind for the whole process, not one for each display, which
    // is why HandleXError compares displays.
    XSetErrorHandler(HandleXError);
    XSetIOErrorHandler(HandleLostConnection);
    screen_ = DefaultScreen(display_);
    root_ = RootWindow(display_, screen_);
    visual_ = ChooseVisual(display_, screen_);

    struct Named {
        Atom* atom;
        const char* name;
    };
    // Pairs each atom's field with its name. A new atom needs only its field and a row here: the
    // count and both loops follow the table.
    const Named names[] = {
        {&atoms_.wmProtocols, "WM_PROTOCOLS"},
        {&atoms_.wmDeleteWindow, "WM_DELETE_WINDOW"},
        {&atoms_.wmState, "WM_STATE"},
        {&atoms_.utf8String, "UTF8_STRING"},
        {&atoms_.netWmName, "_NET_WM_NAME"},
        {&atoms_.netWmIconName, "_NET_WM_ICON_NAME"},
        {&atoms_.netWmPid, "_NET_WM_PID"},
        {&atoms_.netWmState, "_NET_WM_STATE"},
        {&atoms_.netWmStateFullscreen, "_NET_WM_STATE_FULLSCREEN"},
        {&atoms_.netWmStateHidden, "_NET_WM_STATE_HIDDEN"},
        {&atoms_.netWmStateModal, "_NET_WM_STATE_MODAL"},
        {&atoms_.netWmStateAbove, "_NET_WM_STATE_ABOVE"},
        {&atoms_.netWmWindowType, "_NET_WM_WINDOW_TYPE"},
        {&atoms_.netWmWindowTypeDialog, "_NET_WM_WINDOW_TYPE_DIALOG"},
        {&atoms_.netActiveWindow, "_NET_ACTIVE_WINDOW"},
        {&atoms_.netSupportingWmCheck, "_NET_SUPPORTING_WM_CHECK"},
        {&atoms_.motifWmHints, "_MOTIF_WM_HINTS"},
        {&atoms_.velorinMainWindow, "_VELORIN_MAIN_WINDOW"},
        {&atoms_.velorinActivate, "_VELORIN_ACTIVATE"},
    };
    constexpr int count = sizeof names / sizeof names[0];
    char* atomNames[count];
    Atom values[count];
    for (int i = 0; i < count; ++i) atomNames[i] = const_cast<char*>(names[i].name);
    // One round trip for all the names together. False has the server create the atoms it does not
    // know yet, so a name nobody has used still gets a usable atom.
    XInternAtoms(display_, atomNames, count, False, values);
    for (int i = 0; i < count; ++i) *names[i].atom = values[i];
}

Connection::~Connection() {
    if (!display_) return;
    // Freeing is itself a request, so it goes before the connection closes. An adopted colormap
    // belongs to another window and is left alone.
    if (visual_.ownColormap) XFreeColormap(display_, visual_.colormap);
    XCloseDisplay(display_);
}

// Takes over the visual, depth and colormap of a window that we did not create. If the window is
// gone or cannot be drawn on, the visual chosen before stays in force.
void Connection::adoptVisualOf(Window window) {
    XWindowAttributes attributes{};
    ErrorTrap trap(display_);
    const Status found = XGetWindowAttributes(display_, window, &attributes);
    if (trap.finish() != Success || !found) return; // the caller tells of a missing window
    if (attributes.c_class == InputOnly) return;    // no visual to draw with: refused too
    if (visual_.ownColormap) XFreeColormap(display_, visual_.colormap);
    // The last field is ownColormap: false keeps the destructor, and a later adoption, from
    // freeing a colormap that is not ours.
    visual_ = {attributes.visual, attributes.depth, attributes.colormap, false};
}

// The whole X screen, across all its monitors; X11Platform::screenSize gives the primary monitor
// alone.
Size Connection::screenSize() const {
    return {DisplayWidth(display_, screen_), DisplayHeight(display_, screen_)};
}

// Judges by the display's name: ":0", "unix:0" and a socket path are local, while
// "localhost:10.0", as ssh forwarding sets it, is not. The last colon is the one that counts,
// because an IPv6 host has colons of its own.
bool Connection::isLocal() const {
    const std::string name = DisplayString(display_);
    const std::size_t colon = name.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = name.substr(0, colon);
    return host.empty() || host == "unix" || host.front() == '/';
}

bool Connection::windowManagerRunning() const {
    // By the EWMH convention the root names a window of the manager's, and that window carries the
    // same property naming itself. Both are checked, since the id alone may be stale.
    const auto check = longs(root_, atoms_.netSupportingWmCheck, XA_WINDOW);
    if (check.empty() || check.front() == None) return false;
    // A window manager that died leaves the root property behind: its window is gone then.
    const auto self =
        longs(static_cast<Window>(check.front()), atoms_.netSupportingWmCheck, XA_WINDOW);
    return !self.empty() && self.front() == check.front();
}

// A missing property, another type or format, and a failed request all give an empty list, so
// callers cannot tell them apart. At most 1024 items are read; the rest of a longer property is
// dropped.
std::vector<unsigned long> Connection::longs(Window window, Atom property, Atom type) const {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display_, window, property, 0, 1024, False, type, &actualType, &format,
                           &count, &after, &data) != Success) {
        return values;
    }
    if (data && actualType == type && format == 32) {
        // Format-32 items come as longs, whatever the size of a long.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data) XFree(data);
    return values;
}

// Xlib takes format-32 data as an array of longs, even where a long has 64 bits, so the values
// must not be narrowed to 32-bit integers first. An empty list leaves the property present with no
// items.
void Connection::setLongs(Window window, Atom property, Atom type,
                          const std::vector<unsigned long>& values) const {
    XChangeProperty(display_, window, property, type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(values.data()),
                    static_cast<int>(values.size()));
}

// Nothing means no readable 8-bit property; an empty string means one that is there but empty.
// type may be null and is written only along with a result. The limit counts 32-bit units, so up
// to 256 KiB are read.
std::optional<std::string> Connection::bytes(Window window, Atom property, Atom* type) const {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window, property, 0, 65536, False, AnyPropertyType,
                           &actualType, &format, &count, &after, &data) != Success) {
        return std::nullopt;
    }
    std::optional<std::string> result;
    if (data && actualType != None && format == 8) {
        result.emplace(reinterpret_cast<const char*>(data), count);
        if (type) *type = actualType;
    }
    if (data) XFree(data);
    return result;
}

bool Connection::hasProperty(Window window, Atom property) const {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Asks for zero bytes of content: the reply still names the type, which is None when the
    // property does not exist.
    const bool ok = XGetWindowProperty(display_, window, property, 0, 0, False, AnyPropertyType,
                                       &actualType, &format, &count, &after, &data) == Success;
    if (data) XFree(data);
    return ok && actualType != None;
}

std::string Connection::caption(Window window) const {
    Atom type = None;
    // The EWMH name comes first, as it is UTF-8 by definition; with any other type it is passed
    // over for the older WM_NAME.
    if (auto name = bytes(window, atoms_.netWmName, &type); name && type == atoms_.utf8String) {
        return *name;
    }
    auto name = bytes(window, XA_WM_NAME, &type);
    if (!name) return {};
    if (type == XA_STRING) return Utf8FromLatin1(*name);
    if (type == atoms_.utf8String) return *name;
    // COMPOUND_TEXT and the like: let Xlib convert what it can.
    XTextProperty property{reinterpret_cast<unsigned char*>(name->data()), type, 8, name->size()};
    char** list = nullptr;
    int count = 0;
    // The raw bytes remain the answer if the conversion below fails.
    std::string text = *name;
    // Negative results are failures; a positive one counts the characters that could not be
    // converted, and the rest is still worth having.
    if (Xutf8TextPropertyToTextList(display_, &property, &list, &count) >= Success && list) {
        if (count > 0) text = list[0];
        XFreeStringList(list);
    }
    return text;
}

void Connection::setCaption(Window window, std::string_view caption) const {
    const auto* utf8 = reinterpret_cast<const unsigned char*>(caption.data());
    const int length = static_cast<int>(caption.size());
    // caption() reads this property first. "Café" goes out as five bytes here and as four in the
    // Latin-1 WM_NAME below.
    XChangeProperty(display_, window, atoms_.netWmName, atoms_.utf8String, 8, PropModeReplace, utf8,
                    length);
    XChangeProperty(display_, window, atoms_.netWmIconName, atoms_.utf8String, 8, PropModeReplace,
                    utf8, length);
    // Old-style readers get STRING (Latin-1) where the caption fits it.
    if (const auto latin1 = Latin1FromUtf8(caption)) {
        const auto* data = reinterpret_cast<const unsigned char*>(latin1->data());
        const int size = static_cast<int>(latin1->size());
        XChangeProperty(display_, window, XA_WM_NAME, XA_STRING, 8, PropModeReplace, data, size);
        XChangeProperty(display_, window, XA_WM_ICON_NAME, XA_STRING, 8, PropModeReplace, data,
                        size);
    } else {
        // The type tells readers how to decode the bytes, so the old property is marked as UTF-8
        // here; caption() accepts that too.
        XChangeProperty(display_, window, XA_WM_NAME, atoms_.utf8String, 8, PropModeReplace, utf8,
                        length);
        XChangeProperty(display_, window, XA_WM_ICON_NAME, atoms_.utf8String, 8, PropModeReplace,
                        utf8, length);
    }
}

std::string Connection::resourceClass(Window window) const {
    XClassHint hint{};
    if (!XGetClassHint(display_, window, &hint)) return {};
    std::string result = hint.res_class ? hint.res_class : "";
    // Xlib allocates the two strings separately, and each has to be freed, though only the class
    // is wanted.
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return result;
}

long Connection::wmState(Window window) const {
    // The property's type is the atom of the same name, hence wmState twice. Its first item is the
    // state; a window without the property counts as withdrawn.
    const auto state = longs(window, atoms_.wmState, atoms_.wmState);
    return state.empty() ? WithdrawnStateValue : static_cast<long>(state.front());
}

bool Connection::netWmStateHas(Window window, Atom state) const {
    for (const unsigned long item : longs(window, atoms_.netWmState, XA_ATOM)) {
        if (item == state) return true;
    }
    return false;
}

void Connection::sendToRoot(Window window, Atom type, const std::array<long, 5>& data) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (std::size_t i = 0; i < data.size(); ++i) event.xclient.data.l[i] = data[i];
    // The message goes to the root but names the window it is about. The two masks are those a
    // window manager listens with. Xlib only buffers the event here; it leaves with the next
    // flush.
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

// Unlike sendToRoot, this addresses the window itself. If the window is already gone, the error
// arrives later, at HandleXError or at a trap still in force.
void Connection::sendToOwner(Window window, Atom type, const std::array<long, 5>& data) const {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (std::size_t i = 0; i < data.size(); ++i) event.xclient.data.l[i] = data[i];
    // An empty event mask delivers to the client that created the window.
    XSendEvent(display_, window, False, NoEventMask, &event);
}

// True once an event of this type for this window has come; that event is taken off the queue and
// dropped, while all others stay queued for the main loop. The queue is looked at before the
// clock, so a timeout of 0 still looks once.
bool Connection::waitForEvent(Window window, int type, int timeoutMs) const {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    XEvent event;
    for (;;) {
        // Looks through the queue, then reads what has arrived and flushes our requests.
        if (XCheckTypedWindowEvent(display_, window, type, &event)) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd connection{fd(), POLLIN, 0};
        // Any traffic or a signal may end the wait early, so the result is not used: the loop
        // looks again and waits only for what is left. With 500 ms given and an unrelated event
        // after 120, the next wait is about 380.
        poll(&connection, 1, static_cast<int>(left.count()));
    }
}

} // namespace port::x11

namespace port {

namespace {

// A hack drawing on another's window or the root draws in that window's visual, and so do the
// windows of ours it may show beside it (a message box): the framebuffer serves them all.
const x11::ScreenVisual& VisualFor(x11::Connection& x, const HackWindow& hack) {
    // Runs while Impl's members are being initialised, so that the framebuffer is built with the
    // adopted visual. For this, x must be declared before framebuffer in Impl.
    if (hack.kind == HackWindow::Kind::Root) {
        x.adoptVisualOf(x.root());
    } else if (hack.kind == HackWindow::Kind::Foreign) {
        x.adoptVisualOf(static_cast<Window>(hack.foreign));
    }
    return x.visual();
}

} // namespace

X11Platform::Impl::Impl(X11Platform& owner, const HackWindow& hackWindow)
    : platform(owner),
      framebuffer(x.display(), VisualFor(x, hackWindow),
                  [this] {
                      const char* noShm = std::getenv("VELORIN_NO_SHM");
                      // Only the exact value "1" turns it off; "0" or an empty value does not.
                      const bool turnedOff = noShm && std::string_view(noShm) == "1";
                      return x.isLocal() && !turnedOff;
                  }()),
      hack(hackWindow) {
    // A hack draws into the window it is given, across whatever monitors that spans, and
    // follows that window's size.
    if (hack.kind == HackWindow::Kind::Ordinary) {
        randrEventBase = x11::SelectScreenChanges(display(), x.root());
    }
    monitors = listMonitors();
    checkHackWindow();
    // Comes last, so that a connection lost while the platform is still being set up is reported
    // as an error.
    if (hack.kind != HackWindow::Kind::Ordinary) x11::EndQuietlyOnLostConnection();
}

// The result must hold at least one rectangle, the primary monitor first: screenSize and
// followMonitors take the front unchecked, and coverOtherMonitors starts from the second. A hack
// passes an empty list, leaving only the screen's size to arrange.
std::vector<Rect> X11Platform::Impl::listMonitors() const {
    const std::vector<x11::ListedMonitor> listed = hack.kind == HackWindow::Kind::Ordinary
                                                       ? x11::ListMonitors(display(), x.root())
                                                       : std::vector<x11::ListedMonitor>{};
    return x11::ArrangeMonitors(listed, x.screenSize());
}

X11Platform::Impl::~Impl() {
    releaseCursor();
    // The members are destroyed after this body, so the connection is still open here, and what
    // releaseCursor may have asked reaches the server.
    XSync(display(), False);
}

// Impl receives a platform whose base is ready but whose impl_ is not set yet, so its constructor
// must not call back into methods that use impl_.
X11Platform::X11Platform(std::vector<std::string> arguments, const HackWindow& hack)
    : HostPlatform(std::move(arguments)), impl_(std::make_unique<Impl>(*this, hack)) {}

// Defined here because unique_ptr can destroy an Impl only where its full definition is known.
X11Platform::~X11Platform() = default;

Size X11Platform::screenSize() {
    const Rect& primary = impl_->monitors.front();
    return {primary.width(), primary.height()};
}

} // namespace port
