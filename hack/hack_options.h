#pragma once
#include "port/hack_window.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hack {

// The hack's command line. The five settings: nothing when the option is not given, and the
// built-in value is drawn.
struct HackOptions {
    port::HackWindow window;                // where to draw
    std::int32_t delayMicroseconds = 10000; // time from one frame's start to the next
    std::optional<std::int32_t> amount, speed, full, fps, back;
    std::optional<std::string> display; // -display NAME
    bool help = false;
    bool version = false;
};

// Parses the arguments (without the program name); xscreensaverWindow is the value of
// $XSCREENSAVER_WINDOW, which names the window before -window-id and -root do. Every option
// takes one dash or two. On a bad option or value returns nothing and sets error to a line
// naming it.
std::optional<HackOptions> ParseHackOptions(const std::vector<std::string>& arguments,
                                            const std::optional<std::string>& xscreensaverWindow,
                                            std::string& error);

// A window id as X programs write it: 0x and hexadecimal digits, or decimal digits.
std::optional<std::uint64_t> ParseWindowId(const std::string& text);

extern const char* const Usage;

} // namespace hack
