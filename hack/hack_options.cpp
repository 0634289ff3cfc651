/*
 * Turns the hack's command line into a HackOptions, or into nothing and one line of error text.
 * ParseHackOptions walks the arguments once: plain switches are looked up in a table, and the
 * options that need a value consume the argument after them. The window choices are only collected
 * on the way and settled after the walk, because their rank does not depend on the order they were
 * given in. ParseWindowId checks the ids from the command line and from the environment alike.
 */
#include "hack/hack_options.h"

#include "core/convert.h"

#include <cctype>
#include <string_view>

namespace hack {

const char* const Usage =
    "Usage: velorin [-root | -window-id ID] [-delay MICROSECONDS] [-amount N] [-speed N]\n"
    "               [-full | -windowed] [-fps | -no-fps] [-back | -no-back] [-display NAME]\n"
    "       velorin -help | -version\n"
    "Velorin's star field as an XScreenSaver hack. It draws into the window named by\n"
    "$XSCREENSAVER_WINDOW or -window-id, or into the root window with -root, else into a\n"
    "window of its own that Escape or q closes. Its settings are its options alone (velorin.ini\n"
    "is for velorin /s): 35 stars, speed 1, the windowed inset, no counter and no backdrop\n"
    "dots when not given. -delay is the time from one frame's start to the next (default\n"
    "10000; 0: as fast as the machine allows). Options take one dash or two.\n";

std::optional<std::uint64_t> ParseWindowId(const std::string& text) {
    std::string_view digits = text;
    int base = 10;
    // The prefix counts only with something after it: a bare "0x" stays decimal and is refused at
    // its x.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    // Ten digits of either base fit in 64 bits, so the sum below cannot wrap before the range
    // check. Leading zeros count towards the ten.
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        // The ctype functions are undefined for a negative char, so they get the unsigned value.
        const auto byte = static_cast<unsigned char>(c);
        int digit = 0;
        if (std::isdigit(byte)) {
            digit = c - '0';
        } else if (base == 16 && std::isxdigit(byte)) {
            digit = std::tolower(byte) - 'a' + 10;
        } else {
            return std::nullopt;
        }
        // For "0x1F": 1, then 1 * 16 + 15 = 31.
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    // X resource ids are 29 bits; 0 is no window.
    if (value == 0 || value > 0x1FFFFFFF) return std::nullopt;
    return value;
}

namespace {

// The setting is a pointer to a member, so one loop can write whichever field a row names. Both
// rows of a pair write the same field, and the later option on the command line wins.
struct Switch {
    const char* name;
    std::optional<std::int32_t> HackOptions::*setting;
    std::int32_t value;
};

const Switch Switches[] = {
    {"full", &HackOptions::full, 1}, {"windowed", &HackOptions::full, 0},
    {"fps", &HackOptions::fps, 1},   {"no-fps", &HackOptions::fps, 0},
    {"back", &HackOptions::back, 1}, {"no-back", &HackOptions::back, 0},
};

} // namespace

std::optional<HackOptions> ParseHackOptions(const std::vector<std::string>& arguments,
                                            const std::optional<std::string>& xscreensaverWindow,
                                            std::string& error) {
    HackOptions options;
    bool root = false;
    std::optional<std::uint64_t> windowId;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string_view name = argument;
        if (name.size() < 2 || name[0] != '-') {
            error = "unknown argument '" + argument + "'";
            return std::nullopt;
        }
        // "--root" loses two characters and "-root" one. A bare "--" loses only one, and the "-"
        // left over matches no option.
        name.remove_prefix(name.size() > 2 && name[1] == '-' ? 2 : 1);
        // Takes the next argument whatever it looks like, so in "-amount -5" the -5 is a value.
        // Moving i on keeps the loop from reading it as an option, while argument still refers to
        // the option itself for the error messages.
        const auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return std::nullopt;
            }
            return arguments[++i];
        };
        bool matched = false;
        for (const Switch& s : Switches) {
            if (name == s.name) {
                options.*(s.setting) = s.value;
                matched = true;
            }
        }
        if (matched) continue;
        if (name == "help" || name == "h") {
            // The walk goes on, so a bad argument after -help still fails the parse.
            options.help = true;
        } else if (name == "version") {
            options.version = true;
        } else if (name == "root") {
            root = true;
        } else if (name == "window-id") {
            const auto text = value();
            if (!text) return std::nullopt;
            // Checked at once, so a malformed id is an error even when the environment's window is
            // the one used.
            windowId = ParseWindowId(*text);
            if (!windowId) {
                error = argument + ": '" + *text + "' is not a window id";
                return std::nullopt;
            }
        } else if (name == "display") {
            options.display = value();
            if (!options.display) return std::nullopt;
        } else if (name == "amount" || name == "speed" || name == "delay") {
            const auto text = value();
            if (!text) return std::nullopt;
            std::int32_t number = 0;
            // Only the delay has a lower bound here; a negative amount or speed is passed on.
            if (!core::TryStrToInt(*text, number) || (name == "delay" && number < 0)) {
                error = argument + ": '" + *text + "' is not a valid " +
                        (name == "delay" ? "delay in microseconds" : "integer value");
                return std::nullopt;
            }
            if (name == "amount") options.amount = number;
            if (name == "speed") options.speed = number;
            if (name == "delay") options.delayMicroseconds = number;
        } else {
            error = "unknown option '" + argument + "'";
            return std::nullopt;
        }
    }
    // An empty variable counts as unset. A malformed one fails the parse and does not fall back to
    // -window-id or -root.
    if (xscreensaverWindow && !xscreensaverWindow->empty()) {
        const auto id = ParseWindowId(*xscreensaverWindow);
        if (!id) {
            error = "XSCREENSAVER_WINDOW: '" + *xscreensaverWindow + "' is not a window id";
            return std::nullopt;
        }
        options.window = {port::HackWindow::Kind::Foreign, *id};
    } else if (windowId) {
        options.window = {port::HackWindow::Kind::Foreign, *windowId};
    } else if (root) {
        options.window.kind = port::HackWindow::Kind::Root;
    } else {
        options.window.kind = port::HackWindow::Kind::Own;
    }
    return options;
}

} // namespace hack
