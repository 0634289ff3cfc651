#pragma once
// The XScreenSaver daemon runs, and its settings program lists, only the screen savers named in
// the "programs:" list of the user's ~/.xscreensaver (or, while the user has none, of the
// daemon's own defaults). Adding the hack there is an edit of that text: everything else in the
// file stays byte for byte.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hack {

// Whether the programs: list in a settings file's text names a program called velorin (enabled
// or not, by any path); nothing when the text holds no programs: list.
std::optional<bool> ListsVelorin(std::string_view text);

// The text with command added as the last entry of its programs: list, each byte of it as it
// was around the insertion; nothing when the text holds no programs: list.
std::optional<std::string> WithProgram(std::string_view text, std::string_view command);

// The programs: list of the daemon's defaults (an app-defaults file, whose resource is
// "*programs:"), as a line of a settings file, its entries byte for byte; nothing without one.
std::optional<std::string> ProgramsOfDefaults(std::string_view defaults);

// The programs: entry's command for the hack at this path: its bare name where the daemon
// looks for hacks of its own (the folder that holds its helper programs), else its full path.
std::string HackCommand(const std::filesystem::path& hack);

struct ListChange {
    enum class Outcome { Added, AlreadyListed, Failed } outcome = Outcome::Failed;
    std::string message; // one line for the user
};

// Adds command to the list in settingsFile (following a symbolic link to its file), written
// atomically; changes nothing when velorin is listed already. With no settings file yet, the
// file made holds the first of systemDefaults' lists, with command added.
ListChange AddToXScreenSaverList(const std::filesystem::path& settingsFile,
                                 const std::vector<std::filesystem::path>& systemDefaults,
                                 std::string_view command);

// Where the daemon's defaults live, the likeliest first.
std::vector<std::filesystem::path> SystemDefaultsFiles();

// velorin --add-to-xscreensaver: adds the hack at this path to $HOME/.xscreensaver and says
// what it did; the exit code.
int AddHackToXScreenSaver(const std::filesystem::path& hack);

} // namespace hack
