#include "hack/xscreensaver_list.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace hack {

namespace {

namespace fs = std::filesystem;

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (IsBlank(text.front()) || text.front() == '\r')) text.remove_prefix(1);
    while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// A line that ends in an odd number of backslashes goes on in the next one.
bool Continues(std::string_view line) {
    std::size_t backslashes = 0;
    while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\') ++backslashes;
    return backslashes % 2 == 1;
}

// A resource of a settings file: its name, and its value over one or more lines.
struct Resource {
    std::size_t valueStart = 0;    // just after the colon
    std::size_t lastLineStart = 0; // the start of its last line
    std::size_t end = 0;           // the end of its last line, before the newline
    bool oneLine = true;
    std::string value; // the lines joined, without the backslash and newline between them
};

// The programs list of a settings file ("programs:") or of the daemon's defaults
// ("*programs:", "XScreenSaver.programs:").
std::optional<Resource> FindPrograms(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t start = position;
        std::size_t lineEnd = text.find('\n', position);
        if (lineEnd == std::string_view::npos) lineEnd = text.size();
        std::string_view first = text.substr(start, lineEnd - start);
        const std::string_view content = Trimmed(first);
        const std::size_t colon = first.find(':');
        const bool comment = !content.empty() && (content.front() == '#' || content.front() == '!');
        Resource resource;
        resource.lastLineStart = start;
        resource.end = lineEnd;
        // The lines it runs over.
        if (!comment) {
            while (Continues(text.substr(resource.lastLineStart,
                                         resource.end - resource.lastLineStart)) &&
                   resource.end < text.size()) {
                resource.lastLineStart = resource.end + 1;
                resource.end = text.find('\n', resource.lastLineStart);
                if (resource.end == std::string_view::npos) resource.end = text.size();
                resource.oneLine = false;
            }
        }
        position = resource.end + 1;
        if (comment || colon == std::string_view::npos) continue;
        const std::string_view key = Trimmed(first.substr(0, colon));
        const bool programs =
            key == "programs" || key.ends_with("*programs") || key.ends_with(".programs");
        if (!programs) continue;
        resource.valueStart = start + colon + 1;
        // Joined as the daemon reads it: each line's continuation taken away.
        std::size_t from = resource.valueStart;
        while (from <= resource.end) {
            std::size_t to = text.find('\n', from);
            if (to == std::string_view::npos || to > resource.end) to = resource.end;
            std::string_view line = text.substr(from, to - from);
            if (Continues(line)) line.remove_suffix(1);
            resource.value += line;
            if (to >= resource.end) break;
            from = to + 1;
        }
        return resource;
    }
    return std::nullopt;
}

// The entries of a list's value, split at its "\n"s.
std::vector<std::string_view> Entries(std::string_view value) {
    std::vector<std::string_view> entries;
    for (std::size_t at = 0;;) {
        const std::size_t next = value.find("\\n", at);
        entries.push_back(value.substr(at, next == std::string_view::npos ? next : next - at));
        if (next == std::string_view::npos) break;
        at = next + 2;
    }
    return entries;
}

// The program an entry runs: after an optional "-" (turned off), a visual ("GL:") and a quoted
// name, the first word, without its folder.
std::string_view ProgramOf(std::string_view entry) {
    entry = Trimmed(entry);
    if (!entry.empty() && entry.front() == '-') entry = Trimmed(entry.substr(1));
    const std::size_t word = entry.find_first_of(" \t");
    if (word != std::string_view::npos && word > 0 && entry[word - 1] == ':')
        entry = Trimmed(entry.substr(word));
    if (!entry.empty() && entry.front() == '"') {
        const std::size_t close = entry.find('"', 1);
        entry =
            close == std::string_view::npos ? std::string_view{} : Trimmed(entry.substr(close + 1));
    }
    if (!entry.empty() && (entry.front() == '\'' || entry.front() == '"')) {
        // A quoted path, spaces and all.
        const std::size_t close = entry.find(entry.front(), 1);
        entry = entry.substr(1, close == std::string_view::npos ? close : close - 1);
    } else {
        entry = entry.substr(0, entry.find_first_of(" \t"));
    }
    const std::size_t slash = entry.rfind('/');
    return slash == std::string_view::npos ? entry : entry.substr(slash + 1);
}

std::optional<std::string> ReadWhole(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (file.bad()) return std::nullopt;
    return bytes.str();
}

// Writes text in place of path in one step: a file beside it, then a rename over it. mode is
// the new file's; the old file is never half written.
bool WriteAtomically(const fs::path& path, const std::string& text, mode_t mode,
                     std::string& error) {
    std::string name = ".";
    name += path.filename().string();
    name += ".XXXXXX";
    std::string temporary = (path.parent_path() / name).string();
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        error = "cannot write beside " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    bool written = fchmod(descriptor, mode) == 0;
    for (std::size_t done = 0; written && done < text.size();) {
        const ssize_t count = write(descriptor, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        written = count > 0;
        if (written) done += static_cast<std::size_t>(count);
    }
    written = written && fsync(descriptor) == 0;
    const int saved = errno;
    written = close(descriptor) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path.string() + ": " + std::strerror(written ? errno : saved);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

std::optional<bool> ListsVelorin(std::string_view text) {
    const auto programs = FindPrograms(text);
    if (!programs) return std::nullopt;
    for (const std::string_view entry : Entries(programs->value))
        if (ProgramOf(entry) == "velorin") return true;
    return false;
}

std::optional<std::string> WithProgram(std::string_view text, std::string_view command) {
    const auto programs = FindPrograms(text);
    if (!programs) return std::nullopt;
    // As the settings program writes an entry: indented, and ended with "\n".
    const std::string entry = "\t\t\t\t" + std::string(command) + "\t\t\t\t    \\n";
    const std::string_view value = Trimmed(programs->value);
    const bool separated = value.empty() || value.ends_with("\\n");
    const std::string_view last =
        text.substr(programs->lastLineStart, programs->end - programs->lastLineStart);
    std::string result(text);
    if (!programs->oneLine && Trimmed(last).empty() && separated) {
        // The list ends in an empty line: the entry goes in before it.
        result.insert(programs->lastLineStart, entry + "\\\n");
        return result;
    }
    // After the last entry; before a backslash that ends the file, which then goes on after ours.
    std::size_t at = programs->end;
    if (at == text.size() && Continues(last)) --at;
    result.insert(at, std::string(separated ? "" : "\\n") + "\\\n" + entry);
    return result;
}

std::optional<std::string> ProgramsOfDefaults(std::string_view defaults) {
    const auto programs = FindPrograms(defaults);
    if (!programs) return std::nullopt;
    return "programs:" +
           std::string(
               defaults.substr(programs->valueStart, programs->end - programs->valueStart)) +
           "\n";
}

std::string HackCommand(const fs::path& hack) {
    std::error_code ignored;
    // Every install of the daemon puts this helper among its hacks.
    if (fs::exists(hack.parent_path() / "xscreensaver-getimage", ignored))
        return hack.filename().string() + " --root";
    std::string path = hack.string();
    if (path.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") !=
        std::string::npos) {
        // The daemon hands the entry to the shell.
        std::string quoted = "'";
        for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        path = quoted + "'";
    }
    return path + " --root";
}

ListChange AddToXScreenSaverList(const fs::path& settingsFile,
                                 const std::vector<fs::path>& systemDefaults,
                                 std::string_view command) {
    std::error_code error;
    // A link (a dotfiles folder's) keeps pointing at the file it points at: that file changes.
    fs::path target = settingsFile;
    if (fs::is_symlink(settingsFile, error)) target = fs::weakly_canonical(settingsFile, error);
    const bool exists = fs::exists(target, error);
    std::optional<std::string> text;
    mode_t mode = 0644;
    if (exists) {
        text = ReadWhole(target);
        struct stat status {};
        if (!text || stat(target.c_str(), &status) != 0)
            return {ListChange::Outcome::Failed, "cannot read " + target.string()};
        mode = status.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0644 & ~mask;
    }

    const std::optional<bool> listed = text ? ListsVelorin(*text) : std::nullopt;
    if (listed && *listed)
        return {ListChange::Outcome::AlreadyListed,
                "Velorin is in the list of " + target.string() + " already: nothing to do."};
    std::string edited;
    if (listed) {
        edited = *text;
    } else {
        // No list of the user's yet: the daemon uses its own, which becomes the user's.
        std::optional<std::string> system;
        fs::path from;
        for (const fs::path& candidate : systemDefaults) {
            const auto defaults = ReadWhole(candidate);
            if (defaults) system = ProgramsOfDefaults(*defaults);
            if (system) {
                from = candidate;
                break;
            }
        }
        if (!system)
            return {
                ListChange::Outcome::Failed,
                "cannot find XScreenSaver's list of screen savers (is xscreensaver installed?)"};
        if (ListsVelorin(*system).value_or(false))
            return {ListChange::Outcome::AlreadyListed,
                    "Velorin is in XScreenSaver's own list already: nothing to do."};
        if (text) {
            edited = *text;
            if (!edited.empty() && edited.back() != '\n') edited += '\n';
            edited += "\n";
        } else {
            edited = "# XScreenSaver's settings. The list of screen savers is the one of\n# " +
                     from.string() + ", with Velorin added.\n\n";
        }
        edited += *system;
    }
    const auto added = WithProgram(edited, command);
    if (!added) return {ListChange::Outcome::Failed, "cannot edit the list of " + target.string()};
    std::string failure;
    if (!WriteAtomically(target, *added, mode, failure))
        return {ListChange::Outcome::Failed, failure};
    return {ListChange::Outcome::Added, "Added Velorin to the list of screen savers in " +
                                            target.string() +
                                            "; pick it in xscreensaver-settings."};
}

std::vector<fs::path> SystemDefaultsFiles() {
    return {"/etc/X11/app-defaults/XScreenSaver", "/usr/share/X11/app-defaults/XScreenSaver",
            "/usr/lib/X11/app-defaults/XScreenSaver"};
}

int AddHackToXScreenSaver(const fs::path& hack) {
    std::error_code error;
    if (!fs::is_regular_file(hack, error)) {
        std::fprintf(stderr, "velorin: the XScreenSaver hack is not installed at %s\n",
                     hack.c_str());
        return 1;
    }
    // Where the daemon looks: $HOME, else the account's home.
    const char* home = std::getenv("HOME");
    std::string folder = home && *home ? home : "";
    if (folder.empty()) {
        if (const passwd* account = getpwuid(getuid()); account && account->pw_dir)
            folder = account->pw_dir;
    }
    if (folder.empty()) {
        std::fputs("velorin: no home folder to find ~/.xscreensaver in\n", stderr);
        return 1;
    }
    const ListChange change = AddToXScreenSaverList(fs::path(folder) / ".xscreensaver",
                                                    SystemDefaultsFiles(), HackCommand(hack));
    if (change.outcome == ListChange::Outcome::Failed) {
        std::fprintf(stderr, "velorin: %s\n", change.message.c_str());
        return 1;
    }
    std::printf("%s\n", change.message.c_str());
    return 0;
}

} // namespace hack
