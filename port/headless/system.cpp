// What the host would tell about the program and the machine, taken from the options instead:
// the program's path and arguments, the time of day, the running-copy lock and the folder of
// the profile files.
#include "core/cmdline.h"
#include "core/title.h"
#include "port/headless/headless_platform.h"

#include <stdexcept>

namespace port {
namespace {

constexpr std::int64_t MillisecondsPerDay = 24LL * 60 * 60 * 1000;

// Hands back the reference it was given, so the constructor can check the options inside its
// initializer list, before the base class is built from them.
const HeadlessPlatform::Options& Checked(const HeadlessPlatform::Options& options) {
    const core::TimeOfDay& clock = options.clock;
    if (clock.hours < 0 || clock.hours > 23 || clock.minutes < 0 || clock.minutes > 59 ||
        clock.seconds < 0 || clock.seconds > 59 || clock.milliseconds < 0 ||
        clock.milliseconds > 999) {
        throw std::invalid_argument("headless: the start clock " + std::to_string(clock.hours) +
                                    ":" + std::to_string(clock.minutes) + ":" +
                                    std::to_string(clock.seconds) + "." +
                                    std::to_string(clock.milliseconds) + " is not a time of day");
    }
    // Zero is accepted for either side.
    if (options.screen.width < 0 || options.screen.height < 0) {
        throw std::invalid_argument("headless: the screen size must not be negative");
    }
    return options;
}

std::vector<std::string> CommandLineOf(const HeadlessPlatform::Options& options) {
    std::vector<std::string> argv{options.programPath};
    argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
    return argv;
}

// 01:02:03.004 gives ((1 * 60 + 2) * 60 + 3) * 1000 + 4 = 3723004.
std::int64_t MillisecondOfDay(const core::TimeOfDay& time) {
    return ((std::int64_t{time.hours} * 60 + time.minutes) * 60 + time.seconds) * 1000 +
           time.milliseconds;
}

} // namespace

HeadlessPlatform::HeadlessPlatform() : HeadlessPlatform(Options{}) {}

// The order matters: the base reads options before they are moved into options_, and screen_ reads
// options_ because the parameter has been moved from by then. It relies on options_ being declared
// before screen_.
HeadlessPlatform::HeadlessPlatform(Options options)
    : HostPlatform(CommandLineOf(Checked(options))), options_(std::move(options)),
      screen_(options_.screen) {}

core::TimeOfDay HeadlessPlatform::utcTimeOfDay() {
    // The elapsed time is cut to one day before the sum and the sum is cut again to pass midnight:
    // a start of 23:59:59.500 with 1000 ms elapsed gives 86400500, then 500, which is
    // 00:00:00.500.
    const std::int64_t elapsedOfDay = static_cast<std::int64_t>(nowMs_ % MillisecondsPerDay);
    const std::int64_t now = (MillisecondOfDay(options_.clock) + elapsedOfDay) % MillisecondsPerDay;
    core::TimeOfDay time;
    time.hours = static_cast<int>(now / 3'600'000);
    time.minutes = static_cast<int>(now / 60'000 % 60);
    time.seconds = static_cast<int>(now / 1000 % 60);
    time.milliseconds = static_cast<int>(now % 1000);
    return time;
}

std::string HeadlessPlatform::programPath() {
    return options_.programPath;
}

std::string HeadlessPlatform::programFileName() {
    const std::string& path = options_.programPath;
    // Either kind of slash counts, whichever system this runs on. A path ending in a separator
    // gives an empty name.
    const std::size_t lastSeparator = path.find_last_of("/\\");
    return lastSeparator == std::string::npos ? path : path.substr(lastSeparator + 1);
}

std::string HeadlessPlatform::firstArgument() {
    return core::FirstArgument(options_.arguments);
}

std::string HeadlessPlatform::applicationTitle(std::string_view programPath) {
    return core::ApplicationTitle(programPath, core::PortableTitleSteps(), false);
}

// A name stays taken while any handle to it is open, as a named mutex does.
LockHandle HeadlessPlatform::createNamedLock(std::string_view name, bool& alreadyExisted) {
    // Set before the failure check, so the caller gets a definite false along with handle 0. Real
    // handles start at 1.
    alreadyExisted = false;
    if (lockFails_) return 0;
    const std::string key(name);
    alreadyExisted = heldByOtherCopies_.count(key) != 0;
    // The locks are keyed by handle, so the name has to be searched for. A taken name still gets a
    // new handle of its own, and it stays taken until each of those handles is closed.
    for (const auto& open : openLocks_) {
        if (open.second == key) alreadyExisted = true;
    }
    const LockHandle handle = nextLock_++;
    openLocks_.emplace(handle, key);
    return handle;
}

void HeadlessPlatform::closeLock(LockHandle lock) {
    openLocks_.erase(lock);
}

std::string HeadlessPlatform::windowsDirectory(std::size_t room) {
    if (options_.windowsDirectory.empty()) return HostPlatform::windowsDirectory(room);
    // Without this, room - 1 would wrap to the largest size_t and the full path would come back.
    // Otherwise at most room - 1 characters are returned: room 5 cuts "/windows" to "/win".
    if (room == 0) return {};
    return options_.windowsDirectory.substr(0, room - 1);
}

} // namespace port
