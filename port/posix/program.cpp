#include "core/cmdline.h"
#include "core/title.h"
#include "port/host.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace port {
namespace {

// The file the running process was started from, for when argv[0] says nothing.
std::string ExecutablePath() {
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0) return {};
        // readlink truncates silently: a result that fills the buffer may be cut short.
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

// argv[0] as given wins, so that a link with another name gets a title of its own.
std::string HostPlatform::programPath() {
    if (!arguments_.empty() && !arguments_.front().empty()) return arguments_.front();
    return ExecutablePath();
}

std::string HostPlatform::programFileName() {
    const std::string path = programPath();
    const std::size_t lastSeparator = path.rfind('/');
    return lastSeparator == std::string::npos ? path : path.substr(lastSeparator + 1);
}

std::string HostPlatform::firstArgument() {
    if (arguments_.empty()) return {};
    return core::FirstArgument(std::vector<std::string>(arguments_.begin() + 1, arguments_.end()));
}

std::string HostPlatform::applicationTitle(std::string_view programPath) {
    return core::ApplicationTitle(programPath, core::PortableTitleSteps(), /*backslashOnly=*/false);
}

char HostPlatform::directorySeparator() {
    return '/';
}

} // namespace port
