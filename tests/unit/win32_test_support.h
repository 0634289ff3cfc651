#pragma once
// What the Windows backend's tests share: a proc that records, and a message pump with a
// deadline. Windows only.
#ifdef _WIN32
#include "port/win32/win32_platform.h"
#include "port/win32/windows_headers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace win32_test {

using port::Message;
using port::WindowId;
namespace msg = port::msg;

struct RecordingProc : port::WindowProc {
    std::vector<Message> received;
    std::function<void(const Message&)> onMessage;

    void handleMessage(const Message& message) override {
        received.push_back(message);
        if (onMessage) onMessage(message);
    }
    std::size_t count(std::uint32_t number) const {
        std::size_t found = 0;
        for (const Message& message : received) found += message.message == number;
        return found;
    }
    const Message* last(std::uint32_t number) const {
        for (auto it = received.rbegin(); it != received.rend(); ++it) {
            if (it->message == number) return &*it;
        }
        return nullptr;
    }
};

// Takes and dispatches messages as the program's loop does, until done() holds or timeoutMs
// have passed; gives whether done() held. Every message taken is also kept in taken.
inline bool PumpUntil(port::Platform& platform, const std::function<bool()>& done,
                      std::uint32_t timeoutMs = 5000, std::vector<Message>* taken = nullptr) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        if (GetTickCount() - start > timeoutMs) return false;
        Message message;
        if (platform.peekMessage(message)) {
            if (taken) taken->push_back(message);
            if (message.message != msg::Quit) platform.dispatchMessage(message);
        } else {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
}

// Takes everything that is waiting now, dispatching it, for about waitMs.
inline std::vector<Message> Drain(port::Platform& platform, std::uint32_t waitMs = 100) {
    std::vector<Message> taken;
    PumpUntil(
        platform, [] { return false; }, waitMs, &taken);
    return taken;
}

// A caption no other test run can have, so that parallel runs do not find each other's windows.
inline std::string UniqueCaption(const std::string& stem) {
    return stem + " " + std::to_string(GetCurrentProcessId()) + "." +
           std::to_string(GetTickCount());
}

inline port::WindowRequest RequestFor(port::WindowKind kind, port::Point position,
                                      port::Size clientSize, std::string caption = "Velorin test") {
    port::WindowRequest request;
    request.kind = kind;
    request.caption = std::move(caption);
    request.position = position;
    request.clientSize = clientSize;
    return request;
}

} // namespace win32_test
#endif
