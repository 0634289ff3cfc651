// The entry point: the command line people expect, then the native platform and the program.
#include "app/program.h"
#include "core/cmdline.h"
#include "port/native.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include "hack/xscreensaver_list.h"

#include <filesystem>

namespace {

// VELORIN_HACK_PATH joins the text by literal concatenation, so it must be defined as a string
// literal.
constexpr const char* Usage =
    "Usage: velorin /s | /c\n"
    "A star field screen saver.\n"
    "\n"
    "  /s         run the saver on the whole screen; a key, a click or a move of the\n"
    "             mouse ends it\n"
    "  /c         open the settings dialog\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --add-to-xscreensaver\n"
    "             add the XScreenSaver hack to your list of screen savers (~/.xscreensaver)\n"
    "Anything else as the first argument, or nothing, ends at once and shows nothing.\n"
    "\n"
    "Settings: velorin.ini in $XDG_CONFIG_HOME/velorin/ (~/.config/velorin/ when unset).\n"
    "The XScreenSaver hack: " VELORIN_HACK_PATH "\n"
    "(its options: " VELORIN_HACK_PATH " --help). See velorin(6).\n";

// Done before the display is opened: neither the help nor a start without a switch needs one.
// Returns true, with the exit code, when the program has nothing more to do.
bool HandledWithoutDisplay(const std::vector<std::string>& arguments, int& exitCode) {
    // Skipping argv[0] needs at least one element, which main makes sure of before calling. Empty
    // arguments are passed over, so an empty one followed by /s still counts as /s.
    const std::string first =
        core::FirstArgument(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    if (first == "--add-to-xscreensaver") {
        // The link names the running binary itself, whatever argv[0] says, so the hack's path can
        // be built from its folder. lexically_normal then folds any ".." by text alone.
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
        exitCode = hack::AddHackToXScreenSaver(
            (self.parent_path() / VELORIN_HACK_FROM_BIN).lexically_normal());
        return true;
    }
    if (first == "--help") {
        std::fputs(Usage, stdout);
        return true;
    }
    if (first == "--version") {
        std::fputs("velorin " VELORIN_VERSION "\n", stdout);
        return true;
    }
    // /c and /s go on to the display; any other text ends here with exitCode as the caller set it,
    // which is 0.
    return first != "/c" && first != "/s";
}

} // namespace
#endif

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
#ifndef _WIN32
    int handledCode = 0;
    if (arguments.empty() || HandledWithoutDisplay(arguments, handledCode)) return handledCode;
#endif
    std::unique_ptr<port::Platform> platform;
    try {
        platform = port::CreateNativePlatform(arguments);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    // The registered pointer is a raw one and platform is destroyed when main returns, so the
    // registration is cleared before that.
    port::SetCurrent(platform.get());
    const int exitCode = app::RunProgram(*platform);
    port::SetCurrent(nullptr);
    return exitCode;
}
