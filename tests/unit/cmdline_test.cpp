/*
 * Checks how a raw command line is cut into items and which of them counts as the first argument.
 * SplitCommandLine is tested for the items it yields, the program name included. FirstArgument is
 * tested in two forms: on a raw line it passes over the program name, on a ready list it starts at
 * the first entry, and both skip empty items.
 */
#include "core/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FirstArgumentCase {
    std::string line;
    std::string expected;
};

// Bytes from 1 to 32 separate items outside quotes, and a quote only switches quoting on or off.
// In the line prog """ /s the first two quotes cancel out and the third opens a stretch that runs
// to the end, giving " /s" with its space. A NUL ends the line, so those rows pass an explicit
// length to keep the bytes after it.
const FirstArgumentCase firstArgumentCases[] = {
    {"prog /s", "/s"},
    {"prog \"/s\"", "/s"},
    {"prog \"/\"s", "/s"},
    {"prog \"\" /s", "/s"},
    {"prog \"\"\"\"  /s", "/s"},
    {"prog \"\"/s", "/s"},
    {"prog \t/s", "/s"},
    {"prog\x01/s", "/s"},
    {"prog\x1f/s", "/s"},
    {"prog /S", "/S"},
    {"prog /s:1", "/s:1"},
    {"prog /s more words", "/s"},
    {"prog \"/s and more\" x", "/s and more"},
    {"prog /c\"onfig file\"x", "/config filex"},
    {"\"C:\\Program Files\\velorin.scr\" /c", "/c"},
    {"prog \"/s", "/s"},
    {"prog \" /s", " /s"},
    {"prog \"\"\" /s", " /s"},
    {"prog", ""},
    {"prog   ", ""},
    {"prog \"\"", ""},
    {"prog \"", ""},
    {"", ""},
    {std::string("prog\0 /s", 8), ""},
    {std::string("prog /s\0/c", 10), "/s"},
};

TEST(FirstArgument, RawLineTable) {
    for (const FirstArgumentCase& c : firstArgumentCases) {
        SCOPED_TRACE("line [" + c.line + "]");
        EXPECT_EQ(core::FirstArgument(c.line), c.expected);
    }
}

TEST(SplitCommandLine, ProgramPathWithSpaceInQuotes) {
    EXPECT_EQ(core::SplitCommandLine("\"C:\\Program Files\\velorin.scr\" /c:1234"),
              (std::vector<std::string>{"C:\\Program Files\\velorin.scr", "/c:1234"}));
}

TEST(SplitCommandLine, LongItemIsReadWhole) {
    const std::string longItem(300, 'a');
    const std::vector<std::string> items = core::SplitCommandLine("prog " + longItem + " /s");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1], longItem);
    EXPECT_EQ(items[2], "/s");
}

TEST(SplitCommandLine, HighBytesBelongToTheItem) {
    std::string high;
    // Where char is signed these bytes are negative, so a plain comparison with the space would
    // take them for separators.
    for (int code = 128; code <= 255; ++code) high += static_cast<char>(code);
    const std::vector<std::string> items = core::SplitCommandLine("prog x" + high + "y /s");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1], "x" + high + "y");
    EXPECT_EQ(items[2], "/s");
}

TEST(SplitCommandLine, EmptyQuotedPairsAreNoItems) {
    // An empty pair is dropped even in front of the program name, while inside a""b it adds
    // nothing and does not split the item.
    EXPECT_EQ(core::SplitCommandLine("  \"\" prog \"\"\t\"\" a\"\"b \"\""),
              (std::vector<std::string>{"prog", "ab"}));
    // A lone quote at the end reads as nothing, so it is no item either.
    EXPECT_EQ(core::SplitCommandLine("prog \""), (std::vector<std::string>{"prog"}));
}

TEST(FirstArgument, SplitArgumentsSkipEmptyOnes) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(core::FirstArgument(Args{"/s"}), "/s");
    EXPECT_EQ(core::FirstArgument(Args{"", "/s"}), "/s");
    EXPECT_EQ(core::FirstArgument(Args{"", "", "/p", "123"}), "/p");
    EXPECT_EQ(core::FirstArgument(Args{"/c:1", "/s"}), "/c:1");
    // List entries are already split, so a space inside one is kept.
    EXPECT_EQ(core::FirstArgument(Args{"/s and more"}), "/s and more");
    EXPECT_EQ(core::FirstArgument(Args{""}), "");
    EXPECT_EQ(core::FirstArgument(Args{}), "");
}

} // namespace
