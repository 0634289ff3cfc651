// Profile (INI) files through the system's own profile calls. A bare file name lives in the
// Windows directory, as windowsDirectory reports it, so that a platform that names another
// folder there has its profile files in that folder.
#include "port/host.h"
#include "port/win32/windows_headers.h"

#include <algorithm>
#include <limits>
#include <string>

namespace port {
namespace {

constexpr std::size_t LargestBuffer = std::numeric_limits<DWORD>::max();
// Room asked of windowsDirectory for a profile path: as much as an ANSI path may take.
constexpr std::size_t PathRoom = 32768;

bool IsBareName(std::string_view file) {
    return file.find_first_of("\\/:") == std::string_view::npos;
}

bool HasAny(std::string_view text, std::string_view characters) {
    return text.find_first_of(characters) != std::string_view::npos;
}

// The system writes whatever it is given, so a line break in a name or value would put a line
// of its own into the file, and a NUL would cut the text short without a word. Such writes are
// refused, as are names that could not be read back as the same key or section.
bool StorableAsOneLine(std::string_view section, std::string_view key, std::string_view value) {
    using namespace std::string_view_literals;
    const std::string_view lineEnds = "\r\n\0"sv;
    if (section.empty() || key.empty()) return false;
    if (HasAny(section, lineEnds) || HasAny(key, lineEnds) || HasAny(value, lineEnds)) {
        return false;
    }
    if (section.find(']') != std::string_view::npos) return false;
    if (key.find('=') != std::string_view::npos) return false;
    return key.front() != ';' && key.front() != '[';
}

// The file a profile call reads or writes; empty when the Windows directory is not known.
std::string ProfilePath(HostPlatform& host, std::string_view file) {
    if (!IsBareName(file)) return std::string(file);
    const std::string folder = host.windowsDirectory(PathRoom);
    if (folder.empty()) return {};
    return folder + (folder.back() == '\\' ? "" : "\\") + std::string(file);
}

std::string CutToBuffer(std::string_view text, std::size_t bufferSize) {
    return std::string(text.substr(0, bufferSize - 1));
}

} // namespace

std::string HostPlatform::getProfileString(std::string_view section, std::string_view key,
                                           std::string_view fallback, std::size_t bufferSize,
                                           std::string_view file) {
    if (bufferSize == 0) return {};
    const std::string fileText = ProfilePath(*this, file);
    if (fileText.empty()) return CutToBuffer(fallback, bufferSize);
    const std::string sectionText(section), keyText(key), fallbackText(fallback);
    std::string buffer(std::min(bufferSize, LargestBuffer), '\0');
    const DWORD length = GetPrivateProfileStringA(
        sectionText.c_str(), keyText.c_str(), fallbackText.c_str(), buffer.data(),
        static_cast<DWORD>(buffer.size()), fileText.c_str());
    buffer.resize(std::min<std::size_t>(length, buffer.size() - 1));
    return buffer;
}

bool HostPlatform::writeProfileString(std::string_view section, std::string_view key,
                                      std::string_view value, std::string_view file) {
    if (!StorableAsOneLine(section, key, value) || file.empty()) return false;
    const std::string fileText = ProfilePath(*this, file);
    if (fileText.empty()) return false;
    const std::string sectionText(section), keyText(key), valueText(value);
    return WritePrivateProfileStringA(sectionText.c_str(), keyText.c_str(), valueText.c_str(),
                                      fileText.c_str()) != 0;
}

// The system has no write of several keys at once; each goes through the call above.
bool HostPlatform::writeProfileStrings(std::string_view section, const ProfileValues& values,
                                       std::string_view file) {
    return Platform::writeProfileStrings(section, values, file);
}

// The system reports the length when the path fits and the room it needs when it does not; a
// path that does not fit is no path at all.
std::string HostPlatform::windowsDirectory(std::size_t room) {
    if (room == 0) return {};
    std::string folder(std::min(room, LargestBuffer), '\0');
    const UINT length = GetWindowsDirectoryA(folder.data(), static_cast<UINT>(folder.size()));
    if (length == 0 || length >= folder.size()) return {};
    folder.resize(length);
    return folder;
}

bool HostPlatform::fileExists(std::string_view path) {
    const std::string zeroTerminated(path);
    const DWORD attributes = GetFileAttributesA(zeroTerminated.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace port
