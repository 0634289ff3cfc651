// velorin as an XScreenSaver hack: the saver's frames in the window the daemon gives it.
#include "hack/hack_options.h"
#include "hack/hack_run.h"
#include "port/native.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// A standard stream that was closed is /dev/null, before anything else takes its descriptor:
// else the X connection could become standard error, and error text go into it.
void OpenMissingStandardStreams() {
    for (int descriptor = 0; descriptor <= 2; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
        // The lowest free descriptor is this one; anything else is not ours to keep.
        if (opened >= 0 && opened != descriptor) close(opened);
    }
}

} // namespace

int main(int argc, char** argv) {
    OpenMissingStandardStreams();
    const std::vector<std::string> arguments(argv, argv + argc);
    const char* xscreensaverWindow = std::getenv("XSCREENSAVER_WINDOW");
    std::string error;
    const auto options = hack::ParseHackOptions(
        std::vector<std::string>(arguments.begin() + (argc > 0 ? 1 : 0), arguments.end()),
        xscreensaverWindow ? std::optional<std::string>(xscreensaverWindow) : std::nullopt, error);
    if (!options) {
        hack::ReportError(error);
        return 1;
    }
    if (options->help) {
        std::fputs(hack::Usage, stdout);
        return 0;
    }
    if (options->version) {
        std::fputs("velorin " VELORIN_VERSION "\n", stdout);
        return 0;
    }
    if (options->display) setenv("DISPLAY", options->display->c_str(), 1);

    std::unique_ptr<port::Platform> platform;
    try {
        platform = port::CreateNativePlatform(arguments, options->window);
    } catch (const std::exception& failure) {
        hack::ReportError(failure.what());
        return 1;
    }
    port::SetCurrent(platform.get());
    const int exitCode = hack::RunHack(*options);
    // Ending already, with our status: the daemon's signal may come only now (its window's end
    // can be what ended us), and it must not cut the ending short and become the status.
    sigset_t ending;
    sigemptyset(&ending);
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, number);
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    port::SetCurrent(nullptr);
    return exitCode;
}
