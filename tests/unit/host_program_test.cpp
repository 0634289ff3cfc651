/*
 * Checks the host platform against the real process and the real clocks, so the expected values
 * are worked out from the same sources by other means. Outside Windows a host is built from a
 * given argv, and its path, title and first argument are compared. The clock tests read a standard
 * clock next to the host's own and allow for the time that passes between the readings. The time
 * zone is process-wide state, so the test that changes it puts it back.
 */
#include "host_under_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

#ifndef _WIN32
using HostWithArguments = testing_host::HostUnderTest;

struct ProgramCase {
    std::vector<std::string> argv;
    std::string fileName;
    std::string title;
    // Empty when there is none.
    std::string firstArgument;
};

TEST(HostProgram, TitleAndFirstArgumentComeFromArgv) {
    // The title ends at the first dot, so Night.Sky.scr gives Night, while the file name keeps
    // both. A name in capitals is lowered after its first letter; others stay as written. An empty
    // argument is passed over.
    const ProgramCase cases[] = {
        {{"/usr/bin/velorin", "/s"}, "velorin", "velorin", "/s"},
        {{"./Night.Sky.scr", "", "/c"}, "Night.Sky.scr", "Night", "/c"},
        {{"/opt/VELORIN", "/p", "1234"}, "VELORIN", "Velorin", "/p"},
        {{"velorin"}, "velorin", "velorin", ""},
    };
    for (const ProgramCase& c : cases) {
        HostWithArguments host(c.argv);
        EXPECT_EQ(host.programPath(), c.argv.front());
        EXPECT_EQ(host.programFileName(), c.fileName) << c.argv.front();
        EXPECT_EQ(host.applicationTitle(host.programPath()), c.title) << c.argv.front();
        EXPECT_EQ(host.firstArgument(), c.firstArgument) << c.argv.front();
    }
}

// Without argv[0] the path is the executable's own: here the test program's.
TEST(HostProgram, MissingArgv0FallsBackToTheExecutable) {
    const std::string executable = std::filesystem::read_symlink("/proc/self/exe").string();
    // An empty argv[0] and no argv at all must both give the executable. In the first, /s is still
    // the first argument.
    for (const auto& argv : {std::vector<std::string>{"", "/s"}, std::vector<std::string>{}}) {
        HostWithArguments host(argv);
        EXPECT_EQ(host.programPath(), executable);
        EXPECT_EQ(host.programFileName(), "velorin_unit_tests");
        EXPECT_EQ(host.applicationTitle(host.programPath()), "velorin_unit_tests");
        EXPECT_EQ(host.firstArgument(), argv.empty() ? "" : "/s");
    }
}
#endif

TEST(HostClock, TickCountCountsMilliseconds) {
    testing_host::HostUnderTest host;
    // These readings enclose both tick counts, so the span between them is an upper bound however
    // long the sleep overruns.
    const auto before = std::chrono::steady_clock::now();
    const std::uint32_t start = host.tickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::uint32_t end = host.tickCount();
    const auto after = std::chrono::steady_clock::now();
    const auto outer =
        std::chrono::duration_cast<std::chrono::milliseconds>(after - before).count();
    // Unsigned subtraction gives the right span even if the count wraps in between.
    const std::uint32_t elapsed = end - start;
#ifdef _WIN32
    // GetTickCount moves in steps of the system timer, about 16 ms.
    constexpr std::uint32_t step = 17;
#else
    // Whole milliseconds can make a span look one longer: from 10.9 to 61.0 is 50.1 ms, but the
    // counts 10 and 61 are 51 apart.
    constexpr std::uint32_t step = 1;
#endif
    EXPECT_GE(elapsed + step, 50u);
    EXPECT_LE(elapsed, static_cast<std::uint32_t>(outer) + step);
}

TEST(HostClock, TimeOfDayIsUtc) {
    testing_host::HostUnderTest host;
#ifndef _WIN32
    // A zone far from UTC, so that local time could not pass for it.
    const char* zone = std::getenv("TZ");
    // A TZ that is set but empty differs from one that is not set, so the text alone would not
    // tell what to restore.
    const bool hadZone = zone != nullptr;
    // Copied because setenv may invalidate the pointer getenv gave.
    const std::string savedZone = hadZone ? zone : "";
    ::setenv("TZ", "XYZ-5:45", 1);
    ::tzset();
#endif
    // Read before the host's clock, so the reported time can be later than the expected one but
    // not earlier.
    const std::time_t now = std::time(nullptr);
    const core::TimeOfDay time = host.utcTimeOfDay();
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    EXPECT_GE(time.milliseconds, 0);
    EXPECT_LT(time.milliseconds, 1000);
    const int expected = (utc.tm_hour * 60 + utc.tm_min) * 60 + utc.tm_sec;
    const int reported = (time.hours * 60 + time.minutes) * 60 + time.seconds;
    // A second may tick between the two readings, also across midnight.
    const int apart = (reported - expected + 86400) % 86400;
    // From 23:59:59 to 0:00:00 gives (0 - 86399 + 86400) % 86400 = 1, which passes. A report one
    // second early gives 86399 and fails.
    EXPECT_LE(apart, 1) << time.hours << ":" << time.minutes << ":" << time.seconds;
#ifndef _WIN32
    // The checks above are EXPECTs, which do not leave the test, so the zone is restored after a
    // failed one too.
    if (hadZone) {
        ::setenv("TZ", savedZone.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
#endif
}

} // namespace
