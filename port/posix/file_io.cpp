#include "port/posix/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace port::posix {

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Follows a symbolic link so that replacing the file keeps the link (as editors do).
std::string RealTarget(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return path;
    return resolved;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t NewFileMode(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Replacing goes through the folder, which would let a file be replaced that we may not
// write (a read-only one, another user's): the file's own permission decides, as it does for
// the Windows functions.
bool MayBeWritten(const std::string& path) {
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return true;
    return errno == ENOENT;
}

// A flushed folder entry makes the rename itself survive a power cut; the file is already
// whole either way, so a folder that cannot be flushed is not a failure.
void FlushFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileBytes ReadWholeFile(const std::string& path) {
    FileBytes file;
    // Non-blocking so that a FIFO of that name cannot stall the open; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        file.outcome = errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Unreadable;
        return file;
    }
    file.outcome = ReadOutcome::Unreadable;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        char chunk[16384];
        for (;;) {
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) break;
            if (got == 0) {
                file.outcome = ReadOutcome::Read;
                break;
            }
            file.bytes.append(chunk, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    if (file.outcome != ReadOutcome::Read) file.bytes.clear();
    return file;
}

bool MakeFolders(const std::string& path, mode_t mode) {
    if (path.empty()) return false;
    std::size_t next = 0;
    while (next != std::string::npos) {
        next = path.find('/', next + 1);
        const std::string prefix = path.substr(0, next);
        if (prefix.empty() || prefix.back() == '/') continue;
        if (::mkdir(prefix.c_str(), mode) == 0) continue;
        struct stat info {};
        if (errno != EEXIST || ::stat(prefix.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return false;
        }
    }
    return true;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes,
                           const std::function<bool()>& beforeRename) {
    const std::string target = RealTarget(path);
    if (!MayBeWritten(target)) return false;
    const std::string folder = FolderOf(target);
    std::string temporaryName = folder + "/." + NameOf(target) + ".XXXXXX";
    std::vector<char> pattern(temporaryName.begin(), temporaryName.end());
    pattern.push_back('\0');
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return false;
    temporaryName = pattern.data();

    bool ok = ::fchmod(fd, NewFileMode(target)) == 0;
    ok = ok && WriteAll(fd, bytes);
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && (!beforeRename || beforeRename());
    ok = ok && ::rename(temporaryName.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporaryName.c_str());
        return false;
    }
    FlushFolder(folder);
    return true;
}

} // namespace port::posix
