// The command line before any display: the help, the version, and starts without a switch.
#include <gtest/gtest.h>

#include "tests/e2e/program_process.h"

#include <string>
#include <vector>

namespace {

using e2e::ProgramProcess;
using e2e::Sandbox;

constexpr int Soon = 5000;

// The saver with DISPLAY set to display for the child only.
class WithDisplay {
public:
    explicit WithDisplay(const std::string& display) {
        const char* current = std::getenv("DISPLAY");
        saved_ = current ? current : "";
        setenv("DISPLAY", display.c_str(), 1);
    }
    ~WithDisplay() { setenv("DISPLAY", saved_.c_str(), 1); }

private:
    std::string saved_;
};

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
        EXPECT_EQ(process.waitForExit(Soon), 0) << label;
        EXPECT_EQ(process.output(), "") << label;
    }
}

TEST(CommandLineE2E, HelpAndVersionNeedNoDisplay) {
    Sandbox sandbox;
    const WithDisplay display("");
    ProgramProcess help(sandbox, {"--help"});
    ASSERT_EQ(help.waitForExit(Soon), 0);
    for (const char* part : {"/s", "/c", "velorin.ini", "xscreensaver/velorin", "--version"})
        EXPECT_NE(help.output().find(part), std::string::npos) << part << "\n" << help.output();

    ProgramProcess version(sandbox, {"--version"});
    ASSERT_EQ(version.waitForExit(Soon), 0);
    EXPECT_EQ(version.output(), "velorin " VELORIN_VERSION "\n");
}

} // namespace
