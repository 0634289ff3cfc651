// The message queue, paints, quit and timers that a backend keeps itself.
#include "port/common/message_queue.h"

#include <algorithm>

namespace port::common {
namespace {

// As on Windows, shorter intervals are raised to this, so that a zero interval cannot flood
// the queue.
constexpr std::uint32_t MinimumTimerMs = 10;

std::int32_t TicksUntil(std::uint32_t due, std::uint32_t now) {
    return static_cast<std::int32_t>(due - now);
}

} // namespace

void MessageQueue::post(const Message& message) {
    queue_.push_back(message);
}

void MessageQueue::postPaint(WindowId window) {
    if (std::find(paints_.begin(), paints_.end(), window) == paints_.end()) {
        paints_.push_back(window);
    }
}

void MessageQueue::postQuit(int exitCode) {
    if (!quitPending_) beforeQuit_ = queue_.size();
    quitPending_ = true;
    quitCode_ = exitCode;
}

void MessageQueue::setTimer(WindowId window, std::uint32_t id, std::uint32_t intervalMs,
                            std::uint32_t now) {
    const std::uint32_t interval = std::max(intervalMs, MinimumTimerMs);
    for (Timer& timer : timers_) {
        if (timer.window == window && timer.id == id) {
            timer.intervalMs = interval;
            timer.due = now + interval;
            return;
        }
    }
    timers_.push_back({window, id, interval, now + interval});
}

void MessageQueue::killTimer(WindowId window, std::uint32_t id) {
    std::erase_if(timers_,
                  [&](const Timer& timer) { return timer.window == window && timer.id == id; });
}

void MessageQueue::forget(WindowId window) {
    // Messages queued before a pending quit still count towards it while they are dropped.
    std::size_t dropped = 0;
    std::size_t position = 0;
    std::erase_if(queue_, [&](const Message& message) {
        const bool drop = message.window == window;
        if (drop && position < beforeQuit_) ++dropped;
        ++position;
        return drop;
    });
    beforeQuit_ -= dropped;
    forgetPaintsAndTimers(window);
}

void MessageQueue::forgetPaintsAndTimers(WindowId window) {
    std::erase(paints_, window);
    std::erase_if(timers_, [&](const Timer& timer) { return timer.window == window; });
}

bool MessageQueue::isDue(const Timer& timer, std::uint32_t now) {
    return TicksUntil(timer.due, now) <= 0;
}

std::size_t MessageQueue::dueTimer(std::uint32_t now) const {
    std::size_t due = timers_.size();
    for (std::size_t i = 0; i < timers_.size(); ++i) {
        if (!isDue(timers_[i], now)) continue;
        if (due == timers_.size() || TicksUntil(timers_[i].due, timers_[due].due) < 0) due = i;
    }
    return due;
}

bool MessageQueue::take(Message& message, std::uint32_t now) {
    if (quitPending_ && beforeQuit_ == 0) {
        quitPending_ = false;
        // The exit code rides in key, as it rides in wParam on Windows.
        message = {.message = msg::Quit, .key = static_cast<std::uint32_t>(quitCode_)};
        return true;
    }
    if (!queue_.empty()) {
        message = queue_.front();
        queue_.pop_front();
        if (quitPending_) --beforeQuit_;
        return true;
    }
    if (!paints_.empty()) {
        message = {.window = paints_.front(), .message = msg::Paint};
        paints_.pop_front();
        return true;
    }
    // A timer becomes a message only when taken, so at most one is ever pending per timer;
    // the next one is due an interval after this one was handed out.
    if (const std::size_t due = dueTimer(now); due < timers_.size()) {
        Timer& timer = timers_[due];
        message = {.window = timer.window, .message = msg::Timer, .key = timer.id};
        timer.due = now + timer.intervalMs;
        return true;
    }
    return false;
}

bool MessageQueue::waiting(std::uint32_t now) const {
    return quitPending_ || !queue_.empty() || !paints_.empty() || dueTimer(now) < timers_.size();
}

std::optional<std::uint32_t> MessageQueue::untilNextTimer(std::uint32_t now) const {
    std::optional<std::uint32_t> soonest;
    for (const Timer& timer : timers_) {
        const std::int32_t left = TicksUntil(timer.due, now);
        const std::uint32_t wait = left > 0 ? static_cast<std::uint32_t>(left) : 0;
        if (!soonest || wait < *soonest) soonest = wait;
    }
    return soonest;
}

} // namespace port::common
