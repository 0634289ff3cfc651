// The event loop's calls, timers and the termination signals. The saver calls peekMessage in a
// tight loop between frames: taking nothing costs one look at the connection without waiting.
#include "port/wayland/wayland_impl.h"

#include <algorithm>

namespace port {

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
