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

bool IsPlainNameByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// Percent-encodes every other byte, so that no name can reach outside the folder (no '/')
// or hide its file (no leading '.').
std::string LockFileName(std::string_view name) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string fileName = "velorin-";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsPlainNameByte(byte)) {
            fileName += c;
        } else {
            fileName += '%';
            fileName += hexDigits[byte >> 4];
            fileName += hexDigits[byte & 0x0F];
        }
    }
    return fileName + ".lock";
}

LockHandle HandleOf(int fd) {
    return static_cast<LockHandle>(fd) + 1;
}

} // namespace

LockHandle HostPlatform::createNamedLock(std::string_view name, bool& alreadyExisted) {
    alreadyExisted = false;
    const int folder = posix::OpenLockFolder();
    if (folder < 0) return 0;
    const int fd = ::openat(folder, LockFileName(name).c_str(),
                            O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    ::close(folder);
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
