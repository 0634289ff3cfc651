// The named lock marking a running copy: an flock on a file of the user's lock folder. The
// system drops the lock when the process ends, however it ends, so no lock is left stale.
#include "port/host.h"
#include "port/posix/lock_folder.h"

#include <unistd.h>

namespace port {

namespace {

LockHandle HandleOf(int fd) {
    return static_cast<LockHandle>(fd) + 1;
}

} // namespace

LockHandle HostPlatform::createNamedLock(std::string_view name, bool& alreadyExisted) {
    // One lock per user and display session, as the system's named locks are per session.
    const int fd =
        posix::TakeNamedLock(posix::UserHome(), name, posix::DisplaySession(), alreadyExisted);
    if (fd < 0) return 0;
    // Like a mutex that already exists: when another holds it, the caller gets a handle and
    // closes it.
    return HandleOf(fd);
}

// The file stays: removing it could race with another copy taking the lock on it.
void HostPlatform::closeLock(LockHandle lock) {
    if (lock != 0) ::close(static_cast<int>(lock - 1));
}

} // namespace port
