// The named lock marking a running copy: an flock on a file of the user's lock folder. The
// system drops the lock when the process ends, however it ends, so no lock is left stale.
#include "port/host.h"
#include "port/posix/lock_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace port {

namespace {

LockHandle HandleOf(int fd) {
    return static_cast<LockHandle>(fd) + 1;
}

} // namespace

LockHandle HostPlatform::createNamedLock(std::string_view name, bool& alreadyExisted) {
    alreadyExisted = false;
    // The runtime folder first; the private folder in /tmp when that one is unsafe or cannot
    // hold the file (read-only, or the name is not a regular file of ours). Every copy
    // walks the same way, so they all meet at the same file.
    int fd = -1;
    for (int (*openFolder)() : {posix::OpenRuntimeFolder, posix::OpenFallbackFolder}) {
        const int folder = openFolder();
        if (folder < 0) continue;
        fd = posix::OpenLockFile(folder, name);
        ::close(folder);
        if (fd >= 0) break;
    }
    if (fd < 0) return 0;
    // flock rather than fcntl: its locks belong to the open file, so a second open in the
    // same process is refused too, as a second copy of the program would be.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return HandleOf(fd);
    if (errno == EWOULDBLOCK) {
        // Like a mutex that already exists: the caller gets a handle and closes it.
        alreadyExisted = true;
        return HandleOf(fd);
    }
    ::close(fd);
    return 0;
}

// The file stays: removing it could race with another copy taking the lock on it.
void HostPlatform::closeLock(LockHandle lock) {
    if (lock != 0) ::close(static_cast<int>(lock - 1));
}

} // namespace port
