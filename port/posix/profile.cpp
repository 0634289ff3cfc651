// The profile functions of the host: INI files in the user's configuration folder, which plays
// the part of the Windows directory.
#include "port/host.h"
#include "port/posix/file_io.h"
#include "port/posix/ini_text.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <utility>

namespace port {

namespace {

// Room asked of windowsDirectory for a profile path: as much as a path may take.
constexpr std::size_t PathRoom = 4096;

// How much of a profile file is read: values live in its first lines, and a huge file must
// cost no more time or memory than this. Even, so that UTF-16 units are never split.
constexpr std::size_t ReadLimit = 16u << 20;

// The file's first whole lines, and whether more of the file follows them.
struct FileStart {
    posix::ReadOutcome outcome = posix::ReadOutcome::Missing;
    std::string bytes;
    bool more = false;
};

FileStart ReadStart(const std::string& path) {
    posix::FileBytes file = posix::ReadFileStart(path, ReadLimit);
    FileStart start{file.outcome, std::move(file.bytes), false};
    if (start.outcome == posix::ReadOutcome::Read && !file.whole) {
        start.bytes.resize(ini::WholeLines(start.bytes));
        start.more = true;
    }
    return start;
}

std::string CutToBuffer(std::string_view text, std::size_t bufferSize) {
    if (bufferSize == 0) return {};
    return std::string(text.substr(0, bufferSize - 1));
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    const passwd* user = ::getpwuid(::getuid());
    if (user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
    return {};
}

// The XDG base directory rule: a relative XDG_CONFIG_HOME is ignored.
std::string ConfigurationFolder() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        return WithoutTrailingSlashes(configHome) + "/velorin";
    }
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    return WithoutTrailingSlashes(home) + "/.config/velorin";
}

bool IsBareName(std::string_view file) {
    return file.find('/') == std::string_view::npos;
}

} // namespace

// As the Windows call: a folder that does not fit into room is no folder at all, since a cut
// one could name another folder.
std::string HostPlatform::windowsDirectory(std::size_t room) {
    std::string folder = ConfigurationFolder();
    if (folder.size() >= room) return {};
    return folder;
}

bool HostPlatform::fileExists(std::string_view path) {
    struct stat info {};
    return ::stat(std::string(path).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string HostPlatform::getProfileString(std::string_view section, std::string_view key,
                                           std::string_view fallback, std::size_t bufferSize,
                                           std::string_view file) {
    std::string path(file);
    if (IsBareName(file)) {
        const std::string folder = this->windowsDirectory(PathRoom);
        if (folder.empty()) return CutToBuffer(fallback, bufferSize);
        path = folder + "/" + path;
    }
    const FileStart contents = ReadStart(path);
    if (contents.outcome != posix::ReadOutcome::Read) return CutToBuffer(fallback, bufferSize);
    std::optional<std::string> value = ini::FindValue(contents.bytes, section, key, bufferSize);
    return value ? std::move(*value) : CutToBuffer(fallback, bufferSize);
}

bool HostPlatform::writeProfileString(std::string_view section, std::string_view key,
                                      std::string_view value, std::string_view file) {
    return this->writeProfileStrings(section, {{std::string(key), std::string(value)}}, file);
}

bool HostPlatform::writeProfileStrings(std::string_view section, const ProfileValues& values,
                                       std::string_view file) {
    std::string path(file);
    if (IsBareName(file)) {
        const std::string folder = this->windowsDirectory(PathRoom);
        if (folder.empty() || !posix::MakeFolders(folder, 0700)) return false;
        path = folder + "/" + path;
    }
    const FileStart old = ReadStart(path);
    // A file that is there but cannot be read must not be replaced by one without its contents.
    if (old.outcome == posix::ReadOutcome::Unreadable) return false;
    std::string updated = old.bytes;
    for (const auto& [key, value] : values) {
        std::optional<std::string> next = ini::SetValue(updated, section, key, value, old.more);
        if (!next) return false;
        updated = std::move(*next);
    }
    // Nothing changed: the file stays as it is, as the Windows functions leave it.
    if (old.outcome == posix::ReadOutcome::Read && updated == old.bytes && !values.empty())
        return true;
    return posix::ReplaceFileAtomically(path, updated, old.more ? old.bytes.size() : posix::NoTail);
}

} // namespace port
