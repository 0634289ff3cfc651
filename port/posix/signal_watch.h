#pragma once
#include <csignal>

namespace port::posix {

// The termination signals (SIGTERM, SIGINT, SIGHUP), turned into a flag and a byte on a pipe
// that a display backend's event loop polls, so that they end it as a posted quit would. One
// watch holds them while it lives and gives an outer one's back when it goes.
class SignalWatch {
public:
    SignalWatch();
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;
    int fd() const { return readEnd_; }
    bool raised() const;
    // Takes the signal: true when one had arrived since the last call.
    bool take();

private:
    int readEnd_ = -1;
    int writeEnd_ = -1;
    int previousWriteEnd_ = -1; // an outer watch's, given back when this one goes
    struct sigaction previous_[3]{};
};

} // namespace port::posix
