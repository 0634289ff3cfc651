#include "core/cmdline.h"
#include "core/title.h"
#include "port/host.h"
#include "port/win32/windows_headers.h"

#include <string>

namespace port {
namespace {

// The program's path is read into a fixed buffer of this size: a longer path comes back cut to
// 255 characters, and the title is taken from what is left, as it always has been.
constexpr DWORD ModulePathBuffer = 256;

core::TitleSteps WindowsTitleSteps() {
    return core::TitleSteps{
        [](std::string_view text) {
            std::string converted(text);
            if (!converted.empty()) {
                OemToCharBuffA(converted.c_str(), converted.data(),
                               static_cast<DWORD>(converted.size()));
            }
            return converted;
        },
        [](std::string_view text) {
            std::string lowered(text);
            if (!lowered.empty())
                CharLowerBuffA(lowered.data(), static_cast<DWORD>(lowered.size()));
            return lowered;
        },
    };
}

} // namespace

std::string HostPlatform::programPath() {
    char path[ModulePathBuffer] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, ModulePathBuffer);
    // A cut path fills the buffer and may lack its terminator: keep at most 255 characters.
    return std::string(path, length < ModulePathBuffer ? length : ModulePathBuffer - 1);
}

std::string HostPlatform::programFileName() {
    const std::string path = programPath();
    const std::size_t lastSeparator = path.rfind('\\');
    return lastSeparator == std::string::npos ? path : path.substr(lastSeparator + 1);
}

// Windows hands the program its command line unsplit; it is split here by the program's own
// rule rather than the C runtime's.
std::string HostPlatform::firstArgument() {
    return core::FirstArgument(GetCommandLineA());
}

std::string HostPlatform::applicationTitle(std::string_view programPath) {
    return core::ApplicationTitle(programPath, WindowsTitleSteps(), /*backslashOnly=*/true);
}

char HostPlatform::directorySeparator() {
    return '\\';
}

} // namespace port
