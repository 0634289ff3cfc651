// The connection to the compositor: the globals we use, the outputs, and reading and sending
// without ever waiting on the compositor longer than the loop asks.
#include "port/wayland/wayland_impl.h"

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace port {
namespace wayland {

// Connects to the compositor, binds the globals it announces and moves events and requests over
// the connection. connect comes first: its first roundtrip fills Impl through OnGlobal, and its
// second lets the listeners added there receive their first events. The callbacks run inside
// libwayland's dispatch and write straight into Impl or an Output. After that pump does one turn
// of reading, dispatching and sending. A failed read, dispatch or flush ends in connectionLost,
// whose lost flag turns later roundtrip, flush and pump calls into no-ops.
Size Output::logical() const {
    const bool turned =
        transform == WL_OUTPUT_TRANSFORM_90 || transform == WL_OUTPUT_TRANSFORM_270 ||
        transform == WL_OUTPUT_TRANSFORM_FLIPPED_90 || transform == WL_OUTPUT_TRANSFORM_FLIPPED_270;
    // A 2560 x 1440 mode turned by 90 degrees with scale 2 becomes 1440 x 2560, then 720 x 1280. A
    // scale below 1 counts as 1, which keeps the division valid.
    const Size device = turned ? Size{mode.height, mode.width} : mode;
    const std::int32_t by = scale > 0 ? scale : 1;
    return {device.width / by, device.height / by};
}

} // namespace wayland

namespace {

using wayland::Output;

// Each value is stored as it arrives, without waiting for done, so between two events an Output
// can mix old and new values.
const wl_output_listener outputListener{
    .geometry =
        [](void* data, wl_output*, std::int32_t x, std::int32_t y, std::int32_t, std::int32_t,
           std::int32_t, const char*, const char*, std::int32_t transform) {
            auto* output = static_cast<Output*>(data);
            output->position = {x, y};
            output->transform = transform;
        },
    .mode =
        [](void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height,
           std::int32_t) {
            // A compositor may list modes that are not in use; those are passed over.
            if (flags & WL_OUTPUT_MODE_CURRENT) static_cast<Output*>(data)->mode = {width, height};
        },
    .done = [](void*, wl_output*) {},
    .scale =
        [](void* data, wl_output*, std::int32_t factor) {
            static_cast<Output*>(data)->scale = factor > 0 ? factor : 1;
        },
#ifdef WL_OUTPUT_NAME_SINCE_VERSION
    .name = [](void*, wl_output*, const char*) {},
    .description = [](void*, wl_output*, const char*) {},
#endif
};

// A ping left unanswered lets the compositor treat the program as hung.
const xdg_wm_base_listener wmBaseListener{
    .ping = [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

const wl_seat_listener seatListener{
    .capabilities =
        [](void* data, wl_seat*, std::uint32_t capabilities) {
            static_cast<WaylandPlatform::Impl*>(data)->seatCapabilities(capabilities);
        },
    .name = [](void*, wl_seat*, const char*) {},
};

// Binds the lower of the two versions, since asking for more than is offered is a protocol error:
// offered 6 and wanted 4 gives 4, offered 1 gives 1.
template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface,
        std::uint32_t offered, std::uint32_t wanted) {
    return static_cast<T*>(
        wl_registry_bind(registry, name, &interface, offered < wanted ? offered : wanted));
}

// Also runs for globals that appear after connect, such as a monitor plugged in later. Interfaces
// not named here are ignored.
void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    auto& impl = *static_cast<WaylandPlatform::Impl*>(data);
    const std::string_view kind = interface;
    if (kind == wl_compositor_interface.name) {
        impl.compositor = Bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4);
    } else if (kind == wl_shm_interface.name) {
        impl.shm = Bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
    } else if (kind == xdg_wm_base_interface.name) {
        impl.wmBase = Bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(impl.wmBase, &wmBaseListener, &impl);
    } else if (kind == wl_seat_interface.name && !impl.seat) {
        // The first seat announced is kept; the test above passes over further ones.
        impl.seat = Bind<wl_seat>(registry, name, wl_seat_interface, version, 5);
        wl_seat_add_listener(impl.seat, &seatListener, &impl);
    } else if (kind == wl_output_interface.name) {
        // The listener keeps the raw pointer, so the Output lives on the heap, where growing the
        // outputs vector does not move it.
        auto output = std::make_unique<Output>();
        // The registry's number for this global, by which OnGlobalRemoved finds the output again.
        output->name = name;
        output->proxy = Bind<wl_output>(registry, name, wl_output_interface, version, 3);
        wl_output_add_listener(output->proxy, &outputListener, output.get());
        impl.outputs.push_back(std::move(output));
    } else if (kind == zwlr_layer_shell_v1_interface.name) {
        impl.layerShell =
            Bind<zwlr_layer_shell_v1>(registry, name, zwlr_layer_shell_v1_interface, version, 4);
    } else if (kind == zxdg_decoration_manager_v1_interface.name) {
        impl.decorations = Bind<zxdg_decoration_manager_v1>(
            registry, name, zxdg_decoration_manager_v1_interface, version, 1);
    } else if (kind == xdg_activation_v1_interface.name) {
        impl.activation =
            Bind<xdg_activation_v1>(registry, name, xdg_activation_v1_interface, version, 1);
    }
}

void OnGlobalRemoved(void* data, wl_registry*, std::uint32_t name) {
    auto& impl = *static_cast<WaylandPlatform::Impl*>(data);
    // An output unplugged: what was on it stays, with nothing to show it on.
    for (auto& output : impl.outputs) {
        if (output->name != name) continue;
        for (auto& entry : impl.windows) {
            // Windows and covers hold plain pointers to the output, so they are cleared before it
            // is destroyed.
            if (entry.second->output == output.get()) entry.second->output = nullptr;
            for (auto& cover : entry.second->covers) {
                if (cover->output == output.get()) cover->output = nullptr;
            }
        }
        wl_output_destroy(output->proxy);
        // Leaves a null entry, swept out after the loop, because erasing here would invalidate the
        // iteration.
        output.reset();
    }
    std::erase(impl.outputs, nullptr);
}

const wl_registry_listener registryListener{.global = OnGlobal, .global_remove = OnGlobalRemoved};

} // namespace

// Throws NoDisplayError when there is no connection or a required global is absent.
void WaylandPlatform::Impl::connect() {
    display = wl_display_connect(nullptr);
    if (!display) {
        const char* name = std::getenv("WAYLAND_DISPLAY");
        // An unset or empty variable is reported as wayland-0, the name libwayland itself falls
        // back to.
        throw NoDisplayError(std::string("velorin: cannot connect to the Wayland display \"") +
                             (name && *name ? name : "wayland-0") + "\"");
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, this);
    roundtrip(); // the globals
    // Without these three no window can be made. The other globals are optional and their pointers
    // may stay null.
    if (!compositor || !shm || !wmBase) {
        wl_display_disconnect(display);
        display = nullptr;
        throw NoDisplayError("velorin: the Wayland compositor offers no xdg-shell windows");
    }
    roundtrip(); // what the outputs and the seat say of themselves
}

// Blocks until the compositor has handled what was sent, dispatching events meanwhile. Once lost
// is set it returns at once, so a loop around it must test lost too, as handOver does.
void WaylandPlatform::Impl::roundtrip() {
    if (!lost && wl_display_roundtrip(display) < 0) connectionLost();
}

wayland::Output* WaylandPlatform::Impl::firstOutput() const {
    return outputs.empty() ? nullptr : outputs.front().get();
}

// Null when the proxy belongs to no output in the list, for instance one already removed.
wayland::Output* WaylandPlatform::Impl::outputOf(wl_output* proxy) const {
    for (const auto& output : outputs) {
        if (output->proxy == proxy) return output.get();
    }
    return nullptr;
}

// Never blocks. When the socket is full, wantWrite makes pump poll for room, and the flush at
// pump's end sends the rest.
void WaylandPlatform::Impl::flush() {
    if (lost) return;
    if (wl_display_flush(display) >= 0) {
        wantWrite = false;
    } else if (errno == EAGAIN) {
        wantWrite = true; // the rest goes when the socket has room again
    } else {
        connectionLost();
    }
}

// Takes effect once. It posts a quit rather than exiting, so the program's loop ends in the usual
// way.
void WaylandPlatform::Impl::connectionLost() {
    if (lost) return;
    lost = true;
    bool saverShown = false;
    for (const auto& entry : windows) saverShown = saverShown || entry.second->saver();
    // The compositor going away is the saver's session ending: a normal end, and no news.
    if (!saverShown) std::fputs("velorin: lost the connection to the Wayland display\n", stderr);
    queue.postQuit(saverShown ? 0 : 1);
}

// One turn of the loop. A timeout of 0 just looks, and -1 sleeps until something arrives.
void WaylandPlatform::Impl::pump(int timeoutMs) {
    if (lost) return;
    // prepare_read refuses while events are still queued, so those are dispatched first. Once it
    // succeeds, it must be paired with read_events or cancel_read on every path.
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) {
            connectionLost();
            return;
        }
    }
    // Whatever is whole goes out before we sleep.
    commitFrames();
    flush();
    // The display and the signals have fixed places 0 and 1. The channel's listening socket and
    // its peers, of which serveChannel admits at most four, follow from 2.
    pollfd watched[2 + 8] = {{wl_display_get_fd(display), POLLIN, 0}, {signals.fd(), POLLIN, 0}};
    if (wantWrite) watched[0].events |= POLLOUT;
    nfds_t count = 2;
    if (channel.listening >= 0) watched[count++] = {channel.listening, POLLIN, 0};
    for (const auto& peer : channel.peers) {
        if (count < std::size(watched)) watched[count++] = {peer.fd, POLLIN, 0};
    }
    // A signal already raised must not wait behind a long sleep.
    if (signals.raised()) timeoutMs = 0;
    // The flush above may have lost the connection; then nothing is polled and the prepared read
    // is cancelled below.
    const int ready = lost ? 0 : poll(watched, count, timeoutMs);
    // Errors and hang-ups are read too, since the failing read is what reports the lost
    // connection.
    if (ready > 0 && (watched[0].revents & (POLLIN | POLLERR | POLLHUP))) {
        if (wl_display_read_events(display) < 0) {
            connectionLost();
            return;
        }
    } else {
        wl_display_cancel_read(display);
    }
    if (wl_display_dispatch_pending(display) < 0) {
        connectionLost();
        return;
    }
    // Goes by the copied descriptors because serveChannel adds to and erases from channel.peers.
    for (nfds_t i = 2; ready > 0 && i < count; ++i) {
        if (watched[i].revents) serveChannel(watched[i].revents, watched[i].fd);
    }
    repeatKeys();
    // Sends what the handlers and key repeats have just changed, instead of leaving it for the
    // next turn.
    commitFrames();
    flush();
}

} // namespace port
