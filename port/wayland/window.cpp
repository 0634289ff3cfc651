// Our windows: records, the dialogs' xdg_toplevels, presenting into their pictures, and the
// commits, at most one a frame callback, that show the newest picture.
#include "port/present_clip.h"
#include "port/wayland/decorations.h"
#include "port/wayland/wayland_impl.h"

#include <unistd.h>

#include <algorithm>

namespace port {
namespace wayland {

// Role objects go before what they were made from: decoration, then toplevel, then xdg_surface,
// and the wl_surface last, since the protocols treat a parent destroyed too early as an error.
// Null members are skipped, so one routine serves both roles. The final reset makes a second call
// harmless and clears configured, so a later map waits for a configure again.
void Shell::destroy() {
    if (decoration) zxdg_toplevel_decoration_v1_destroy(decoration);
    if (toplevel) xdg_toplevel_destroy(toplevel);
    if (xdgSurface) xdg_surface_destroy(xdgSurface);
    if (layer) zwlr_layer_surface_v1_destroy(layer);
    if (surface) wl_surface_destroy(surface);
    *this = {};
}

// Where the client area starts on the surface: presentRects adds this to every destination, so the
// program's coordinates never include our caption bar.
Point OwnWindow::clientOrigin() const {
    return ownCaption ? CaptionClientOrigin : Point{};
}

// Follows ownCaption, which the compositor may change while the window is shown, so callers ask
// again rather than keep the result.
Size OwnWindow::surfaceSize() const {
    if (!ownCaption) return client;
    return {client.width + CaptionFrame.width, client.height + CaptionFrame.height};
}

} // namespace wayland

namespace {

using wayland::OwnWindow;

// The data here is the backend's state, not a window, because covers share this listener; ownerOf
// finds the window from the surface.
const wl_surface_listener surfaceListener{
    .enter =
        [](void* data, wl_surface* surface, wl_output* proxy) {
            auto& impl = *static_cast<WaylandPlatform::Impl*>(data);
            // A dialog shows crisp on the scale of the output it is on; the saver and its
            // covers were made for theirs.
            OwnWindow* window = impl.ownerOf(surface);
            wayland::Output* output = impl.outputOf(proxy);
            if (!window || window->saver() || !output || window->output == output) return;
            // Stored even when there is no picture yet: setScale then does nothing, and the first
            // configure takes its scale from this output.
            window->output = output;
            impl.setScale(*window, output->scale);
        },
    .leave = [](void*, wl_surface*, wl_output*) {},
};

// For dialogs only: the listener data is the window, and the backend's state comes from the user
// data newSurface put on its wl_surface.
const xdg_surface_listener xdgSurfaceListener{
    .configure =
        [](void* data, xdg_surface* surface, std::uint32_t serial) {
            auto& window = *static_cast<OwnWindow*>(data);
            // The ack must come before the commit that answers this configure, and configured may
            // commit at once.
            xdg_surface_ack_configure(surface, serial);
            auto* impl = static_cast<WaylandPlatform::Impl*>(
                wl_proxy_get_user_data(reinterpret_cast<wl_proxy*>(window.shell.surface)));
            // An empty size means no offer, so the dialog keeps the client size it asked for.
            impl->configured(window, {});
        },
};

// The offered size is ignored, as a dialog's size is fixed by equal minimum and maximum limits.
// Close only posts a message: the window stays up until the program hides or destroys it.
const xdg_toplevel_listener toplevelListener{
    .configure = [](void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {},
    .close =
        [](void* data, xdg_toplevel*) {
            auto& window = *static_cast<OwnWindow*>(data);
            auto* impl = static_cast<WaylandPlatform::Impl*>(
                wl_proxy_get_user_data(reinterpret_cast<wl_proxy*>(window.shell.surface)));
            impl->post({.window = window.id, .message = msg::Close});
        },
    // Of versions we do not bind.
    .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

// Only the flag changes here. The surface size it implies is picked up by configured, which then
// finds the picture's size different and resizes it, sets new limits and asks for a paint.
const zxdg_toplevel_decoration_v1_listener decorationListener{
    .configure =
        [](void* data, zxdg_toplevel_decoration_v1*, std::uint32_t mode) {
            auto& window = *static_cast<OwnWindow*>(data);
            // Takes effect with the configure that follows.
            window.ownCaption = mode != ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
        },
};

const wl_callback_listener frameListener{
    .done =
        [](void* data, wl_callback* callback, std::uint32_t) {
            auto& window = *static_cast<OwnWindow*>(data);
            wl_callback_destroy(callback);
            // Cleared before frameShown runs: a null frame is what tells commit's callers that the
            // next picture may go, and commit stores a new callback here.
            window.frame = nullptr;
            auto* impl = static_cast<WaylandPlatform::Impl*>(
                wl_proxy_get_user_data(reinterpret_cast<wl_proxy*>(window.shell.surface)));
            impl->frameShown(window);
        },
};

} // namespace

// Null for an unknown or destroyed id, which callers must test. The record stays at one address
// until it is erased, so the listeners can hold plain pointers to it.
wayland::OwnWindow* WaylandPlatform::Impl::own(WindowId window) {
    const auto found = windows.find(window);
    return found == windows.end() ? nullptr : found->second.get();
}

// A cover's surface resolves to the saver's window, so input on it reaches the saver. The cover
// result is cleared first: null with a window returned means the window's own surface was hit.
wayland::OwnWindow* WaylandPlatform::Impl::ownerOf(wl_surface* surface, wayland::Cover** cover) {
    if (cover) *cover = nullptr;
    if (!surface) return nullptr;
    for (auto& entry : windows) {
        OwnWindow& window = *entry.second;
        if (window.shell.surface == surface) return &window;
        for (auto& each : window.covers) {
            if (each->shell.surface != surface) continue;
            if (cover) *cover = each.get();
            return &window;
        }
    }
    return nullptr;
}

// Every surface of ours carries the backend's state as its user data: the listeners of the
// roles on it find their way back through it.
wl_surface* WaylandPlatform::Impl::newSurface() {
    wl_surface* surface = wl_compositor_create_surface(compositor);
    wl_surface_add_listener(surface, &surfaceListener, this);
    return surface;
}

// Does nothing for a window already shown, so Show and Restore can be repeated. No picture exists
// when this returns; it is made when the compositor's first configure arrives.
void WaylandPlatform::Impl::map(OwnWindow& window) {
    if (window.shown || window.kind == WindowKind::Application) return;
    window.shown = true;
    // These flags describe one showing: left over from an earlier one, they could let the ready
    // line go out before this showing has a picture.
    window.presented = false;
    window.painted = false;
    window.framePresented = false;
    if (window.saver()) {
        mapSaver(window);
        return;
    }
    wayland::Shell& shell = window.shell;
    shell.surface = newSurface();
    shell.xdgSurface = xdg_wm_base_get_xdg_surface(wmBase, shell.surface);
    xdg_surface_add_listener(shell.xdgSurface, &xdgSurfaceListener, &window);
    shell.toplevel = xdg_surface_get_toplevel(shell.xdgSurface);
    xdg_toplevel_add_listener(shell.toplevel, &toplevelListener, &window);
    xdg_toplevel_set_title(shell.toplevel, window.caption.c_str());
    xdg_toplevel_set_app_id(shell.toplevel, "velorin");
    // Only a parent that is itself on the screen as a toplevel can be named; otherwise the window
    // stands alone.
    if (const OwnWindow* parent = own(window.parent); parent && parent->shell.toplevel) {
        xdg_toplevel_set_parent(shell.toplevel, parent->shell.toplevel);
    }
    // Until the compositor says otherwise, the frame is ours where it draws none.
    window.ownCaption = decorations == nullptr;
    if (decorations) {
        shell.decoration =
            zxdg_decoration_manager_v1_get_toplevel_decoration(decorations, shell.toplevel);
        zxdg_toplevel_decoration_v1_add_listener(shell.decoration, &decorationListener, &window);
        zxdg_toplevel_decoration_v1_set_mode(shell.decoration,
                                             ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    }
    // Equal limits make the size fixed. They are provisional: if the compositor leaves the frame
    // to us, configured sets them again with the caption included.
    const Size size = window.surfaceSize();
    xdg_toplevel_set_min_size(shell.toplevel, size.width, size.height);
    xdg_toplevel_set_max_size(shell.toplevel, size.width, size.height);
    // This first commit must carry no buffer: xdg-shell requires it to ask for the initial
    // configure, and a buffer attached before that is a protocol error.
    wl_surface_commit(shell.surface);
    flush();
}

// Takes the window off the screen but keeps its record, with caption and client size, so that map
// can show it again.
void WaylandPlatform::Impl::unmap(OwnWindow& window) {
    if (!window.shown) return;
    window.shown = false;
    // A callback left alive would call back into a window whose surface, through which it finds
    // the backend, is gone.
    if (window.frame) wl_callback_destroy(window.frame);
    window.frame = nullptr;
    for (auto& cover : window.covers) {
        // Input state holds bare surface pointers, so each is dropped before its surface is
        // destroyed, here for the covers and below for the window itself.
        if (pointerSurface == cover->shell.surface) pointerSurface = nullptr;
        if (keyboardSurface == cover->shell.surface) keyboardSurface = nullptr;
        cover->shell.destroy();
    }
    window.covers.clear();
    if (pointerSurface == window.shell.surface) pointerSurface = nullptr;
    if (keyboardSurface == window.shell.surface) keyboardSurface = nullptr;
    window.shell.destroy();
    window.pixels.reset();
    flush();
}

// The first configure sizes the picture; every configure is answered with a commit, even with
// nothing new, or some compositors wait for one before they show the window.
void WaylandPlatform::Impl::configured(OwnWindow& window, Size offered) {
    // The saver takes the size it is given, as when 1920 by 1080 replaces what it asked for; a
    // zero in either direction leaves the client size alone.
    if (window.saver() && offered.width > 0 && offered.height > 0) window.client = offered;
    const Size size = window.surfaceSize();
    const bool first = !window.shell.configured;
    if (!window.pixels || window.pixels->size() != size || first) {
        // Until the surface enters an output, the first one's scale is the likeliest.
        const wayland::Output* likely = window.output ? window.output : firstOutput();
        // An existing picture keeps its scale, which only setScale changes. A new one takes its
        // output's, or 1 when no output is known.
        const std::int32_t scale =
            window.pixels ? window.pixels->scale() : (likely ? likely->scale : 1);
        // The picture lives from here until unmap; presents outside that span are dropped, and the
        // paint posted below asks the program to draw again.
        if (!window.pixels) window.pixels = std::make_unique<wayland::Framebuffer>(shm);
        if (window.pixels->size() != size) window.pixels->resize(size, scale);
        if (window.shell.toplevel && !window.saver()) {
            xdg_toplevel_set_min_size(window.shell.toplevel, size.width, size.height);
            xdg_toplevel_set_max_size(window.shell.toplevel, size.width, size.height);
        }
        if (window.ownCaption) paintCaption(window);
        post({.window = window.id, .message = msg::Paint});
    }
    if (window.shell.xdgSurface && !window.saver()) {
        xdg_surface_set_window_geometry(window.shell.xdgSurface, 0, 0, size.width, size.height);
    }
    window.shell.configured = true;
    // A picture is still waiting to be shown, so this commit attaches nothing and only applies the
    // ack and geometry; newer pixels follow from frameShown.
    if (window.frame) {
        wl_surface_commit(window.shell.surface);
    } else {
        // The program's paint comes with the next turn of its loop: the first picture shown is
        // its own, not an empty one a frame before it. Once the paint is taken, the commit
        // goes whether or not it presented anything.
        window.commitOwed = true;
    }
    flush();
}

// The picture is in logical pixels, so it outlives a change of scale: 400 by 300 stays 400 by 300
// when the scale goes from 1 to 2. It is moved out before the resize and put back after, which
// spares the program a repaint.
void WaylandPlatform::Impl::setScale(OwnWindow& window, std::int32_t scale) {
    if (!window.pixels || window.pixels->scale() == scale) return;
    // The picture stays; only the buffers are made anew at the new size.
    Image picture = std::move(window.pixels->picture());
    window.pixels->resize({picture.width, picture.height}, scale);
    window.pixels->picture() = std::move(picture);
    // With a frame callback outstanding the commit is left to frameShown, keeping to one picture a
    // frame.
    if (window.shell.configured && !window.frame) commit(window);
}

void WaylandPlatform::Impl::commit(OwnWindow& window) {
    // A buffer may not be attached before the first configure has been acknowledged.
    if (!window.pixels || !window.shell.configured) return;
    window.commitOwed = false;
    // Leaving here sets no frame callback, so commitFrames is free to try again while the picture
    // has pending changes.
    if (!window.pixels->attach(window.shell.surface)) return; // a buffer comes back soon
    // The callback belongs to the state the next commit applies, so it must be requested before
    // wl_surface_commit.
    window.frame = wl_surface_frame(window.shell.surface);
    wl_callback_add_listener(window.frame, &frameListener, &window);
    // The ready line waits for the saver's first frame, not the paint before it.
    if (readyFd >= 0 && (window.saver() ? window.framePresented : window.presented)) {
        window.readyOnFrame = true;
    }
    wl_surface_commit(window.shell.surface);
}

// Sends a window's picture when it has new pixels or owes a configure its answer. An owed answer
// with nothing drawn still goes, but only once the queued paint has been taken.
void WaylandPlatform::Impl::commitFrames() {
    for (auto& entry : windows) {
        OwnWindow& window = *entry.second;
        if (window.commitOwed && window.paintQueued) continue;
        if (window.shown && !window.frame && window.pixels &&
            (window.pixels->pending() || window.commitOwed)) {
            commit(window);
        }
    }
}

void WaylandPlatform::Impl::frameShown(OwnWindow& window) {
    // Must precede the commit below, which would set frame again and make maybeReady see this
    // picture as not yet shown.
    if (window.readyOnFrame) maybeReady();
    // What the program changed meanwhile goes at once: the frame callback is the moment.
    if (window.pixels && window.pixels->pending()) commit(window);
}

// Writes the line at most once: the descriptor is closed and set to -1 afterwards. Until then each
// call checks again, and one uncommitted cover of a shown window holds it back.
void WaylandPlatform::Impl::maybeReady() {
    if (readyFd < 0) return;
    for (const auto& entry : windows) {
        const OwnWindow& window = *entry.second;
        if (!window.shown) continue;
        for (const auto& cover : window.covers) {
            if (!cover->committed) return;
        }
    }
    bool shownOne = false;
    for (const auto& entry : windows) {
        // The flag says a qualifying picture was committed, and the null frame that its callback
        // has arrived; both are needed.
        shownOne = shownOne || (entry.second->readyOnFrame && !entry.second->frame);
    }
    if (!shownOne) return;
    [[maybe_unused]] const ssize_t written = write(readyFd, "ready\n", 6);
    close(readyFd);
    readyFd = -1;
}

// Makes only the record; nothing reaches the compositor until showWindow. The window procedure is
// kept by address, so it must outlive the window.
WindowId WaylandPlatform::createWindow(const WindowRequest& request, WindowProc& proc) {
    auto window = std::make_unique<OwnWindow>();
    // Ids start at 1, leaving 0 to mean no window in fields such as mainWindow and parent.
    window->id = impl_->nextId++;
    window->proc = &proc;
    window->kind = request.kind;
    window->caption = request.caption;
    window->client = request.clientSize;
    // A borderless window without a usable size, say 0 by 0, starts at the screen's size; its
    // configure may still replace that.
    if (request.kind == WindowKind::Borderless &&
        (window->client.width < 1 || window->client.height < 1)) {
        window->client = screenSize();
    }
    const WindowId id = window->id;
    impl_->windows.emplace(id, std::move(window));
    return id;
}

void WaylandPlatform::destroyWindow(WindowId window) {
    OwnWindow* record = impl_->own(window);
    if (!record) return;
    // Unmapping comes first because the listeners hold the record's address: their objects must be
    // gone before the record is erased.
    impl_->unmap(*record);
    impl_->queue.forget(window);
    impl_->windows.erase(window);
}

void WaylandPlatform::showWindow(WindowId window, ShowCommand command) {
    OwnWindow* record = impl_->own(window);
    if (!record) return;
    // An application window has no surface, so the command passes to its main window if one is
    // set. Hide is not passed on.
    if (record->kind == WindowKind::Application) {
        if (record->mainWindow && command != ShowCommand::Hide) {
            showWindow(record->mainWindow, command);
        }
        return;
    }
    switch (command) {
    case ShowCommand::Hide:
        impl_->unmap(*record);
        break;
    case ShowCommand::Show:
    case ShowCommand::Restore:
        impl_->map(*record);
        break;
    case ShowCommand::Minimise:
        // Only a request: the compositor may keep it on the screen.
        if (record->shell.toplevel) xdg_toplevel_set_minimized(record->shell.toplevel);
        impl_->flush();
        break;
    }
}

// The position in bounds is ignored. Width and height are held to at least 1, so an empty
// rectangle gives a 1 by 1 dialog.
void WaylandPlatform::setWindowBounds(WindowId window, const Rect& bounds) {
    OwnWindow* record = impl_->own(window);
    // The compositor places windows and sizes the saver's surface: only a dialog's size is ours.
    if (!record || record->kind != WindowKind::Dialog) return;
    const Size size{std::max(bounds.width(), 1), std::max(bounds.height(), 1)};
    if (size == record->client) return;
    record->client = size;
    // Runs the same path as a configure: new picture, limits and paint. Before the first configure
    // the stored size is enough, as that configure reads it.
    if (record->shell.configured) impl_->configured(*record, {});
}

// In logical pixels and without our caption bar. The saver's value can change when its surface is
// configured.
Size WaylandPlatform::clientSize(WindowId window) {
    const OwnWindow* record = impl_->own(window);
    if (!record || record->kind == WindowKind::Application) return {};
    return record->client;
}

std::string WaylandPlatform::windowText(WindowId window) {
    const OwnWindow* record = impl_->own(window);
    return record ? record->caption : std::string();
}

void WaylandPlatform::setWindowText(WindowId window, std::string_view text) {
    OwnWindow* record = impl_->own(window);
    if (!record) return;
    record->caption = std::string(text);
    // A window not yet shown has no title to change; map passes the stored caption when it makes
    // the toplevel.
    if (record->shell.toplevel)
        xdg_toplevel_set_title(record->shell.toplevel, record->caption.c_str());
    if (record->ownCaption && record->pixels) impl_->paintCaption(*record);
    impl_->flush();
}

void WaylandPlatform::setApplicationMainWindow(WindowId application, WindowId main) {
    if (OwnWindow* record = impl_->own(application)) record->mainWindow = main;
}

void WaylandPlatform::present(WindowId window, const Image& image, const Rect& source, Point dest) {
    const Rect rects[1] = {source};
    // The offset carries image coordinates to client coordinates: with source starting at 10, 20
    // and dest 50, 60 it is 40, 40, so image pixel 10, 20 lands on 50, 60.
    const Point offset{dest.x - source.left, dest.y - source.top};
    presentRects(window, image, rects, offset);
}

// Copies into the picture and marks what changed; nothing is sent from here. Before the first
// configure there is no picture, and the call is dropped.
void WaylandPlatform::presentRects(WindowId window, const Image& image, std::span<const Rect> rects,
                                   Point offset) {
    OwnWindow* record = impl_->own(window);
    if (!record || !record->pixels) return;
    Image& picture = record->pixels->picture();
    const Point origin = record->clientOrigin();
    const PresentParts parts({image.width, image.height}, offset, record->client);
    for (const Rect& rect : rects) {
        const PresentArea area = parts.part(rect);
        if (area.empty()) continue;
        const Point at{area.at.x + origin.x, area.at.y + origin.y};
        // Clipped again to the picture itself, because ownCaption may already have moved the
        // origin while the picture keeps its old size until the configure that follows.
        const Rect target =
            Intersect({at.x, at.y, at.x + area.source.width(), at.y + area.source.height()},
                      picture.bounds());
        for (std::int32_t y = target.top; y < target.bottom; ++y) {
            // Steps back from picture to image coordinates: with source.top 4 and at.y 30, picture
            // row 32 reads image row 6. The last term skips columns the clip removed on the left.
            const std::uint32_t* from =
                image.row(area.source.top + y - at.y) + area.source.left + (target.left - at.x);
            std::copy(from, from + target.width(), picture.row(y) + target.left);
        }
        record->pixels->touch(target);
        record->presented = true;
        // Counts only presents made after a paint was handled, and stays set once true; commit
        // uses it to choose the saver's ready frame.
        record->framePresented = record->framePresented || record->painted;
    }
    // The commit waits for the loop's next look at the queue: a frame may take several
    // presents, and only a whole one may be shown.
}

} // namespace port
