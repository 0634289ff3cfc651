#include "port/posix/lock_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace port::posix {

namespace {

// The checks are made on the opened folder, so that the folder cannot be swapped for another
// between the check and the use.
int OpenFolderOfOurs(const char* path, bool privateOnly) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    const bool usable = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) &&
                        info.st_uid == ::geteuid() &&
                        (!privateOnly || (info.st_mode & (S_IWGRP | S_IWOTH)) == 0);
    if (!usable) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int OpenPrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    return OpenFolderOfOurs(path.c_str(), true);
}

int OpenLockFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        const int fd = OpenFolderOfOurs(runtime, false);
        if (fd >= 0) return fd;
    }
    return OpenPrivateFolder("/tmp/velorin-" + std::to_string(::geteuid()));
}

} // namespace port::posix
