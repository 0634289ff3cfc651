// The message queue, the timers and the virtual clock they run on. The queue is the one the
// backends share, in the order Windows hands messages out; what is the desktop's own is the
// routing to other processes' windows and time that moves only when told.
#include "port/headless/headless_platform.h"

#include <stdexcept>

namespace port {

Message HeadlessPlatform::MessageFor(WindowId window, std::uint32_t message, std::uint32_t key) {
    Message made;
    made.window = window;
    made.message = message;
    made.key = key;
    return made;
}

void HeadlessPlatform::deliver(const Message& message) {
    if (message.window != 0) {
        const WindowRecord* record = find(message.window);
        if (!record) return; // as the system refuses to post to a window that is gone
        if (record->foreign) {
            foreignMessages_.push_back(message);
            return;
        }
        if (message.message == msg::Paint) {
            queuePaint(message.window);
            return;
        }
    }
    queue_.post(message);
}

void HeadlessPlatform::queuePaint(WindowId window) {
    const WindowRecord* record = find(window);
    if (!record || record->foreign) return;
    queue_.postPaint(window);
}

void HeadlessPlatform::postMessage(const Message& message) {
    deliver(message);
}

void HeadlessPlatform::postQuit(int exitCode) {
    queue_.postQuit(exitCode);
}

bool HeadlessPlatform::peekMessage(Message& message) {
    return queue_.take(message, tickCount());
}

void HeadlessPlatform::dispatchMessage(const Message& message) {
    WindowRecord* record = find(message.window);
    if (!record) return;
    if (record->foreign) {
        foreignMessages_.push_back(message);
        return;
    }
    // The proc may destroy windows, this one included: nothing of the record is used after.
    record->proc->handleMessage(message);
}

void HeadlessPlatform::waitMessage() {
    ++waitCount_;
    if (queue_.waiting(tickCount())) return;
    const std::optional<std::uint32_t> untilTimer = queue_.untilNextTimer(tickCount());
    if (!untilTimer) throw std::logic_error("headless: waiting for a message that can never come");
    // Nothing is due, so every timer lies in the future: sleep until the first of them.
    nowMs_ += *untilTimer;
}

bool HeadlessPlatform::setTimer(WindowId window, std::uint32_t id, std::uint32_t intervalMs) {
    if (!timersAvailable_) return false;
    const WindowRecord* record = find(window);
    if (!record || record->foreign) return false;
    queue_.setTimer(window, id, intervalMs, tickCount());
    return true;
}

void HeadlessPlatform::killTimer(WindowId window, std::uint32_t id) {
    queue_.killTimer(window, id);
}

// The tick count wraps after 49.7 days as the system's does; the timers compare ticks by
// difference, so the wrap does not disturb them.
std::uint32_t HeadlessPlatform::tickCount() {
    return static_cast<std::uint32_t>(nowMs_);
}

void HeadlessPlatform::advance(std::uint64_t milliseconds) {
    nowMs_ += milliseconds;
}

} // namespace port
