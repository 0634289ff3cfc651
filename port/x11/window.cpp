// Making our windows, with the properties by which window managers treat them as the kind
// they are and by which other copies of the program recognise them; their bounds and captions.
#include "port/x11/x11_impl.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace port {
namespace {

// The Motif hints that the window managers still read for decorations and functions.
constexpr unsigned long MwmHintsFunctions = 1;
constexpr unsigned long MwmHintsDecorations = 2;
// Function bits first, decoration bits after them. Each set also has a bit 1, left out here
// because it turns the list round: everything except the bits named.
constexpr unsigned long MwmFunctionMove = 4;
constexpr unsigned long MwmFunctionClose = 32;
constexpr unsigned long MwmDecorationBorder = 2;
constexpr unsigned long MwmDecorationTitle = 8;
constexpr unsigned long MwmDecorationMenu = 16;

// Shared by the windows the user sees and by the blackouts, whose input becomes the saver
// window's. The server delivers no event type that is missing from a window's mask.
constexpr long InputMask =
    KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

// X refuses a window with a zero side, and a negative length would turn into a huge unsigned one.
// So 0 and -5 both give 1, while 640 stays 640.
unsigned Dimension(std::int32_t length) {
    return length < 1 ? 1u : static_cast<unsigned>(length);
}

// Takes the position in root coordinates. Each call replaces the whole property, so
// setWindowBounds comes through here again to move a dialog's limits along with its size.
void SetSizeHints(Display* display, Window window, WindowKind kind, Point position, Size size) {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    // Many window managers place a window themselves when only the program chose its position; the
    // user's flag beside it makes them keep ours.
    hints->flags = USPosition | PPosition | PWinGravity;
    hints->x = position.x;
    hints->y = position.y;
    hints->win_gravity = NorthWestGravity; // position is the frame's top-left
    if (kind == WindowKind::Dialog) {
        // Equal limits leave nothing to resize: a 400 x 300 dialog gets 400 x 300 as both its
        // smallest and its largest size.
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = static_cast<int>(Dimension(size.width));
        hints->min_height = hints->max_height = static_cast<int>(Dimension(size.height));
    }
    XSetWMNormalHints(display, window, hints);
    XFree(hints);
}

// Has to run before the window is mapped, since window managers read these properties then. The
// class name is also what findProgramWindow compares, so the two must change together.
void SetIdentity(const x11::Connection& x, Window window) {
    Display* display = x.display();
    char name[] = "velorin";
    char className[] = "Velorin";
    XClassHint classHint{name, className};
    XSetClassHint(display, window, &classHint);

    // Announcing this protocol makes a close arrive as a message we can answer; without it a
    // window manager may cut the whole X connection instead.
    Atom protocols[] = {x.atoms().wmDeleteWindow};
    XSetWMProtocols(display, window, protocols, 1);

    // EWMH pairs the process id with the machine it runs on.
    char host[HOST_NAME_MAX + 1] = {};
    // A host name that is cut short may come without its terminator. The array starts zeroed and
    // its last byte is held back, so strlen always finds an end.
    if (gethostname(host, sizeof host - 1) == 0) {
        XChangeProperty(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<unsigned char*>(host),
                        static_cast<int>(std::strlen(host)));
    }
    x.setLongs(window, x.atoms().netWmPid, XA_CARDINAL, {static_cast<unsigned long>(getpid())});

    XWMHints* hints = XAllocWMHints();
    if (hints) {
        // The input hint asks the window manager to give the window the keyboard focus; the state
        // hint has it appear as a window, not an icon.
        hints->flags = InputHint | StateHint;
        hints->input = True;
        hints->initial_state = NormalState;
        XSetWMHints(display, window, hints);
        XFree(hints);
    }
}

// The Motif property is five words: flags, functions, decorations, input mode and status. The
// flags say which of the others count. An application window takes neither branch and gets no such
// property.
void SetDecorations(const x11::Connection& x, Window window, WindowKind kind) {
    if (kind == WindowKind::Dialog) {
        // Move and close only: no minimise, maximise or resize.
        x.setLongs(window, x.atoms().motifWmHints, x.atoms().motifWmHints,
                   {MwmHintsFunctions | MwmHintsDecorations, MwmFunctionMove | MwmFunctionClose,
                    MwmDecorationBorder | MwmDecorationTitle | MwmDecorationMenu, 0, 0});
        x.setLongs(window, x.atoms().netWmWindowType, XA_ATOM, {x.atoms().netWmWindowTypeDialog});
    } else if (kind == WindowKind::Borderless) {
        // The decorations flag with an empty decorations word asks for no frame at all. The
        // functions word is zero too, but without its flag it is not read.
        x.setLongs(window, x.atoms().motifWmHints, x.atoms().motifWmHints,
                   {MwmHintsDecorations, 0, 0, 0, 0});
    }
}

} // namespace

// Null means the window has no record here, which callers take as another program's. The pointer
// survives the adding of other windows, as unordered_map leaves its elements in place, but not the
// erasing of its own.
OwnWindow* X11Platform::Impl::own(WindowId window) {
    const auto found = windows.find(static_cast<Window>(window));
    return found == windows.end() ? nullptr : &found->second;
}

// Gives back an unmapped window, already recorded but with no proc yet: createWindow fills that
// in. Every property is written before the return, so the first map finds them in place.
Window X11Platform::Impl::createNative(const WindowRequest& request, const WindowOptions& options) {
    const bool managed = x.windowManagerRunning();
    Point position = request.position;
    Size size = request.clientSize;
    if (request.kind == WindowKind::Application) {
        // Never shown, so it gets the smallest size X allows. Its record and clientSize both give
        // an empty size instead.
        size = {1, 1};
    } else if (request.kind == WindowKind::Borderless && (size.width < 1 || size.height < 1)) {
        // No usable size means the whole primary monitor. The position is zero because the origin
        // is added below: with the primary at 1920,0 the window lands at 1920,0, not 3840,0.
        position = {0, 0};
        size = {monitors.front().width(), monitors.front().height()};
    }
    if (request.kind != WindowKind::Application) {
        // From the program's screen coordinates to the root's: with the primary monitor at 1920,0,
        // a request for 100,50 becomes 2020,50.
        position = {position.x + origin().x, position.y + origin().y};
    }

    // Our visual need not be the root's: such a window needs its colormap and border given.
    const x11::ScreenVisual& visual = x.visual();
    XSetWindowAttributes attributes{};
    attributes.background_pixel = framebuffer.pixelOf(0x000000);
    attributes.border_pixel = attributes.background_pixel;
    attributes.colormap = visual.colormap;
    // Brings the MapNotify that mapAndActivate waits for before it gives the window the focus.
    attributes.event_mask = StructureNotifyMask;
    if (request.kind != WindowKind::Application) attributes.event_mask |= ExposureMask | InputMask;
    // Without a window manager nothing would keep these above the rest or cover the screen.
    attributes.override_redirect =
        !managed && (request.kind == WindowKind::Borderless || options.modal) ? True : False;
    if (cursorHidden()) attributes.cursor = hiddenCursor();
    // The server reads only the attributes named in this mask. Without the cursor bit the window
    // shows its parent's cursor.
    const unsigned long mask = CWBackPixel | CWBorderPixel | CWColormap | CWEventMask |
                               CWOverrideRedirect | (cursorHidden() ? CWCursor : 0);
    const Window window = XCreateWindow(
        display(), x.root(), position.x, position.y, Dimension(size.width), Dimension(size.height),
        0, visual.depth, InputOutput, visual.visual, mask, &attributes);

    SetIdentity(x, window);
    x.setCaption(window, request.caption);
    SetSizeHints(display(), window, request.kind, position, size);
    SetDecorations(x, window, request.kind);
    if (options.transientFor != None) XSetTransientForHint(display(), window, options.transientFor);

    OwnWindow& record = windows[window];
    record.kind = request.kind;
    record.size = request.kind == WindowKind::Application ? Size{} : size;
    record.rootPosition = position;
    record.fullScreen = request.kind == WindowKind::Borderless;
    record.modal = options.modal;
    // Reads the full-screen and modal flags, so it must follow their assignment above.
    writeWindowState(window, record);
    return window;
}

// The monitor is already in root coordinates, so no origin is added. The window gets no entry in
// windows, so own gives null for it and it has no proc.
Window X11Platform::Impl::createBlackout(const Rect& monitor) {
    const x11::ScreenVisual& visual = x.visual();
    XSetWindowAttributes attributes{};
    attributes.background_pixel = framebuffer.pixelOf(0x000000);
    attributes.border_pixel = attributes.background_pixel;
    attributes.colormap = visual.colormap;
    attributes.event_mask = InputMask;
    attributes.override_redirect = x.windowManagerRunning() ? False : True;
    // The cursor bit is always in the mask here, and None then means the parent's cursor.
    attributes.cursor = cursorHidden() ? hiddenCursor() : None;
    const Window window = XCreateWindow(
        display(), x.root(), monitor.left, monitor.top, Dimension(monitor.width()),
        Dimension(monitor.height()), 0, visual.depth, InputOutput, visual.visual,
        CWBackPixel | CWBorderPixel | CWColormap | CWEventMask | CWOverrideRedirect | CWCursor,
        &attributes);
    SetIdentity(x, window);
    SetSizeHints(display(), window, WindowKind::Borderless, {monitor.left, monitor.top},
                 {monitor.width(), monitor.height()});
    SetDecorations(x, window, WindowKind::Borderless);
    // A window manager covers the monitor the window is on, above the rest.
    x.setLongs(window, x.atoms().netWmState, XA_ATOM,
               {x.atoms().netWmStateFullscreen, x.atoms().netWmStateAbove});
    return window;
}

// The states a window manager should give the window when it maps it. It drops them when the
// window is withdrawn, so they are written again before every map.
void X11Platform::Impl::writeWindowState(Window window, const OwnWindow& record) {
    std::vector<unsigned long> states;
    if (record.fullScreen) states.push_back(x.atoms().netWmStateFullscreen);
    if (record.modal) {
        states.push_back(x.atoms().netWmStateModal);
        states.push_back(x.atoms().netWmStateAbove);
    }
    if (states.empty()) {
        // Deleted, not just skipped, so that no state from an earlier write stays behind.
        XDeleteProperty(display(), window, x.atoms().netWmState);
    } else {
        x.setLongs(window, x.atoms().netWmState, XA_ATOM, states);
    }
}

WindowId X11Platform::createWindow(const WindowRequest& request, WindowProc& proc) {
    const bool hackWindow = impl_->becomesHackWindow(request);
    const Window window =
        hackWindow ? impl_->makeHackWindow(request) : impl_->createNative(request, {});
    if (!hackWindow && impl_->hack.kind != HackWindow::Kind::Ordinary)
        impl_->markHackIdentity(window);
    // Only the address is kept, so the proc must outlive the window's record.
    impl_->windows[window].proc = &proc;
    XFlush(impl_->display());
    return window;
}

void X11Platform::destroyWindow(WindowId window) {
    const OwnWindow* record = impl_->own(window);
    if (!record) return; // never another program's
    // Read now, because the record is gone after the erase below.
    const bool foreign = record->foreign();
    if (impl_->blackoutOwner == static_cast<Window>(window)) impl_->hideBlackouts();
    impl_->windows.erase(static_cast<Window>(window));
    impl_->queue.forget(window);
    if (foreign) {
        // Given back as it was: we only stop listening.
        XSelectInput(impl_->display(), static_cast<Window>(window), NoEventMask);
        XFlush(impl_->display());
        return;
    }
    XDestroyWindow(impl_->display(), static_cast<Window>(window));
    XFlush(impl_->display());
}

void X11Platform::setWindowBounds(WindowId window, const Rect& requested) {
    const auto target = static_cast<Window>(window);
    const Point origin = impl_->origin();
    // Both edges of each axis move by the same amount, so the width and height stay as requested.
    const Rect bounds{requested.left + origin.x, requested.top + origin.y,
                      requested.right + origin.x, requested.bottom + origin.y};
    const Size size{std::max(bounds.width(), 1), std::max(bounds.height(), 1)};
    OwnWindow* record = impl_->own(window);
    if (record && record->kind == WindowKind::Application) return;
    // A hack follows its window's size; the window is never sized or moved for it.
    if (record && record->hack != HackWindow::Kind::Ordinary) return;
    if (record) {
        // A dialog's fixed size is in its hints: the window manager holds it to them.
        SetSizeHints(impl_->display(), target, record->kind, {bounds.left, bounds.top}, size);
        record->size = size;
        record->rootPosition = {bounds.left, bounds.top};
    }
    XMoveResizeWindow(impl_->display(), target, bounds.left, bounds.top,
                      static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
    // A window manager may take a move as leaving the full-screen state: ask for it again.
    if (record && record->fullScreen && impl_->x.windowManagerRunning()) {
        constexpr long Add = 1;
        // The words are the action, the state to add, a second state (none), who is asking, and an
        // unused one.
        impl_->x.sendToRoot(target, impl_->x.atoms().netWmState,
                            {Add, static_cast<long>(impl_->x.atoms().netWmStateFullscreen), 0,
                             x11::PagerSource, 0});
    }
    XFlush(impl_->display());
}

Size X11Platform::clientSize(WindowId window) {
    if (const OwnWindow* record = impl_->own(window);
        record && record->kind == WindowKind::Application) {
        return {};
    }
    Window root = None;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    // Asks the server, so it works for another program's window too and sees sizes that a window
    // manager or user has set. A failed query gives an empty size.
    if (!XGetGeometry(impl_->display(), static_cast<Window>(window), &root, &x, &y, &width, &height,
                      &border, &depth)) {
        return {};
    }
    return {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

std::string X11Platform::windowText(WindowId window) {
    return impl_->x.caption(static_cast<Window>(window));
}

void X11Platform::setWindowText(WindowId window, std::string_view text) {
    // A foreign hack window keeps its caption, but a window with no record passes this test and is
    // renamed.
    if (const OwnWindow* record = impl_->own(window); record && record->foreign()) return;
    impl_->x.setCaption(static_cast<Window>(window), text);
    XFlush(impl_->display());
}

// Kept twice: the record serves this process's showWindow, isIconic and bringToTop, the property
// lets other copies find the main window. A main of 0 reads as None in both.
void X11Platform::setApplicationMainWindow(WindowId application, WindowId main) {
    OwnWindow* record = impl_->own(application);
    if (!record) return;
    record->mainWindow = static_cast<Window>(main);
    impl_->x.setLongs(static_cast<Window>(application), impl_->x.atoms().velorinMainWindow,
                      XA_WINDOW, {static_cast<unsigned long>(main)});
    XFlush(impl_->display());
}

} // namespace port
