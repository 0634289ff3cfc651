// The host for the page: what a system would provide besides the display, in a browser tab.
// The profile files are the page's files in memory (with the system's own reading and editing
// rules, port/posix/ini_text), the clock is the browser's, and nothing else is shared with
// another process, so the lock is only this module's.
#include "core/cmdline.h"
#include "core/title.h"
#include "port/host.h"
#include "port/posix/ini_text.h"
#include "web/page_files.h"

#include <emscripten/emscripten.h>

#include <ctime>
#include <optional>
#include <set>
#include <utility>

namespace web {

// The map is built on first use, so it is ready however early the first caller comes. Callers
// share it by reference, and changes made through it are seen by the profile functions below.
std::map<std::string, std::string>& PageFiles() {
    static std::map<std::string, std::string> files;
    return files;
}

} // namespace web

namespace port {

namespace {

// Leaves room for the terminating zero of a C buffer: size 5 keeps at most 4 characters. Size 0
// returns early, because subtracting 1 from it would wrap to a huge length.
std::string CutToBuffer(std::string_view text, std::size_t bufferSize) {
    if (bufferSize == 0) return {};
    return std::string(text.substr(0, bufferSize - 1));
}

// A name with a slash is used as it stands; a bare one goes under the host's directory, so
// velorin.ini becomes /velorin/velorin.ini, the key to look up in PageFiles.
std::string PathOf(HostPlatform& host, std::string_view file) {
    if (file.find('/') != std::string_view::npos) return std::string(file);
    return host.windowsDirectory(4096) + "/" + std::string(file);
}

std::set<std::string>& HeldLocks() {
    static std::set<std::string> held;
    return held;
}

// Holds one entry per open handle, while HeldLocks holds each name once, however many handles
// share it.
std::map<LockHandle, std::string>& OpenLocks() {
    static std::map<LockHandle, std::string> open;
    return open;
}

} // namespace

// The page's desktop measures and notes text itself (PagePlatform): the page has no font files,
// and draws the counter's digits in the browser's font.
struct HostPlatform::TextRenderer {};

HostPlatform::HostPlatform(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)), text_(std::make_unique<TextRenderer>()) {}

HostPlatform::~HostPlatform() = default;

Size HostPlatform::measureText(const Font&, std::string_view) {
    return {};
}

void HostPlatform::drawText(Image&, Point, const Font&, std::string_view, Colour, bool, Colour) {}

std::uint32_t HostPlatform::tickCount() {
    // Goes through 64 bits so that the count wraps after 2^32 ms, about 49.7 days; converting a
    // double too large for 32 bits directly would be undefined.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(emscripten_get_now()));
}

core::TimeOfDay HostPlatform::utcTimeOfDay() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                    static_cast<std::uint64_t>(now.tv_nsec / 1'000'000);
    const std::uint64_t ofDay = ms % (24ull * 60 * 60 * 1000);
    // For ofDay 45,296,789 this gives 12 hours, 754 % 60 = 34 minutes, 45,296 % 60 = 56 seconds
    // and 789 ms.
    return {static_cast<int>(ofDay / 3'600'000), static_cast<int>(ofDay / 60'000 % 60),
            static_cast<int>(ofDay / 1000 % 60), static_cast<int>(ofDay % 1000)};
}

std::string HostPlatform::programPath() {
    return arguments_.empty() ? std::string("velorin") : arguments_.front();
}

std::string HostPlatform::programFileName() {
    const std::string path = programPath();
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string HostPlatform::firstArgument() {
    if (arguments_.empty()) return {};
    // Drops the program path at the front; the check above keeps begin() + 1 within the vector.
    return core::FirstArgument(std::vector<std::string>(arguments_.begin() + 1, arguments_.end()));
}

std::string HostPlatform::applicationTitle(std::string_view path) {
    return core::ApplicationTitle(path, core::PortableTitleSteps(), false);
}

LockHandle HostPlatform::createNamedLock(std::string_view name, bool& alreadyExisted) {
    static LockHandle next = 1;
    const std::string key(name);
    // insert reports false when the name is already held. The caller gets a new handle either way,
    // and each one has to be closed before the name is free.
    alreadyExisted = !HeldLocks().insert(key).second;
    OpenLocks().emplace(next, key);
    return next++;
}

void HostPlatform::closeLock(LockHandle lock) {
    const auto open = OpenLocks().find(lock);
    if (open == OpenLocks().end()) return;
    // Copied because erasing the entry destroys the string it refers to.
    const std::string name = open->second;
    OpenLocks().erase(open);
    // With handles 1 and 2 on one name, closing 1 finds 2 and keeps the name held; closing 2 then
    // releases it.
    for (const auto& other : OpenLocks())
        if (other.second == name) return;
    HeldLocks().erase(name);
}

std::string HostPlatform::windowsDirectory(std::size_t room) {
    return CutToBuffer("/velorin", room);
}

char HostPlatform::directorySeparator() {
    return '/';
}

bool HostPlatform::fileExists(std::string_view path) {
    return web::PageFiles().count(std::string(path)) != 0;
}

std::string HostPlatform::getProfileString(std::string_view section, std::string_view key,
                                           std::string_view fallback, std::size_t bufferSize,
                                           std::string_view file) {
    // A missing file and a value FindValue does not find both end in the fallback, cut to
    // bufferSize.
    const auto found = web::PageFiles().find(PathOf(*this, file));
    if (found == web::PageFiles().end()) return CutToBuffer(fallback, bufferSize);
    std::optional<std::string> value = ini::FindValue(found->second, section, key, bufferSize);
    return value ? std::move(*value) : CutToBuffer(fallback, bufferSize);
}

bool HostPlatform::writeProfileString(std::string_view section, std::string_view key,
                                      std::string_view value, std::string_view file) {
    return this->writeProfileStrings(section, {{std::string(key), std::string(value)}}, file);
}

// All the keys or none, as the POSIX host writes them.
bool HostPlatform::writeProfileStrings(std::string_view section, const ProfileValues& values,
                                       std::string_view file) {
    // The index operator adds an empty file for a new path, so a first write needs no separate
    // creation.
    std::string& bytes = web::PageFiles()[PathOf(*this, file)];
    // Edits build up in a copy, each key applied to the result of the one before. A refused key
    // returns before the copy is moved back, so the stored text keeps its old content.
    std::string updated = bytes;
    for (const auto& [key, value] : values) {
        std::optional<std::string> next = ini::SetValue(updated, section, key, value);
        if (!next) return false;
        updated = std::move(*next);
    }
    bytes = std::move(updated);
    return true;
}

} // namespace port
