#pragma once
// What the headless platform's tests share: a desktop of two windows, a proc that records, and
// a compact form of messages to compare.
#include "port/headless/headless_platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace headless_test {

using port::HeadlessPlatform;
using port::Message;
using port::Point;
using port::Rect;
using port::WindowId;
namespace msg = port::msg;
namespace vk = port::vk;
namespace mod = port::mod;

// What a test compares of a message.
struct Seen {
    WindowId window = 0;
    std::uint32_t message = 0;
    std::uint32_t key = 0;
    friend bool operator==(const Seen&, const Seen&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Seen& seen) {
        return out << "{window " << seen.window << ", message 0x" << std::hex << seen.message
                   << std::dec << ", key " << seen.key << "}";
    }
};

inline Message To(WindowId window, std::uint32_t message, std::uint32_t key = 0) {
    Message made;
    made.window = window;
    made.message = message;
    made.key = key;
    return made;
}

inline port::WindowRequest SizedRequest(port::Size clientSize) {
    port::WindowRequest request;
    request.clientSize = clientSize;
    return request;
}

inline Seen SeenOf(const Message& message) {
    return {message.window, message.message, message.key};
}

inline std::vector<Seen> SeenOf(const std::vector<Message>& messages) {
    std::vector<Seen> seen;
    for (const Message& message : messages) seen.push_back(SeenOf(message));
    return seen;
}

// Everything peekMessage hands out now, without moving the clock.
inline std::vector<Message> Drain(HeadlessPlatform& platform) {
    std::vector<Message> taken;
    Message message;
    while (platform.peekMessage(message)) taken.push_back(message);
    return taken;
}

struct Recorder final : port::WindowProc {
    std::vector<Message> received;
    void handleMessage(const Message& message) override { received.push_back(message); }
};

// A platform with two windows of this program, 'a' below 'b', both shown: a at (0,0) 100x100,
// b at (50,50) 100x100. Showing them queues their first paints, which are taken here.
class HeadlessDesktop : public ::testing::Test {
protected:
    HeadlessPlatform platform;
    Recorder procA;
    Recorder procB;
    WindowId a = 0;
    WindowId b = 0;

    void SetUp() override {
        a = platform.createWindow({port::WindowKind::Dialog, "A", {0, 0}, {100, 100}}, procA);
        b = platform.createWindow({port::WindowKind::Borderless, "B", {50, 50}, {100, 100}}, procB);
        platform.showWindow(a, port::ShowCommand::Show);
        platform.showWindow(b, port::ShowCommand::Show);
        Drain(platform);
    }

    void post(WindowId window, std::uint32_t message, std::uint32_t key = 0) {
        platform.postMessage(To(window, message, key));
    }
};

} // namespace headless_test
