/*
 * Checks how a program path becomes a title. The rule takes the text after the last separator,
 * cuts it at its first full stop, keeps the first character and lowers the rest. One table runs it
 * with the portable steps; another test puts in marked steps, so the result shows what each step
 * was handed.
 */
#include "core/title.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TitleCase {
    std::string path;
    // When true, a slash is ordinary text: "/usr/bin/Velorin.SCR" keeps its folders and only loses
    // its ending.
    bool backslashOnly;
    std::string expected;
};

const TitleCase portableCases[] = {
    {"C:\\WINDOWS\\NIGHT.SKY.SCR", true, "Night"},
    {"C:\\WINDOWS\\NIGHT.SKY.SCR", false, "Night"},
    {"velorin", false, "velorin"},
    {"VELORIN", false, "Velorin"},
    {"NOSTOP", true, "Nostop"},
    {"/usr/bin/Velorin.SCR", false, "Velorin"},
    {"/usr/bin/Velorin.SCR", true, "/usr/bin/velorin"},
    {"C:\\Saver/Dir\\My.Scr", false, "My"},
    {"/opt/dir.d/velorin", false, "velorin"},
    {"C:\\dir.d\\VEL", true, "Vel"},
    {"/x/\xC3\x89toile.scr", false, "\xC3\x89toile"},
    {"/x/\xC3\x89TOILE.scr", false, "\xC3\x89toile"},
    {"/x/A\xC3\x89Z", false, "A\xC3\x89z"},
    {".hidden", false, ""},
    {"/home/user/.velorin", false, ""},
    {"C:\\WINDOWS\\", true, ""},
    {"", false, ""},
    {"", true, ""},
};

TEST(ApplicationTitle, PortableStepsTable) {
    const core::TitleSteps steps = core::PortableTitleSteps();
    for (const TitleCase& c : portableCases) {
        SCOPED_TRACE("path [" + c.path + "] backslashOnly " + std::to_string(c.backslashOnly));
        EXPECT_EQ(core::ApplicationTitle(c.path, steps, c.backslashOnly), c.expected);
    }
}

TEST(PortableTitleSteps, KeepsPathAndLowersOnlyAscii) {
    const core::TitleSteps steps = core::PortableTitleSteps();
    // The signs @ [ ` { sit just outside the two ASCII letter ranges, so a bound off by one would
    // change them.
    const std::string mixed = "AZaz09[@`{\xC3\x89\x80\xFF";
    EXPECT_EQ(steps.oemToAnsi(mixed), mixed);
    EXPECT_EQ(steps.lowerCase(mixed), "azaz09[@`{\xC3\x89\x80\xFF");
}

// Steps that show what each one was given: the conversion runs on the whole path before the
// separator is looked for, and lowering sees only what follows the first character.
TEST(ApplicationTitle, AppliesTheSystemSteps) {
    const core::TitleSteps steps{
        [](std::string_view text) {
            std::string converted(text);
            for (char& c : converted) {
                if (c == '#') c = '\\';
            }
            return converted;
        },
        [](std::string_view text) { return "<" + std::string(text) + ">"; },
    };
    EXPECT_EQ(core::ApplicationTitle("C:#DIR#NIGHT.SCR", steps, true), "N<IGHT>");
    EXPECT_EQ(core::ApplicationTitle("X", steps, true), "X<>");
    // An empty name returns before lowering; otherwise this would give "<>".
    EXPECT_EQ(core::ApplicationTitle(".X", steps, true), "");
}

} // namespace
