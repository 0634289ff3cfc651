// The entry point: the native platform, then the program.
#include "app/program.h"
#include "port/native.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::unique_ptr<port::Platform> platform;
    try {
        platform = port::CreateNativePlatform(std::vector<std::string>(argv, argv + argc));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    port::SetCurrent(platform.get());
    const int exitCode = app::RunProgram(*platform);
    port::SetCurrent(nullptr);
    return exitCode;
}
