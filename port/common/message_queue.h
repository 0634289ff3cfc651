#pragma once
// The queue of one thread's messages, with its paints, quit and timers, in the order Windows
// hands them out: queued messages (posted and input) first, then a quit once everything queued
// before it is taken, then paints, then due timers. Knows no window system: every backend that
// keeps its own queue uses it.
#include "port/messages.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace port::common {

class MessageQueue {
public:
    void post(const Message& message);
    // At most one paint waits per window: a paint repaints the whole client area anyway.
    void postPaint(WindowId window);
    // A second quit before the first is taken still yields one Quit, with the later code.
    void postQuit(int exitCode);

    void setTimer(WindowId window, std::uint32_t id, std::uint32_t intervalMs, std::uint32_t now);
    void killTimer(WindowId window, std::uint32_t id);

    // Drops everything waiting for window, and its timers.
    void forget(WindowId window);
    // Drops the window's paints and timers only. Windows keeps what was posted to a window
    // that is gone, for the loop to take and the dispatch to drop; the headless desktop does
    // the same.
    void forgetPaintsAndTimers(WindowId window);

    // Takes the next message; now is the tick count the timers are measured against.
    bool take(Message& message, std::uint32_t now);
    bool waiting(std::uint32_t now) const;
    // Milliseconds until the first timer is due (0 when one is), or nothing without timers.
    std::optional<std::uint32_t> untilNextTimer(std::uint32_t now) const;

private:
    struct Timer {
        WindowId window = 0;
        std::uint32_t id = 0;
        std::uint32_t intervalMs = 0;
        std::uint32_t due = 0; // a tick count: compared by difference, so the wrap is harmless
    };
    static bool isDue(const Timer& timer, std::uint32_t now);
    // The most overdue timer's index, or timers_.size() when none is due.
    std::size_t dueTimer(std::uint32_t now) const;

    std::deque<Message> queue_;
    std::deque<WindowId> paints_;
    bool quitPending_ = false;
    int quitCode_ = 0;
    std::size_t beforeQuit_ = 0; // queued messages the quit still waits for
    std::vector<Timer> timers_;
};

} // namespace port::common
