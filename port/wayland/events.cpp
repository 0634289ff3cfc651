// The event loop's calls, timers and the termination signals. The saver calls peekMessage in a
// tight loop between frames: taking nothing costs one look at the connection without waiting.
#include "port/wayland/wayland_impl.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace port {
namespace {

constexpr int watchedSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t signalRaised = 0;
int signalWriteEnd = -1;

void OnSignal(int) {
    signalRaised = 1;
    if (signalWriteEnd >= 0) {
        const int saved = errno;
        [[maybe_unused]] const ssize_t written = write(signalWriteEnd, "q", 1);
        errno = saved;
    }
}

} // namespace

wayland::SignalWatch::SignalWatch() {
    int ends[2];
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
        readEnd_ = ends[0];
        writeEnd_ = ends[1];
    }
    previousWriteEnd_ = signalWriteEnd;
    signalWriteEnd = writeEnd_;
    signalRaised = 0;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(watchedSignals); ++i) {
        sigaction(watchedSignals[i], &action, &previous_[i]);
    }
}

wayland::SignalWatch::~SignalWatch() {
    for (std::size_t i = 0; i < std::size(watchedSignals); ++i) {
        sigaction(watchedSignals[i], &previous_[i], nullptr);
    }
    signalWriteEnd = previousWriteEnd_;
    if (readEnd_ >= 0) close(readEnd_);
    if (writeEnd_ >= 0) close(writeEnd_);
}

bool wayland::SignalWatch::raised() const {
    return signalRaised != 0;
}

bool wayland::SignalWatch::take() {
    if (!signalRaised) return false;
    signalRaised = 0;
    char drained[64];
    while (readEnd_ >= 0 && read(readEnd_, drained, sizeof drained) > 0) {
    }
    return true;
}

void WaylandPlatform::Impl::takeSignal() {
    // As if the program had posted the quit itself: it ends the orderly way.
    if (signals.take()) queue.postQuit(0);
}

void WaylandPlatform::Impl::post(const Message& message) {
    if (message.message == msg::Paint) {
        if (wayland::OwnWindow* window = own(message.window)) window->paintQueued = true;
    }
    // While the message box is up, its own messages go to its loop.
    if (modalMessages && message.window == modalWindow) {
        modalMessages->push_back(message);
        return;
    }
    if (message.message == msg::Paint) {
        queue.postPaint(message.window);
    } else {
        queue.post(message);
    }
}

bool WaylandPlatform::peekMessage(Message& message) {
    impl_->takeSignal();
    impl_->pump(0);
    if (!impl_->queue.take(message, tickCount())) return false;
    if (message.message == msg::Paint) {
        if (wayland::OwnWindow* window = impl_->own(message.window)) window->paintQueued = false;
    }
    return true;
}

void WaylandPlatform::dispatchMessage(const Message& message) {
    const wayland::OwnWindow* record = impl_->own(message.window);
    // The proc may destroy its window: the record is looked up again after the call.
    if (record && record->proc) record->proc->handleMessage(message);
    if (message.message != msg::Paint) return;
    if (wayland::OwnWindow* painted = impl_->own(message.window)) painted->painted = true;
}

void WaylandPlatform::waitMessage() {
    for (;;) {
        if (impl_->signals.raised()) return;
        const std::uint32_t now = tickCount();
        if (impl_->queue.waiting(now)) return;
        std::optional<std::uint32_t> timeout = impl_->queue.untilNextTimer(now);
        if (const auto repeat = impl_->untilRepeat()) {
            timeout = timeout ? std::min(*timeout, *repeat) : *repeat;
        }
        impl_->pump(timeout ? static_cast<int>(*timeout) : -1);
        if (impl_->lost) return;
    }
}

void WaylandPlatform::postQuit(int exitCode) {
    impl_->queue.postQuit(exitCode);
}

void WaylandPlatform::postMessage(const Message& message) {
    // As the system refuses to post to a window that is not there.
    if (message.window != 0 && !impl_->own(message.window)) return;
    impl_->queue.post(message);
}

bool WaylandPlatform::setTimer(WindowId window, std::uint32_t id, std::uint32_t intervalMs) {
    impl_->queue.setTimer(window, id, intervalMs, tickCount());
    return true;
}

void WaylandPlatform::killTimer(WindowId window, std::uint32_t id) {
    impl_->queue.killTimer(window, id);
}

} // namespace port
