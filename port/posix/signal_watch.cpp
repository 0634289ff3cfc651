/*
 * Turns termination signals into a flag and a pipe byte: the handler sets both, and take() clears
 * both. The handler reaches the newest watch through file-wide variables, so nested watches must
 * be destroyed in reverse order of construction.
 */
#include "port/posix/signal_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace port::posix {
namespace {

constexpr int watchedSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t signalRaised = 0;
int signalWriteEnd = -1;

void OnSignal(int) {
    signalRaised = 1;
    if (signalWriteEnd >= 0) {
        // write may change errno under the code the signal interrupted.
        const int saved = errno;
        [[maybe_unused]] const ssize_t written = write(signalWriteEnd, "q", 1);
        errno = saved;
    }
}

} // namespace

SignalWatch::SignalWatch() {
    int ends[2];
    // Non-blocking, so a full pipe cannot stall the handler and take()'s drain ends once empty. If
    // this fails, the flag alone still works.
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
        readEnd_ = ends[0];
        writeEnd_ = ends[1];
    }
    previousWriteEnd_ = signalWriteEnd;
    signalWriteEnd = writeEnd_;
    signalRaised = 0;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(watchedSignals); ++i) {
        sigaction(watchedSignals[i], &action, &previous_[i]);
    }
}

SignalWatch::~SignalWatch() {
    // Handlers go back before the pipe closes, so none writes to a closed descriptor.
    for (std::size_t i = 0; i < std::size(watchedSignals); ++i) {
        sigaction(watchedSignals[i], &previous_[i], nullptr);
    }
    signalWriteEnd = previousWriteEnd_;
    if (readEnd_ >= 0) close(readEnd_);
    if (writeEnd_ >= 0) close(writeEnd_);
}

bool SignalWatch::raised() const {
    return signalRaised != 0;
}

bool SignalWatch::take() {
    if (!signalRaised) return false;
    // Cleared before draining, so a signal landing meanwhile stays flagged for the next call.
    signalRaised = 0;
    char drained[64];
    while (readEnd_ >= 0 && read(readEnd_, drained, sizeof drained) > 0) {
    }
    return true;
}

} // namespace port::posix
