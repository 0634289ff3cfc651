// The saver's surfaces: its frames on one output, as an overlay layer surface with the keyboard
// where the compositor has the layer shell (so panels and full-screen windows are covered
// too), else as a full-screen xdg_toplevel; a black surface on every other output.
#include "port/wayland/wayland_impl.h"

#include <cstdlib>
#include <string_view>

namespace port {
namespace {

using wayland::Cover;
using wayland::OwnWindow;
using wayland::Shell;

// The listeners' own data is the window or the cover, so the Impl is found through the surface,
// which must carry it as user data.
WaylandPlatform::Impl* ImplOf(wl_surface* surface) {
    return static_cast<WaylandPlatform::Impl*>(
        wl_proxy_get_user_data(reinterpret_cast<wl_proxy*>(surface)));
}

// The compositor closed a surface of the saver (an output went, or it wants it gone): the
// saver ends, as it would on a key.
void SaverClosed(WaylandPlatform::Impl& impl, OwnWindow& saver) {
    // Destroys nothing itself. A cover that is closed comes here with its saver, so losing any one
    // of the surfaces ends the whole saver.
    impl.post({.window = saver.id, .message = msg::Close});
}

const zwlr_layer_surface_v1_listener saverLayerListener{
    .configure =
        [](void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
           std::uint32_t height) {
            auto& window = *static_cast<OwnWindow*>(data);
            // The acknowledgement has to precede the commit that answers this configure. The size
            // goes on as offered and may be 0, which leaves the choice to the client.
            zwlr_layer_surface_v1_ack_configure(layer, serial);
            ImplOf(window.shell.surface)
                ->configured(window,
                             {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)});
        },
    .closed =
        [](void* data, zwlr_layer_surface_v1*) {
            auto& window = *static_cast<OwnWindow*>(data);
            SaverClosed(*ImplOf(window.shell.surface), window);
        },
};

const zwlr_layer_surface_v1_listener coverLayerListener{
    .configure =
        [](void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t width,
           std::uint32_t height) {
            auto& cover = *static_cast<Cover*>(data);
            zwlr_layer_surface_v1_ack_configure(layer, serial);
            ImplOf(cover.shell.surface)
                ->coverConfigured(
                    cover, {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)});
        },
    .closed =
        [](void* data, zwlr_layer_surface_v1*) {
            auto& cover = *static_cast<Cover*>(data);
            // The cover is owned by its saver's window, in its list of covers, which is what lets
            // it hold a plain pointer back.
            SaverClosed(*ImplOf(cover.shell.surface), *cover.saver);
        },
};

// The xdg path: the size comes with the toplevel's configure, the answer with the surface's.
const xdg_toplevel_listener saverToplevelListener{
    .configure =
        [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
            // A size of 0 means the client may choose, so the size mapSaver() took from the output
            // stays. Nothing is drawn or acknowledged yet: the surface's configure closes the
            // sequence and does both.
            static_cast<OwnWindow*>(data)->client = width > 0 && height > 0
                                                        ? Size{width, height}
                                                        : static_cast<OwnWindow*>(data)->client;
        },
    .close =
        [](void* data, xdg_toplevel*) {
            auto& window = *static_cast<OwnWindow*>(data);
            SaverClosed(*ImplOf(window.shell.surface), window);
        },
    // Of versions we do not bind.
    .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

const xdg_surface_listener saverSurfaceListener{
    .configure =
        [](void* data, xdg_surface* surface, std::uint32_t serial) {
            auto& window = *static_cast<OwnWindow*>(data);
            xdg_surface_ack_configure(surface, serial);
            ImplOf(window.shell.surface)->configured(window, window.client);
        },
};

// The offered size is not used for a cover; the surface's configure below takes the output's
// logical size instead.
const xdg_toplevel_listener coverToplevelListener{
    .configure = [](void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {},
    .close =
        [](void* data, xdg_toplevel*) {
            auto& cover = *static_cast<Cover*>(data);
            SaverClosed(*ImplOf(cover.shell.surface), *cover.saver);
        },
    // Of versions we do not bind.
    .configure_bounds = [](void*, xdg_toplevel*, std::int32_t, std::int32_t) {},
    .wm_capabilities = [](void*, xdg_toplevel*, wl_array*) {},
};

const xdg_surface_listener coverSurfaceListener{
    .configure =
        [](void* data, xdg_surface* surface, std::uint32_t serial) {
            auto& cover = *static_cast<Cover*>(data);
            xdg_surface_ack_configure(surface, serial);
            const Size size = cover.output ? cover.output->logical() : Size{1, 1};
            ImplOf(cover.shell.surface)->coverConfigured(cover, size);
        },
};

// Gives shell its role on output: the layer shell's overlay, or a full-screen toplevel.
void MakeRole(WaylandPlatform::Impl& impl, Shell& shell, wayland::Output* output, void* data,
              bool saver) {
    // With a null output both protocols leave the choice of output to the compositor.
    wl_output* proxy = output ? output->proxy : nullptr;
    if (impl.useLayerShell()) {
        shell.layer = zwlr_layer_shell_v1_get_layer_surface(
            impl.layerShell, shell.surface, proxy, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "velorin");
        // The listener is in place before the commit at the end, which is what brings the first
        // configure.
        zwlr_layer_surface_v1_add_listener(shell.layer,
                                           saver ? &saverLayerListener : &coverLayerListener, data);
        // Anchoring to all four edges goes with the size of 0 by 0 set below: the compositor then
        // stretches the surface across the output. A size of 0 without both opposite edges
        // anchored is a protocol error.
        zwlr_layer_surface_v1_set_anchor(shell.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                          ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                          ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                          ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        // Over panels too: no other surface's exclusive zone moves it.
        zwlr_layer_surface_v1_set_exclusive_zone(shell.layer, -1);
        // Covers ask for the keyboard as well as the saver. Whichever of them the compositor
        // picks, the key is posted to the saver, because ownerOf() names it for a cover's surface
        // too.
        zwlr_layer_surface_v1_set_keyboard_interactivity(
            shell.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
        zwlr_layer_surface_v1_set_size(shell.layer, 0, 0);
    } else {
        shell.xdgSurface = xdg_wm_base_get_xdg_surface(impl.wmBase, shell.surface);
        xdg_surface_add_listener(shell.xdgSurface,
                                 saver ? &saverSurfaceListener : &coverSurfaceListener, data);
        shell.toplevel = xdg_surface_get_toplevel(shell.xdgSurface);
        xdg_toplevel_add_listener(shell.toplevel,
                                  saver ? &saverToplevelListener : &coverToplevelListener, data);
        xdg_toplevel_set_title(shell.toplevel, "velorin");
        xdg_toplevel_set_app_id(shell.toplevel, "velorin");
        xdg_toplevel_set_fullscreen(shell.toplevel, proxy);
    }
    // This commit carries no buffer on purpose: it asks for the first configure, and attaching
    // pixels before that one is acknowledged is a protocol error on either path.
    wl_surface_commit(shell.surface);
}

} // namespace

bool WaylandPlatform::Impl::useLayerShell() const {
    // For tests of the other path on a compositor that has both.
    const char* off = std::getenv("VELORIN_WAYLAND_NO_LAYER_SHELL");
    // Only the exact value 1 turns the layer shell off; unset, empty or 0 leaves it in use where
    // the compositor has it.
    return layerShell && !(off && std::string_view(off) == "1");
}

void WaylandPlatform::Impl::mapSaver(OwnWindow& window) {
    window.output = firstOutput();
    // Must come before MakeRole(): this is the size the full-screen path falls back on when the
    // compositor offers none.
    if (window.output) window.client = window.output->logical();
    window.shell.surface = newSurface();
    if (window.output) {
        window.pixels = std::make_unique<wayland::Framebuffer>(shm);
        window.pixels->resize(window.client, window.output->scale);
    }
    MakeRole(*this, window.shell, window.output, &window, true);
    for (const auto& output : outputs) {
        if (output.get() == window.output) continue;
        // Each cover is allocated by itself because its address is given to the listeners. Moving
        // the pointer into the list, or the list growing, leaves the cover where it is.
        auto cover = std::make_unique<Cover>();
        cover->saver = &window;
        cover->output = output.get();
        cover->shell.surface = newSurface();
        MakeRole(*this, cover->shell, cover->output, cover.get(), false);
        window.covers.push_back(std::move(cover));
    }
    applyCursor();
    flush();
}

void WaylandPlatform::Impl::coverConfigured(Cover& cover, Size offered) {
    // Takes the offered size if both sides are positive, else the output's, else a single pixel: 0
    // by 0 on a 1920 by 1080 output gives 1920 by 1080.
    const Size size = offered.width > 0 && offered.height > 0
                          ? offered
                          : (cover.output ? cover.output->logical() : Size{1, 1});
    const std::int32_t scale = cover.output ? cover.output->scale : 1;
    if (!cover.pixels) cover.pixels = std::make_unique<wayland::Framebuffer>(shm);
    // A configure that changes neither size nor scale keeps the buffers, since resize() would
    // throw them away and start a new picture.
    if (cover.pixels->size() != size || cover.pixels->scale() != scale) {
        cover.pixels->resize(size, scale); // black
    }
    cover.shell.configured = true;
    if (cover.pixels->pending()) cover.pixels->attach(cover.shell.surface);
    // Committed even when there are no new pixels to attach, because the acknowledged configure
    // takes effect only with a commit.
    wl_surface_commit(cover.shell.surface);
    // Set before maybeReady() is asked, so that this cover already counts as committed there.
    cover.committed = true;
    maybeReady();
}

} // namespace port
