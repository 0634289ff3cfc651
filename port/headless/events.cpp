// The message queue, the timers and the virtual clock they run on. The order in which
// peekMessage hands messages out is the one Windows uses: posted messages and input first, then
// a quit once everything posted before it is taken, then paints, then timers.
#include "port/headless/headless_platform.h"

#include <algorithm>
#include <stdexcept>

namespace port {
namespace {

// As with Windows, a shorter interval is raised to this, so that a zero interval cannot flood
// the queue.
constexpr std::uint32_t MinimumTimerMs = 10;

} // namespace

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
    queue_.push_back(message);
}

// One paint per window at most: a paint repaints the whole client area anyway.
void HeadlessPlatform::queuePaint(WindowId window) {
    const WindowRecord* record = find(window);
    if (!record || record->foreign) return;
    if (std::find(paintPending_.begin(), paintPending_.end(), window) == paintPending_.end()) {
        paintPending_.push_back(window);
    }
}

void HeadlessPlatform::postMessage(const Message& message) {
    deliver(message);
}

// A second quit before the first is taken still yields one Quit, with the later exit code.
void HeadlessPlatform::postQuit(int exitCode) {
    if (!quitPending_) messagesBeforeQuit_ = queue_.size();
    quitPending_ = true;
    quitExitCode_ = exitCode;
}

HeadlessPlatform::Timer* HeadlessPlatform::dueTimer() {
    Timer* due = nullptr;
    for (Timer& timer : timers_) {
        if (timer.nextMs <= nowMs_ && (!due || timer.nextMs < due->nextMs)) due = &timer;
    }
    return due;
}

bool HeadlessPlatform::messageWaiting() const {
    if (quitPending_ || !queue_.empty() || !paintPending_.empty()) return true;
    return std::any_of(timers_.begin(), timers_.end(),
                       [this](const Timer& timer) { return timer.nextMs <= nowMs_; });
}

bool HeadlessPlatform::peekMessage(Message& message) {
    if (quitPending_ && messagesBeforeQuit_ == 0) {
        quitPending_ = false;
        // The exit code rides in key, as it rides in wParam on Windows.
        message = MessageFor(0, msg::Quit, static_cast<std::uint32_t>(quitExitCode_));
        return true;
    }
    if (!queue_.empty()) {
        message = queue_.front();
        queue_.pop_front();
        if (quitPending_) --messagesBeforeQuit_;
        return true;
    }
    if (!paintPending_.empty()) {
        message = MessageFor(paintPending_.front(), msg::Paint);
        paintPending_.erase(paintPending_.begin());
        return true;
    }
    // A timer is made into a message only when taken, so there is never more than one
    // pending per timer however far the clock jumped.
    if (Timer* timer = dueTimer()) {
        message = MessageFor(timer->window, msg::Timer, timer->id);
        timer->nextMs = nowMs_ + timer->intervalMs;
        return true;
    }
    return false;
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
    if (messageWaiting()) return;
    if (timers_.empty()) {
        throw std::logic_error("headless: waiting for a message that can never come");
    }
    // Nothing is due, so every timer lies in the future: sleep until the first of them.
    const auto next =
        std::min_element(timers_.begin(), timers_.end(),
                         [](const Timer& a, const Timer& b) { return a.nextMs < b.nextMs; });
    nowMs_ = next->nextMs;
}

bool HeadlessPlatform::setTimer(WindowId window, std::uint32_t id, std::uint32_t intervalMs) {
    if (!timersAvailable_) return false;
    const WindowRecord* record = find(window);
    if (!record || record->foreign) return false;
    const std::uint32_t interval = std::max(intervalMs, MinimumTimerMs);
    for (Timer& timer : timers_) {
        if (timer.window == window && timer.id == id) {
            timer.intervalMs = interval;
            timer.nextMs = nowMs_ + interval;
            return true;
        }
    }
    timers_.push_back({window, id, interval, nowMs_ + interval});
    return true;
}

void HeadlessPlatform::killTimer(WindowId window, std::uint32_t id) {
    std::erase_if(timers_, [window, id](const Timer& timer) {
        return timer.window == window && timer.id == id;
    });
}

// The tick count wraps after 49.7 days as the system's does; the timers count in 64 bits.
std::uint32_t HeadlessPlatform::tickCount() {
    return static_cast<std::uint32_t>(nowMs_);
}

void HeadlessPlatform::advance(std::uint64_t milliseconds) {
    nowMs_ += milliseconds;
}

} // namespace port
