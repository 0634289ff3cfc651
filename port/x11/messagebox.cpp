// The modal message box: its own window above everything of ours, full-screen saver
// included, and its own loop on the connection until the user answers. What arrives for the
// program's other windows meanwhile waits in the queue, except their input, which Windows
// would not deliver to a disabled owner either.
#include "port/common/messagebox_face.h"
#include "port/x11/x11_impl.h"

#include <X11/keysym.h>

namespace port {
namespace {

// Room kept between the box and the screen's edges, and what a window manager's frame may add.
constexpr std::int32_t ScreenMargin = 8;
constexpr std::int32_t ManagedFrameEdge = 16;
constexpr std::int32_t ManagedTitleBar = 32;

// The window a message box should stay in front of: the owner, or for an application window
// (never mapped) the main window it stands for.
Window TransientOwner(X11Platform::Impl& impl, WindowId owner) {
    const OwnWindow* record = impl.own(owner);
    if (!record) return None;
    if (record->kind == WindowKind::Application) return record->mainWindow;
    return static_cast<Window>(owner);
}

class MessageBoxLoop {
public:
    MessageBoxLoop(X11Platform::Impl& impl, const common::MessageBoxFace& face, Window window)
        : impl_(impl), face_(face), window_(window) {}

    // Runs until the user answers or a termination signal arrives.
    void run() {
        paint();
        while (!answered_ && !impl_.signals.raised()) {
            if (XPending(impl_.display()) == 0) {
                impl_.sleep(-1);
                continue;
            }
            XEvent event;
            XNextEvent(impl_.display(), &event);
            if (event.xany.window == window_) {
                handle(event);
            } else {
                impl_.translate(event);
            }
        }
    }

private:
    void paint() {
        const Image image = face_.paint(buttonDown_ && pointerOnButton_);
        impl_.framebuffer.present(window_, face_.clientSize(), image, image.bounds(), {});
    }

    void handle(XEvent& event) {
        switch (event.type) {
        case Expose:
            if (event.xexpose.count == 0) paint();
            break;
        case VisibilityNotify:
            // Another window of ours came up in front (the saver raising itself): stay on top.
            if (event.xvisibility.state != VisibilityUnobscured) {
                XRaiseWindow(impl_.display(), window_);
            }
            break;
        case KeyPress: {
            const KeySym keysym = XLookupKeysym(&event.xkey, 0);
            if (keysym == XK_Return || keysym == XK_KP_Enter || keysym == XK_Escape) {
                answered_ = true;
            } else if (keysym == XK_F4 && (event.xkey.state & Mod1Mask)) {
                answered_ = true; // Alt+F4 closes it as the close box does
            } else if (keysym == XK_space) {
                spaceDown_ = true; // the button clicks when the space bar comes up
            }
            break;
        }
        case KeyRelease:
            if (spaceDown_ && XLookupKeysym(&event.xkey, 0) == XK_space) answered_ = true;
            break;
        case ButtonPress:
            if (event.xbutton.button == Button1) {
                buttonDown_ = true;
                pointerOnButton_ = face_.button().contains({event.xbutton.x, event.xbutton.y});
                paint();
            }
            break;
        case MotionNotify:
            if (buttonDown_) track(event.xmotion.x, event.xmotion.y);
            break;
        case ButtonRelease:
            if (event.xbutton.button == Button1 && buttonDown_) {
                track(event.xbutton.x, event.xbutton.y);
                answered_ = pointerOnButton_;
                buttonDown_ = false;
                paint();
            }
            break;
        case ClientMessage:
            if (event.xclient.message_type == impl_.x.atoms().wmProtocols &&
                static_cast<Atom>(event.xclient.data.l[0]) == impl_.x.atoms().wmDeleteWindow) {
                answered_ = true;
            }
            break;
        default:
            break;
        }
    }

    // The button shows pressed only while the held pointer is over it.
    void track(int x, int y) {
        const bool on = face_.button().contains({x, y});
        if (on == pointerOnButton_) return;
        pointerOnButton_ = on;
        paint();
    }

    X11Platform::Impl& impl_;
    const common::MessageBoxFace& face_;
    Window window_;
    bool answered_ = false;
    bool buttonDown_ = false;
    bool pointerOnButton_ = false;
    bool spaceDown_ = false;
};

} // namespace

std::int32_t X11Platform::messageBox(WindowId owner, std::string_view text,
                                     std::string_view caption, std::uint32_t flags) {
    Impl& impl = *impl_;
    // Without a window manager nobody frames the box or shows its caption: it does so itself.
    const bool managed = impl.x.windowManagerRunning();
    const Size screen = screenSize(); // the primary monitor's, where it is centred
    // A window manager's frame goes round the box: leave room for its edges and title bar.
    const Size room = managed
                          ? Size{screen.width - 2 * ManagedFrameEdge,
                                 screen.height - 2 * ManagedFrameEdge - ManagedTitleBar}
                          : Size{screen.width - 2 * ScreenMargin, screen.height - 2 * ScreenMargin};
    const common::MessageBoxFace face(*this, text, (flags & mb::IconStop) != 0, !managed, caption,
                                      room);
    const Size size = face.clientSize();
    const WindowRequest request{
        WindowKind::Dialog,
        std::string(caption),
        {(screen.width - size.width) / 2, (screen.height - size.height) / 2},
        size};
    const Window window =
        impl.createNative(request, {.transientFor = TransientOwner(impl, owner), .modal = true});
    XSelectInput(impl.display(), window,
                 ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                     ButtonReleaseMask | PointerMotionMask | StructureNotifyMask |
                     VisibilityChangeMask);

    Window previousFocus = None;
    int revert = RevertToParent;
    XGetInputFocus(impl.display(), &previousFocus, &revert);

    const Window outerModal = impl.modalWindow;
    impl.modalWindow = window;
    impl.mapAndActivate(window);
    MessageBoxLoop(impl, face, window).run();
    impl.modalWindow = outerModal;

    destroyWindow(window);
    // Without a window manager nobody else hands the focus back.
    if (!managed && previousFocus != None) {
        XSetInputFocus(impl.display(), previousFocus, revert, CurrentTime);
    }
    XFlush(impl.display());
    return mb::IdOk;
}

} // namespace port
