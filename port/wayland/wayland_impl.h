#pragma once
// The state behind the Wayland backend, shared by the files of port/wayland/, each of which
// implements the members of its own concern. Private to port/wayland/.
#include "port/common/message_queue.h"
#include "port/common/no_display_error.h"
#include "port/host.h"
#include "port/posix/signal_watch.h"
#include "port/wayland/framebuffer.h"
#include "port/wayland/wayland_platform.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-activation-v1-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_cursor_theme;

namespace port {

namespace wayland {

struct Output {
    wl_output* proxy = nullptr;
    std::uint32_t name = 0;
    Point position{}; // in the compositor's logical space
    Size mode{};      // device pixels
    std::int32_t scale = 1;
    std::int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    Size logical() const;
};

// A surface and the role that shows it: a layer surface, or an xdg_toplevel.
struct Shell {
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    zxdg_toplevel_decoration_v1* decoration = nullptr;
    bool configured = false;
    void destroy();
};

struct OwnWindow;

// A black surface on an output the saver's frames are not on: it hides that output's desktop
// and passes its input on to the saver.
struct Cover {
    OwnWindow* saver = nullptr;
    Output* output = nullptr;
    Shell shell;
    std::unique_ptr<Framebuffer> pixels;
    bool committed = false;
};

struct OwnWindow {
    WindowId id = 0;
    WindowProc* proc = nullptr;
    WindowKind kind = WindowKind::Dialog;
    std::string caption;
    Size client;             // the client area, in logical pixels
    bool modal = false;      // the message box
    WindowId mainWindow = 0; // an application window: the main window it stands for
    WindowId parent = 0;     // the message box: the window it belongs to

    // While shown.
    Shell shell;
    bool shown = false;
    bool ownCaption = false;  // our own caption bar and frame: no server-side decorations
    Output* output = nullptr; // the saver's output; a toplevel's, once it enters one
    std::unique_ptr<Framebuffer> pixels;
    wl_callback* frame = nullptr; // the compositor has not shown the last commit yet
    bool presented = false;       // the program has put pixels on it
    bool painted = false;         // it has handled a paint since it was shown
    bool framePresented = false;  // the saver: it has presented a frame after its paint
    bool readyOnFrame = false;    // the ready line follows this commit's frame callback
    bool commitOwed = false;      // configured: the answering commit waits for the paint
    bool paintQueued = false;     // a paint waits for the program to take it
    std::vector<std::unique_ptr<Cover>> covers;

    // Our own caption bar: the close box held down, and whether the pointer is on it.
    bool closeHeld = false;
    bool closeHot = false;

    bool saver() const { return kind == WindowKind::Borderless; }
    Point clientOrigin() const;
    Size surfaceSize() const;
};

// Where the second copy hands its activation token to the running one: a unix socket beside
// the lock, in the user's private folder.
struct HandOverChannel {
    int folder = -1;    // the folder the socket lives in
    std::string name;   // its file name there
    int listening = -1; // the running copy's socket
    struct Peer {
        int fd = -1;
        std::string received;
    };
    std::vector<Peer> peers;
};

} // namespace wayland

// The display half of the Linux platform on a Wayland compositor.
class WaylandPlatform : public HostPlatform {
public:
    explicit WaylandPlatform(std::vector<std::string> arguments);
    ~WaylandPlatform() override;
    WaylandPlatform(const WaylandPlatform&) = delete;
    WaylandPlatform& operator=(const WaylandPlatform&) = delete;

    Size screenSize() override;
    void startPointerWatch() override;
    bool pointerMovedInBothAxes() override;
    int showCursor(bool show) override;

    WindowId createWindow(const WindowRequest& request, WindowProc& proc) override;
    void destroyWindow(WindowId window) override;
    void showWindow(WindowId window, ShowCommand command) override;
    void setWindowBounds(WindowId window, const Rect& bounds) override;
    Size clientSize(WindowId window) override;
    std::string windowText(WindowId window) override;
    void setWindowText(WindowId window, std::string_view text) override;
    void bringToTop(WindowId window) override;
    void setApplicationMainWindow(WindowId application, WindowId main) override;
    void handOverToRunningCopy(std::string_view title) override;
    void present(WindowId window, const Image& image, const Rect& source, Point dest) override;
    void presentRects(WindowId window, const Image& image, std::span<const Rect> rects,
                      Point offset) override;

    bool peekMessage(Message& message) override;
    void dispatchMessage(const Message& message) override;
    void waitMessage() override;
    void postQuit(int exitCode) override;
    void postMessage(const Message& message) override;
    bool setTimer(WindowId window, std::uint32_t id, std::uint32_t intervalMs) override;
    void killTimer(WindowId window, std::uint32_t id) override;

    std::int32_t messageBox(WindowId owner, std::string_view text, std::string_view caption,
                            std::uint32_t flags) override;

    LockHandle createNamedLock(std::string_view name, bool& alreadyExisted) override;
    void closeLock(LockHandle lock) override;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

struct WaylandPlatform::Impl {
    explicit Impl(WaylandPlatform& platform);
    ~Impl();

    WaylandPlatform& platform;

    // display.cpp
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wl_seat* seat = nullptr;
    zwlr_layer_shell_v1* layerShell = nullptr;
    zxdg_decoration_manager_v1* decorations = nullptr;
    xdg_activation_v1* activation = nullptr;
    std::vector<std::unique_ptr<wayland::Output>> outputs;
    bool lost = false;      // the connection has gone
    bool wantWrite = false; // requests wait for room on the socket
    void connect();
    void roundtrip();
    wayland::Output* firstOutput() const;
    wayland::Output* outputOf(wl_output* proxy) const;
    // Reads what the compositor sent, without waiting more than timeoutMs (-1: no limit), and
    // turns it into messages; sends what we have.
    void pump(int timeoutMs);
    void flush();
    void connectionLost();

    // window.cpp
    std::map<WindowId, std::unique_ptr<wayland::OwnWindow>> windows;
    WindowId nextId = 1;
    wayland::OwnWindow* own(WindowId window);
    wayland::OwnWindow* ownerOf(wl_surface* surface, wayland::Cover** cover = nullptr);
    void map(wayland::OwnWindow& window);
    void unmap(wayland::OwnWindow& window);
    void configured(wayland::OwnWindow& window, Size offered);
    void commitFrames();
    void commit(wayland::OwnWindow& window);
    void frameShown(wayland::OwnWindow& window);
    void setScale(wayland::OwnWindow& window, std::int32_t scale);
    // The ready line for tests, once the first picture is on the screen.
    int readyFd = -1;
    void maybeReady();

    // saver.cpp
    bool useLayerShell() const;
    void mapSaver(wayland::OwnWindow& window);
    void coverConfigured(wayland::Cover& cover, Size offered);
    wl_surface* newSurface();

    // decorations.cpp
    void paintCaption(wayland::OwnWindow& window);
    // A pointer button on our own caption bar or frame; true when it was the frame's.
    bool captionButton(wayland::OwnWindow& window, Point local, std::uint32_t button, bool press);
    void captionMotion(wayland::OwnWindow& window, Point local);

    // input.cpp
    wl_pointer* pointer = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_surface* pointerSurface = nullptr;
    std::uint32_t pointerSerial = 0;  // of the last enter: the cursor is set with it
    Point pointerLocal{};             // on pointerSurface
    bool pointerWatched = false;      // the saver watches the pointer
    std::optional<Point> watchOrigin; // where the compositor first reported it since then
    Point pointerGlobal{};
    bool pressInClient = false; // a button went down in a client area: it has the pointer
    std::uint32_t buttonsHeld = 0;
    std::uint32_t inputSerial = 0; // of the last press: moves and activation use it
    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* keyState = nullptr;
    wl_surface* keyboardSurface = nullptr;
    std::int32_t repeatRate = 25; // a second
    std::int32_t repeatDelay = 600;
    std::uint32_t repeatKey = 0; // xkb keycode held and repeating, or 0
    std::uint32_t repeatDue = 0; // tick count
    int cursorCounter = 0;
    wl_cursor_theme* cursorTheme = nullptr;
    wl_surface* cursorSurface = nullptr;
    void seatCapabilities(std::uint32_t capabilities);
    void applyCursor();
    void postKey(std::uint32_t keycode, bool press);
    void repeatKeys();
    std::optional<std::uint32_t> untilRepeat() const;
    std::uint32_t modifiers() const;
    void releaseInput();

    // events.cpp
    common::MessageQueue queue;
    posix::SignalWatch signals;
    WindowId modalWindow = 0; // the message box while it is up: others get no input
    std::deque<Message>* modalMessages = nullptr; // where the box's own messages go meanwhile
    void post(const Message& message);
    void takeSignal();

    // activation.cpp
    wayland::HandOverChannel channel;
    std::string lockName; // the named lock another copy holds, to hand over to
    bool openChannel(std::string_view lockName);
    void closeChannel();
    void serveChannel(short events, int fd);
    void handOver();
    void activate(const std::string& token);
};

} // namespace port
