#pragma once
#include "core/timeofday.h"
#include "port/geometry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

struct FrameOptions {
    port::Size screen{1024, 768};
    std::int32_t amount = 35;
    std::int32_t speed = 1;
    bool full = false;
    bool fps = false;
    bool back = false;
    bool settingGiven = false; // any of the five above came from the command line
    core::TimeOfDay clock{12, 0, 0, 0};
    std::int32_t frames = 1;
    std::string outDir = ".";
    std::optional<std::string> iniFile;
    std::optional<std::string> apngFile; // all frames as one animated PNG instead of files
    bool bench = false;
    bool help = false;    // --help: the usage, nothing else
    bool version = false; // --version: the version, nothing else
};

// Parses the tool's arguments (without the program name). On a bad option or value returns
// nothing and sets error to a one-line message naming it.
std::optional<FrameOptions> ParseFrameOptions(const std::vector<std::string>& args,
                                              std::string& error);

// What --help prints.
extern const char* const FrameUsage;

} // namespace tools
