#include "port/posix/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <random>
#include <utility>
#include <vector>

namespace port::posix {

namespace {

// A descriptor closed when it goes.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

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

bool WriteAllAt(int fd, const char* data, std::size_t size, off_t at) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size, at);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written, size -= static_cast<std::size_t>(written), at += written;
    }
    return true;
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

// A folder in which no one else can add, swap or remove names: ours, and group and others may
// not write it. The checks are made on the opened folder, which is then used for every step.
Fd OpenFolderOfOurs(const std::string& path) {
    Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!folder.valid() || ::fstat(folder.get(), &info) != 0 || info.st_uid != ::geteuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return Fd();
    }
    return folder;
}

// The folder and name of the file that a save replaces: path's own, or where a symbolic link
// there points when the link, its target and their folders are all ours, so that no one else
// can steer the write to a file of their choosing. Nothing when the write must be refused.
struct Target {
    Fd folder;
    std::string name;
};

std::optional<Target> TargetOf(const std::string& path) {
    Target target{OpenFolderOfOurs(FolderOf(path)), NameOf(path)};
    if (!target.folder.valid() || target.name.empty()) return std::nullopt;
    struct stat info {};
    if (::fstatat(target.folder.get(), target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return target;
        return std::nullopt;
    }
    if (S_ISREG(info.st_mode)) return target;
    if (!S_ISLNK(info.st_mode) || info.st_uid != ::geteuid()) return std::nullopt;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
    Target linked{OpenFolderOfOurs(FolderOf(resolved)), NameOf(resolved)};
    if (!linked.folder.valid() || linked.name.empty()) return std::nullopt;
    if (::fstatat(linked.folder.get(), linked.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        return std::nullopt;
    }
    return linked;
}

mode_t NewFileMode(int folder, const std::string& name) {
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Replacing goes through the folder, which would let a file be replaced that we may not
// write (a read-only one, another user's): the file's own permission decides, as it does for
// the Windows functions.
bool MayBeWritten(int folder, const std::string& name) {
    if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) == 0) return true;
    return errno == ENOENT;
}

// ".velorin.ini.XXXXXX": the temporary names of a save, six letters or digits at the end.
std::string TemporaryPrefix(const std::string& name) {
    return "." + name + ".";
}

bool IsTemporaryName(std::string_view entry, std::string_view prefix) {
    if (entry.size() != prefix.size() + 6 || !entry.starts_with(prefix)) return false;
    for (const char c : entry.substr(prefix.size())) {
        const bool alphanumeric =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

std::string RandomTemporaryName(const std::string& prefix) {
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::random_device source;
    std::string name = prefix;
    for (int i = 0; i < 6; ++i) name += Letters[source() % (sizeof Letters - 1)];
    return name;
}

// A save holds an exclusive flock on its temporary file from before the file has a name until
// it is renamed, so one whose lock can be taken was left by a save that ended half-way.
void RemoveLeftTemporaries(int folder, const std::string& name) {
    const int listed = ::dup(folder);
    if (listed < 0) return;
    DIR* entries = ::fdopendir(listed);
    if (entries == nullptr) {
        ::close(listed);
        return;
    }
    ::rewinddir(entries);
    const std::string prefix = TemporaryPrefix(name);
    std::vector<std::string> left;
    while (const dirent* entry = ::readdir(entries)) {
        if (IsTemporaryName(entry->d_name, prefix)) left.emplace_back(entry->d_name);
    }
    ::closedir(entries);
    for (const std::string& entry : left) {
        const Fd file(::openat(folder, entry.c_str(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {
        }, named{};
        if (!file.valid() || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            opened.st_uid != ::geteuid() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        // Still the file that was locked, not one put there since.
        if (::fstatat(folder, entry.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino) {
            ::unlinkat(folder, entry.c_str(), 0);
        }
    }
}

// An unnamed file in the folder, locked: a kill while it is written leaves nothing of it.
// Invalid where the file system has no unnamed files.
Fd CreateUnnamedTemporary(int folder, mode_t mode) {
#ifdef O_TMPFILE
    Fd unnamed(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (unnamed.valid() && ::flock(unnamed.get(), LOCK_EX) == 0 &&
        ::fchmod(unnamed.get(), mode) == 0)
        return unnamed;
#endif
    (void)folder, (void)mode;
    return Fd();
}

// A named temporary file, locked at once.
Fd CreateNamedTemporary(int folder, const std::string& prefix, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = RandomTemporaryName(prefix);
        Fd named(::openat(folder, candidate.c_str(),
                          O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600));
        if (!named.valid()) {
            if (errno == EEXIST) continue;
            return Fd();
        }
        name = candidate;
        if (::flock(named.get(), LOCK_EX) != 0 || ::fchmod(named.get(), mode) != 0) {
            ::unlinkat(folder, name.c_str(), 0);
            name.clear();
            return Fd();
        }
        return named;
    }
    return Fd();
}

// Links an unnamed temporary file into the folder under a fresh temporary name.
bool NameTemporary(int fd, int folder, const std::string& prefix, std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = RandomTemporaryName(prefix);
        // The empty path needs a capability that the /proc path does not.
        if (::linkat(fd, "", folder, candidate.c_str(), AT_EMPTY_PATH) == 0 ||
            ::linkat(AT_FDCWD, self.c_str(), folder, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            name = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

// The old file's bytes from keepFrom on, written after the head; the holes of a sparse file
// stay holes, so that a huge sparse file costs no more than its data.
bool CopyTail(int folder, const std::string& name, std::uint64_t keepFrom, int out,
              std::size_t headSize) {
    const Fd in(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!in.valid() || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (keepFrom > size) return false; // the file changed since it was read
    const off_t shift = static_cast<off_t>(headSize) - static_cast<off_t>(keepFrom);
    if (::ftruncate(out, static_cast<off_t>(headSize + (size - keepFrom))) != 0) return false;
    std::vector<char> chunk(1 << 16);
    auto position = static_cast<off_t>(keepFrom);
    while (position < info.st_size) {
        off_t data = ::lseek(in.get(), position, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break; // a hole to the end
        if (data < 0) data = position;         // no hole finding here: everything is data
        off_t hole = ::lseek(in.get(), data, SEEK_HOLE);
        if (hole < 0) hole = info.st_size;
        while (data < hole) {
            const auto wanted = static_cast<std::size_t>(
                std::min<off_t>(hole - data, static_cast<off_t>(chunk.size())));
            const ssize_t got = ::pread(in.get(), chunk.data(), wanted, data);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) return false;
            if (!WriteAllAt(out, chunk.data(), static_cast<std::size_t>(got), data + shift))
                return false;
            data += got;
        }
        position = hole;
    }
    return true;
}

// A flushed folder entry makes the rename itself survive a power cut; the file is already
// whole either way, so a folder that cannot be flushed is not a failure.
void FlushFolder(int folder) {
    ::fsync(folder);
}

} // namespace

FileBytes ReadFileStart(const std::string& path, std::size_t limit) {
    FileBytes file;
    // Non-blocking so that a FIFO of that name cannot stall the open; it is refused below.
    const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.valid()) {
        file.outcome = errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Unreadable;
        return file;
    }
    file.outcome = ReadOutcome::Unreadable;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return file;
    std::string& bytes = file.bytes;
    bytes.resize(std::min<std::size_t>(limit, static_cast<std::size_t>(info.st_size)));
    std::size_t have = 0;
    bool failed = false, ended = false;
    while (have < limit) {
        // The size may have changed since fstat: the buffer grows as the bytes come.
        if (have == bytes.size()) bytes.resize(std::min(limit, have + 16384));
        const ssize_t got = ::read(fd.get(), bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            (got < 0 ? failed : ended) = true;
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    bytes.resize(have);
    if (!failed && !ended) { // the limit is reached: one byte more tells whether it goes on
        char more = 0;
        ssize_t got = 0;
        do got = ::read(fd.get(), &more, 1);
        while (got < 0 && errno == EINTR);
        failed = got < 0;
        ended = got == 0;
    }
    if (!failed) {
        file.outcome = ReadOutcome::Read;
        file.whole = ended;
    }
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

bool ReplaceFileAtomically(const std::string& path, std::string_view head, std::uint64_t keepFrom,
                           const std::function<bool()>& beforeRename) {
    const std::optional<Target> target = TargetOf(path);
    if (!target) return false;
    const int folder = target->folder.get();
    if (!MayBeWritten(folder, target->name)) return false;
    RemoveLeftTemporaries(folder, target->name);

    const std::string prefix = TemporaryPrefix(target->name);
    const mode_t mode = NewFileMode(folder, target->name);
    const auto writeContents = [&](int fd) {
        bool written = WriteAll(fd, head);
        if (written && keepFrom != NoTail)
            written = CopyTail(folder, target->name, keepFrom, fd, head.size());
        return written && ::fsync(fd) == 0;
    };
    // The unnamed way first; where it cannot be named once written (no /proc, say), the named.
    std::string temporary;
    Fd fd = CreateUnnamedTemporary(folder, mode);
    bool ok =
        fd.valid() && writeContents(fd.get()) && NameTemporary(fd.get(), folder, prefix, temporary);
    if (!ok) {
        fd = CreateNamedTemporary(folder, prefix, mode, temporary);
        if (!fd.valid()) return false;
        ok = writeContents(fd.get());
    }
    ok = ok && (!beforeRename || beforeRename());
    ok = ok && ::renameat(folder, temporary.c_str(), folder, target->name.c_str()) == 0;
    // Closed only now: the lock marks the temporary file as a live save's until its rename.
    ok = ::close(fd.release()) == 0 && ok;
    if (!ok) {
        if (!temporary.empty()) ::unlinkat(folder, temporary.c_str(), 0);
        return false;
    }
    FlushFolder(folder);
    return true;
}

} // namespace port::posix
