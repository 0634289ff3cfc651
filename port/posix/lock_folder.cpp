#include "port/posix/lock_folder.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace port::posix {

namespace {

// The checks are made on the opened folder, so that the folder cannot be swapped for another
// between the check and the use.
int OpenFolderOfOurs(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    const bool usable = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) &&
                        info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    if (!usable) {
        ::close(fd);
        return -1;
    }
    return fd;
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

int OpenRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') return -1;
    return OpenFolderOfOurs(runtime);
}

int OpenFallbackFolder() {
    return OpenPrivateFolder("/tmp/velorin-" + std::to_string(::geteuid()));
}

std::string LockFileName(std::string_view name, std::size_t nameLimit) {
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
    const std::uint64_t hash = NameHash(name);
    for (int shift = 60; shift >= 0; shift -= 4) shortened += HexDigits[(hash >> shift) & 0x0F];
    return shortened + std::string(Suffix);
}

int OpenLockFile(int folder, std::string_view name) {
    const long limit = ::fpathconf(folder, _PC_NAME_MAX);
    const std::size_t nameLimit = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
    const int fd = ::openat(folder, LockFileName(name, nameLimit).c_str(),
                            O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace port::posix
