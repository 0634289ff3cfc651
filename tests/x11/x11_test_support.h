#pragma once
// What the X11 suites share: a fixture with a platform on the suite's display, a window proc
// that records, and taking messages until the one a case waits for.
// GoogleTest comes before Xlib, whose macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "port/x11/x11_platform.h"
#include "tests/x11/x_session.h"

#include <functional>
#include <vector>

namespace x11test {

class RecordingProc : public port::WindowProc {
public:
    void handleMessage(const port::Message& message) override { received.push_back(message); }
    std::vector<port::Message> received;
};

// Takes messages without dispatching them until wanted holds for one (which is the last in
// the list) or timeoutMs passes.
std::vector<port::Message> TakeUntil(port::Platform& platform,
                                     const std::function<bool(const port::Message&)>& wanted,
                                     int timeoutMs = 5000);
// Everything that arrives within milliseconds.
std::vector<port::Message> TakeFor(port::Platform& platform, int milliseconds);

// Waits until every request the platform has made so far has been carried out: any round
// trip on its connection will do.
inline void Sync(port::X11Platform& platform) {
    platform.cursorPos();
}

#ifdef VELORIN_HAVE_XFIXES
// Whether the cursor the server shows now has any visible pixel.
bool CursorVisible(Display* display);
#endif

class X11Test : public ::testing::Test {
protected:
    port::WindowId createShown(port::WindowKind kind, port::Point position, port::Size size,
                               const std::string& caption = "Velorin test window");
    port::WindowId createSaverWindow() {
        return createShown(port::WindowKind::Borderless, {0, 0}, platform.screenSize(),
                           "Velorin saver");
    }

    port::X11Platform platform{{"velorin"}};
    Probe probe;
    RecordingProc proc;
};

} // namespace x11test
