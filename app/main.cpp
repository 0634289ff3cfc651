// The entry point: the native platform, then the program.
#include "app/program.h"

#ifdef _WIN32
#include "port/win32/win32_platform.h"
#else
#include "port/x11/x11_platform.h"
#endif

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#ifdef _WIN32
using NativePlatform = port::Win32Platform;
#else
using NativePlatform = port::X11Platform;
#endif

int main(int argc, char** argv) {
    std::unique_ptr<port::Platform> platform;
    try {
        platform = std::make_unique<NativePlatform>(std::vector<std::string>(argv, argv + argc));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    port::SetCurrent(platform.get());
    const int exitCode = app::RunProgram(*platform);
    port::SetCurrent(nullptr);
    return exitCode;
}
