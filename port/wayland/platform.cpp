// The backend's life: connecting, the ready line for tests, and the calls that ask about the
// desktop as a whole, which a Wayland client answers for its own windows only.
#include "port/wayland/wayland_impl.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace port {
namespace {

// VELORIN_READY_FD=N: the descriptor that gets "ready" once the first picture is on the screen,
// for tests that must know when to look.
int ReadyDescriptor() {
    const char* text = std::getenv("VELORIN_READY_FD");
    if (!text || !*text) return -1;
    int fd = -1;
    const char* end = text + std::strlen(text);
    const auto [rest, error] = std::from_chars(text, end, fd);
    if (error != std::errc() || rest != end || fd < 0 || fcntl(fd, F_GETFD) < 0) return -1;
    // Not for the programs we might start.
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

} // namespace

WaylandPlatform::Impl::Impl(WaylandPlatform& owner) : platform(owner) {
    xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    connect();
    readyFd = ReadyDescriptor();
}

WaylandPlatform::Impl::~Impl() {
    closeChannel();
    if (readyFd >= 0) close(readyFd);
    if (!display) return;
    for (auto& entry : windows) unmap(*entry.second);
    windows.clear();
    releaseInput();
    if (seat) wl_seat_destroy(seat);
    for (auto& output : outputs) wl_output_destroy(output->proxy);
    if (activation) xdg_activation_v1_destroy(activation);
    if (decorations) zxdg_decoration_manager_v1_destroy(decorations);
    if (layerShell) zwlr_layer_shell_v1_destroy(layerShell);
    if (wmBase) xdg_wm_base_destroy(wmBase);
    if (shm) wl_shm_destroy(shm);
    if (compositor) wl_compositor_destroy(compositor);
    if (registry) wl_registry_destroy(registry);
    if (!lost) wl_display_flush(display);
    wl_display_disconnect(display);
}

WaylandPlatform::WaylandPlatform(std::vector<std::string> arguments)
    : HostPlatform(std::move(arguments)), impl_(std::make_unique<Impl>(*this)) {}

WaylandPlatform::~WaylandPlatform() = default;

std::unique_ptr<Platform> CreateWaylandPlatform(std::vector<std::string> arguments) {
    return std::make_unique<WaylandPlatform>(std::move(arguments));
}

// The logical size of the output the saver covers: the first where there is a choice.
Size WaylandPlatform::screenSize() {
    if (const wayland::Output* output = impl_->firstOutput()) {
        const Size size = output->logical();
        if (size.width > 0 && size.height > 0) return size;
    }
    return {640, 480};
}

void WaylandPlatform::bringToTop(WindowId) {
    // A client raises nothing by itself: without a token from the user's input the compositor
    // decides what comes forward.
}

// A Wayland client sees no other client's windows: the copy that holds the lock is reached
// through the hand-over channel beside it.
void WaylandPlatform::handOverToRunningCopy(std::string_view) {
    impl_->handOver();
}

} // namespace port
