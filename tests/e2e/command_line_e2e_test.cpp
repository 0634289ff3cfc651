// The command line before any display: the help, the version, and starts without a switch.
#include <gtest/gtest.h>

#include "tests/e2e/program_process.h"

#include <string>
#include <vector>

namespace {

using e2e::ProgramProcess;
using e2e::Sandbox;

// Milliseconds; a limit for waiting, not a delay, since the wait ends as soon as the child does.
constexpr int Soon = 5000;

// An environment variable set for the children started while this lives.
class WithVariable {
public:
    // Only the pointer to the name is kept, so the name must outlive this object, as a string
    // literal does.
    WithVariable(const char* name, const std::string& value) : name_(name) {
        const char* current = std::getenv(name);
        // Copied before setenv, which may invalidate the text getenv points to.
        saved_ = current ? current : "";
        setenv(name, value.c_str(), 1);
    }
    ~WithVariable() { setenv(name_, saved_.c_str(), 1); }

private:
    const char* name_;
    std::string saved_;
};

// The saver with DISPLAY set to display for the child only.
class WithDisplay : public WithVariable {
public:
    explicit WithDisplay(const std::string& display) : WithVariable("DISPLAY", display) {}
};

// Near misses count as no switch too: a capital "/S", "/s:1" with something attached, and an empty
// first argument. Each must exit with 0 and print nothing, whether DISPLAY is empty or names a
// missing server.
TEST(CommandLineE2E, AnythingButASwitchEndsAtOnceSilentlyWithoutADisplay) {
    struct Case {
        const char* display;
        std::vector<std::string> arguments;
    };
    // ":4999": a display that is not there.
    const Case cases[] = {{"", {}},          {":4999", {"foo"}}, {"", {"/S"}},
                          {":4999", {"-h"}}, {"", {"", "x"}},    {":4999", {"/s:1"}}};
    for (const Case& c : cases) {
        Sandbox sandbox;
        const WithDisplay display(c.display);
        ProgramProcess process(sandbox, c.arguments);
        const std::string label =
            std::string(c.display) + " " + (c.arguments.empty() ? "" : c.arguments.back());
        // On a timeout waitForExit gives an empty optional, which equals no number, so a program
        // that hangs fails here as well.
        EXPECT_EQ(process.waitForExit(Soon), 0) << label;
        EXPECT_EQ(process.output(), "") << label;
    }
}

TEST(CommandLineE2E, HelpAndVersionNeedNoDisplay) {
    Sandbox sandbox;
    const WithDisplay display("");
    ProgramProcess help(sandbox, {"--help"});
    // Waiting for the end first makes sure the output is complete before it is searched.
    ASSERT_EQ(help.waitForExit(Soon), 0);
    for (const char* part : {"/s", "/c", "velorin.ini", "xscreensaver/velorin", "--version"})
        EXPECT_NE(help.output().find(part), std::string::npos) << part << "\n" << help.output();

    ProgramProcess version(sandbox, {"--version"});
    ASSERT_EQ(version.waitForExit(Soon), 0);
    EXPECT_EQ(version.output(), "velorin " VELORIN_VERSION "\n");
}

// What the user is told when no backend can be had, forced or not.
TEST(CommandLineE2E, NoDisplayIsSaidPlainly) {
    struct Case {
        const char* backend;
        const char* display;
        const char* message;
    };
    // With no backend forced the message is the display error alone; with x11 forced the same
    // error follows the variable that asked for it. The last row has no newline, as only the
    // beginning of that message is given.
    const Case cases[] = {
        {"", "", "velorin: cannot open the X display \"\" (DISPLAY is not set)\n"},
        {"", ":4999", "velorin: cannot open the X display \":4999\"\n"},
        {"x11", ":4999",
         "velorin: VELORIN_BACKEND=x11 asks for the X11 backend, which cannot start: cannot open "
         "the X display \":4999\"\n"},
        {"bogus", ":4999", "velorin: VELORIN_BACKEND=\"bogus\" names no display backend"},
    };
    for (const Case& c : cases) {
        Sandbox sandbox;
        const WithDisplay display(c.display);
        // Both variables are set before the process is made, because a child gets its environment
        // when it starts.
        const WithVariable backend("VELORIN_BACKEND", c.backend);
        ProgramProcess process(sandbox, {"/s"});
        EXPECT_EQ(process.waitForExit(Soon), 1) << c.backend << " " << c.display;
        // rfind from position 0 can match only at the start, so the output must begin with the
        // message and may go on after it.
        EXPECT_EQ(process.output().rfind(c.message, 0), 0u) << process.output();
    }
}

} // namespace
