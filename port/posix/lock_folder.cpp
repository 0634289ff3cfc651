#include "port/posix/lock_folder.h"

#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace port::posix {

namespace {

// The checks are made on the opened folder, so that the folder cannot be swapped for another
// between the check and the use.
bool IsFolderOfOurs(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int KeepIfOurs(int fd) {
    if (fd < 0 || IsFolderOfOurs(fd)) return fd;
    ::close(fd);
    return -1;
}

int OpenFolderOfOurs(const char* path) {
    return KeepIfOurs(::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder name in parent, made with mode 0700 when missing. A link is followed: whatever it
// leads to must be a folder of ours like any other.
int OpenFolderIn(int parent, const char* name) {
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return -1;
    return KeepIfOurs(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

bool IsPlainNameByte(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

constexpr char HexDigits[] = "0123456789ABCDEF";

// 64-bit FNV-1a: fixed, so that every copy of the program shortens a name alike.
std::uint64_t NameHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211u;
    }
    return hash;
}

constexpr std::string_view Prefix = "velorin-";
constexpr std::string_view Suffix = ".lock";
constexpr std::size_t HashDigits = 16;

} // namespace

int OpenPrivateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return -1;
    return OpenFolderOfOurs(path.c_str());
}

std::string NormalisedX11Display(std::string_view display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string_view::npos) return std::string(display);
    std::string_view host = display.substr(0, colon);
    const std::string_view rest = display.substr(colon + 1);
    const std::size_t dot = rest.find('.');
    std::string_view number = rest.substr(0, dot);
    if (!AllDigits(number) || (dot != std::string_view::npos && !AllDigits(rest.substr(dot + 1))))
        return std::string(display);
    while (number.size() > 1 && number.front() == '0') number.remove_prefix(1);
    if (host == "unix") host = {};
    return std::string(host) + ":" + std::string(number);
}

std::string DisplaySession() {
    std::string session;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if (wayland != nullptr && wayland[0] != '\0') {
        // A bare socket name is relative to the runtime folder, as for the compositor's clients.
        std::string socket = wayland;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (socket[0] != '/' && runtime != nullptr && runtime[0] == '/')
            socket = std::string(runtime) + "/" + socket;
        char resolved[PATH_MAX];
        if (::realpath(socket.c_str(), resolved) != nullptr) socket = resolved;
        session = "wayland:" + socket;
    } else if (x11 != nullptr && x11[0] != '\0') {
        session = "x11:" + NormalisedX11Display(x11);
    } else {
        return {};
    }
    return session + " on " + HostName();
}

std::string UserHome() {
    const passwd* user = ::getpwuid(::geteuid());
    if (user == nullptr || user->pw_dir == nullptr) return {};
    return user->pw_dir;
}

int OpenUserLockFolder(const std::string& home) {
    if (home.empty() || home[0] != '/') return -1;
    const int homeFolder = KeepIfOurs(::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (homeFolder < 0) return -1;
    const int cache = OpenFolderIn(homeFolder, ".cache");
    ::close(homeFolder);
    if (cache < 0) return -1;
    const int folder = OpenFolderIn(cache, "velorin");
    ::close(cache);
    return folder;
}

int OpenSystemRuntimeFolder() {
    return OpenFolderOfOurs(("/run/user/" + std::to_string(::geteuid())).c_str());
}

int OpenFallbackFolder() {
    return OpenPrivateFolder("/tmp/velorin-" + std::to_string(::geteuid()));
}

std::string Encoded(std::string_view name) {
    std::string encoded;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsPlainNameByte(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += HexDigits[byte >> 4];
            encoded += HexDigits[byte & 0x0F];
        }
    }
    return encoded;
}

std::string LockFileName(std::string_view name, std::size_t nameLimit) {
    return LockFileName(name, {}, nameLimit);
}

std::string LockFileName(std::string_view name, std::string_view session, std::size_t nameLimit) {
    std::string encoded = Encoded(name);
    std::string whole(name);
    if (!session.empty()) {
        encoded += '@' + Encoded(session);
        whole += '\0';
        whole += session;
    }
    if (Prefix.size() + encoded.size() + Suffix.size() <= nameLimit) {
        return std::string(Prefix) + encoded + std::string(Suffix);
    }
    const std::size_t fixed = Prefix.size() + 1 + HashDigits + Suffix.size();
    std::size_t keep = nameLimit > fixed ? nameLimit - fixed : 0;
    // Never half an escape: a cut "%4" would read as something it is not.
    if (keep >= 1 && encoded[keep - 1] == '%')
        keep -= 1;
    else if (keep >= 2 && encoded[keep - 2] == '%')
        keep -= 2;
    std::string shortened = std::string(Prefix) + encoded.substr(0, keep) + '~';
    const std::uint64_t hash = NameHash(whole);
    for (int shift = 60; shift >= 0; shift -= 4) shortened += HexDigits[(hash >> shift) & 0x0F];
    return shortened + std::string(Suffix);
}

int OpenLockFile(int folder, std::string_view name, std::string_view session) {
    const long limit = ::fpathconf(folder, _PC_NAME_MAX);
    const std::size_t nameLimit = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
    const int fd = ::openat(folder, LockFileName(name, session, nameLimit).c_str(),
                            O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int TakeNamedLock(const std::string& home, std::string_view name, std::string_view session,
                  bool& alreadyExisted, const std::string& fallback) {
    alreadyExisted = false;
    // Every copy walks the same way, and the way depends on the file system alone, so they
    // all meet at the same file.
    for (const int place : {0, 1, 2}) {
        const int folder = place == 0         ? OpenUserLockFolder(home)
                           : place == 1       ? OpenSystemRuntimeFolder()
                           : fallback.empty() ? OpenFallbackFolder()
                                              : OpenPrivateFolder(fallback);
        if (folder < 0) continue;
        const int fd = OpenLockFile(folder, name, session);
        ::close(folder);
        if (fd < 0) continue;
        // flock rather than fcntl: its locks belong to the open file, so a second open in the
        // same process is refused too, as a second copy of the program would be.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno == EWOULDBLOCK) {
            alreadyExisted = true;
            return fd;
        }
        ::close(fd); // a file system that cannot lock (some network ones): the next place
    }
    return -1;
}

} // namespace port::posix
