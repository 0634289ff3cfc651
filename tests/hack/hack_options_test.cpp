// The hack's command line: which window, which settings, and what it refuses.
#include "hack/hack_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Kind = port::HackWindow::Kind;

// One table drives the whole choice of window, and each row goes through ParseHackOptions with its
// own arguments and variable.
TEST(HackOptions, WindowsAndSettingsWithOneDashOrTwo) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> variable;
        Kind kind;
        std::uint64_t window;
    };
    // A variable with text outranks both -root and -window-id: with "4194311" set, the argument 7
    // is ignored. An empty variable counts as none, so -root stands. -window-id also wins over a
    // -root that comes after it.
    const Case cases[] = {
        {{}, std::nullopt, Kind::Own, 0},
        {{"-root"}, std::nullopt, Kind::Root, 0},
        {{"--root"}, std::nullopt, Kind::Root, 0},
        {{"-window-id", "0x2A"}, std::nullopt, Kind::Foreign, 42},
        {{"--window-id", "42", "-root"}, std::nullopt, Kind::Foreign, 42},
        {{"-root"}, "0x400007", Kind::Foreign, 0x400007},
        {{"-window-id", "7"}, "4194311", Kind::Foreign, 4194311},
        {{"-root"}, "", Kind::Root, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto options = hack::ParseHackOptions(c.arguments, c.variable, error);
        // Stops the test on a refusal, since the lines below read through the optional.
        ASSERT_TRUE(options) << error;
        EXPECT_EQ(options->window.kind, c.kind) << c.arguments.size();
        EXPECT_EQ(options->window.foreign, c.window);
    }

    // With no settings given, only the delay has a value, 10000 microseconds; the rest stay unset.
    std::string error;
    const auto none = hack::ParseHackOptions({"-root"}, std::nullopt, error);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->delayMicroseconds, 10000);
    EXPECT_FALSE(none->amount || none->speed || none->full || none->fps || none->back);

    // A blank before a number is accepted, and $FF is 15 * 16 + 15 = 255. -windowed and --full set
    // the same option, as do -fps and --no-fps.
    const auto all = hack::ParseHackOptions({"--amount", "$FF", "-speed", " -3", "--delay", "0",
                                             "-windowed", "--full", "-fps", "--no-fps", "-back"},
                                            std::nullopt, error);
    ASSERT_TRUE(all) << error;
    EXPECT_EQ(all->amount, 255); // the settings file's conversion: "$" is hexadecimal
    EXPECT_EQ(all->speed, -3);
    EXPECT_EQ(all->delayMicroseconds, 0);
    EXPECT_EQ(all->full, 1); // the last word wins
    EXPECT_EQ(all->fps, 0);
    EXPECT_EQ(all->back, 1);
}

TEST(HackOptions, WindowIds) {
    // The accepted range runs from 1 to 0x1FFFFFFF, so 0x20000000 is the first refused. A prefix
    // without digits, a trailing letter or a sign refuses the whole text.
    const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
        {"0x1", 1},
        {"0X1fffffff", 0x1FFFFFFF},
        {"123", 123},
        {"0", std::nullopt},
        {"0x", std::nullopt},
        {"0x20000000", std::nullopt},
        {"12a", std::nullopt},
        {"-5", std::nullopt},
        {"", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(hack::ParseWindowId(text), expected) << text;
}

} // namespace
