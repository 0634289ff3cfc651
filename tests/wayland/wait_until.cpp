// The end-to-end suites' process helper waits through x11test::WaitUntil, which lives beside the
// X session that starts an Xvfb for every suite that links it; this suite has no X server, so
// it gets the same poll alone.
#include "tests/wayland/wayland_session.h"
#include "tests/x11/x_session.h"

namespace x11test {

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    return waytest::WaitFor(condition, timeoutMs);
}

} // namespace x11test
