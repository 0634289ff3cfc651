/*
 * Turns the command line into a FrameOptions in one pass from left to right. Options without a
 * value are handled first; the others take the next argument and hand it to a small parser for its
 * kind, which answers false for text it does not accept. The first error ends the parse with a
 * message, so a caller never gets half-filled options. A check that concerns several options waits
 * until the loop is done.
 */
#include "tools/frame_options.h"

#include "core/convert.h"

#include <cstdio>

namespace tools {

// The 20 ms named here is the step main uses between frames, so the two must change together.
const char* const FrameUsage =
    "Usage: velorin-frames [--screen WxH] [--amount N] [--speed N] [--full 0|1] [--fps 0|1]\n"
    "                      [--back 0|1] [--ini FILE] [--clock HH:MM:SS.mmm] [--frames N]\n"
    "                      [--out FOLDER | --apng FILE] [--bench]\n"
    "Runs the Velorin saver on a desktop of its own, with no display, and writes what its\n"
    "screen shows after each frame as a PNG picture (frame-0000.png, ... in FOLDER, \".\" by\n"
    "default) or as one animated PNG; --bench times the frame loop instead. Virtual time\n"
    "moves 20 ms a frame, so a run repeats. --ini takes the five settings from a settings\n"
    "file instead of --amount, --speed, --full, --fps and --back.\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "See velorin-frames(1).\n";

namespace {

// Empty text and text that begins with a space or '$' are refused before TryStrToInt is asked,
// which leaves value as it was.
bool ParseWhole(const std::string& text, std::int32_t& value) {
    return !text.empty() && text.front() != ' ' && text.front() != '$' &&
           core::TryStrToInt(text, value);
}

bool ParseSwitch(const std::string& text, bool& value) {
    if (text != "0" && text != "1") return false;
    value = text == "1";
    return true;
}

// Splits at the first 'x': "800x600" gives 800 and 600, while "x600" fails on its empty width.
// size is set only once both numbers are within 1 to 16384.
bool ParseScreen(const std::string& text, port::Size& size) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    std::int32_t w = 0, h = 0;
    if (!ParseWhole(text.substr(0, x), w) || !ParseWhole(text.substr(x + 1), h)) return false;
    if (w < 1 || h < 1 || w > 16384 || h > 16384) return false;
    size = {w, h};
    return true;
}

// HH:MM:SS.mmm, each field its exact number of digits.
bool ParseClock(const std::string& text, core::TimeOfDay& clock) {
    // The length is tested first, so the fixed positions read below all lie within the text.
    if (text.size() != 12 || text[2] != ':' || text[5] != ':' || text[8] != '.') return false;
    // Reads digits only, so a sign or a space fails. limit is the first value too large: "23"
    // builds 2, then 23, and passes under 24, but "24" does not. out is written even then, which
    // does no harm because the caller drops the options on failure.
    auto field = [&](std::size_t at, std::size_t digits, int limit, int& out) {
        int value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            value = value * 10 + (text[i] - '0');
        }
        out = value;
        return value < limit;
    };
    return field(0, 2, 24, clock.hours) && field(3, 2, 60, clock.minutes) &&
           field(6, 2, 60, clock.seconds) && field(9, 3, 1000, clock.milliseconds);
}

} // namespace

std::optional<FrameOptions> ParseFrameOptions(const std::vector<std::string>& args,
                                              std::string& error) {
    FrameOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        bool* flag = name == "--bench"     ? &options.bench
                     : name == "--help"    ? &options.help
                     : name == "--version" ? &options.version
                                           : nullptr;
        if (flag) {
            *flag = true;
            continue;
        }
        // The name is checked before the value is looked for, so a misspelt last option is
        // reported as unknown, not as lacking a value.
        const bool known = name == "--screen" || name == "--amount" || name == "--speed" ||
                           name == "--full" || name == "--fps" || name == "--back" ||
                           name == "--clock" || name == "--frames" || name == "--out" ||
                           name == "--ini" || name == "--apng";
        if (!known) {
            error = "unknown option '" + name + "'";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = "option '" + name + "' needs a value";
            return std::nullopt;
        }
        // The next argument is taken whatever it looks like: "--out --bench" names a folder
        // "--bench". The extra step of i keeps it from being read again as an option.
        const std::string& value = args[++i];
        bool ok = true;
        // A repeated option overwrites the earlier value. In the last three branches the comma
        // separates two steps: ok takes the test for empty text, then the text is stored either
        // way.
        if (name == "--screen")
            ok = ParseScreen(value, options.screen);
        else if (name == "--amount")
            ok = ParseWhole(value, options.amount);
        else if (name == "--speed")
            ok = ParseWhole(value, options.speed);
        else if (name == "--full")
            ok = ParseSwitch(value, options.full);
        else if (name == "--fps")
            ok = ParseSwitch(value, options.fps);
        else if (name == "--back")
            ok = ParseSwitch(value, options.back);
        else if (name == "--clock")
            ok = ParseClock(value, options.clock);
        else if (name == "--frames")
            ok = ParseWhole(value, options.frames) && options.frames >= 0 &&
                 options.frames <= 100000;
        else if (name == "--out")
            ok = !value.empty(), options.outDir = value;
        else if (name == "--ini")
            ok = !value.empty(), options.iniFile = value;
        else if (name == "--apng")
            ok = !value.empty(), options.apngFile = value;
        if (!ok) {
            error = "bad value '" + value + "' for option '" + name + "'";
            return std::nullopt;
        }
        // Recorded even when the value equals the default: after "--amount 35" the number alone
        // could not show that it was given.
        if (name == "--amount" || name == "--speed" || name == "--full" || name == "--fps" ||
            name == "--back")
            options.settingGiven = true;
    }
    // Tested after the loop, so the clash is found whichever of the options comes first.
    if (options.iniFile && options.settingGiven) {
        error = "option '--ini' takes the place of --amount, --speed, --full, --fps and --back";
        return std::nullopt;
    }
    return options;
}

} // namespace tools
