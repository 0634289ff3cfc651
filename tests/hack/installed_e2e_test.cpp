// What an install brings, checked with the tools packagers and desktops use, and the hack's
// settings description read as the settings program reads it.
// GoogleTest before Xlib: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "tests/hack/hack_process.h"
#include "tests/hack/installed_tree.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(InstalledTree, EverythingWherePackagersAndDesktopsLookAndEveryCheckPasses) {
    const hacktest::InstalledTree tree;
    for (const char* path :
         {"/usr/bin/velorin", "/usr/bin/velorin-frames", "/usr/libexec/xscreensaver/velorin",
          "/usr/share/xscreensaver/config/velorin.xml", "/usr/share/man/man6/velorin.6.gz",
          "/usr/share/man/man1/velorin-frames.1.gz", "/usr/share/applications/velorin.desktop",
          "/usr/share/applications/velorin-settings.desktop",
          "/usr/share/icons/hicolor/scalable/apps/velorin.svg",
          "/usr/share/doc/velorin/README.md.gz", "/usr/share/doc/velorin/LICENSE",
          "/usr/share/doc/velorin/copyright", "/usr/share/doc/velorin/changelog.gz"}) {
        EXPECT_TRUE(fs::is_regular_file(tree / path)) << path;
    }
    const auto quoted = [&](const char* path) { return "'" + (tree / path).string() + "'"; };
    EXPECT_EQ(x11test::Output("desktop-file-validate " +
                              quoted("/usr/share/applications/velorin.desktop") + " " +
                              quoted("/usr/share/applications/velorin-settings.desktop") + " 2>&1"),
              "");
    const std::string settings =
        ReadFile(tree / "/usr/share/applications/velorin-settings.desktop");
    EXPECT_NE(settings.find("\nName=Velorin Settings\n"), std::string::npos);
    EXPECT_NE(settings.find("\nExec=velorin /c\n"), std::string::npos);
    EXPECT_NE(
        ReadFile(tree / "/usr/share/applications/velorin.desktop").find("\nExec=velorin /s\n"),
        std::string::npos);
    EXPECT_EQ(
        x11test::Shell("xmllint --noout " + quoted("/usr/share/xscreensaver/config/velorin.xml")),
        0);
    // Nothing above style: mandoc's lint at its style level says nothing.
    for (const char* page :
         {"/usr/share/man/man6/velorin.6.gz", "/usr/share/man/man1/velorin-frames.1.gz"})
        EXPECT_EQ(x11test::Output("mandoc -T lint -W style " + quoted(page) + " 2>&1"), "") << page;
    // The icon at every size of the theme from 16 to 256, PNGs with alpha, and scalable.
    for (const unsigned size : {16u, 22u, 24u, 32u, 48u, 64u, 128u, 256u}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        SCOPED_TRACE(name);
        const std::string icon =
            ReadFile(tree / ("/usr/share/icons/hicolor/" + name + "/apps/velorin.png"));
        ASSERT_GT(icon.size(), 26u);
        EXPECT_EQ(icon.substr(1, 3), "PNG");
        const std::string side{'\0', '\0', static_cast<char>(size >> 8), static_cast<char>(size)};
        EXPECT_EQ(icon.substr(16, 8), side + side);
        EXPECT_EQ(icon[25], 6); // colour type: RGB with alpha
    }
    EXPECT_EQ(x11test::Shell("xmllint --noout " +
                             quoted("/usr/share/icons/hicolor/scalable/apps/velorin.svg")),
              0);

    EXPECT_EQ(x11test::Output(quoted("/usr/bin/velorin") + " --version"), "velorin 1.0.0");
    EXPECT_EQ(x11test::Shell(quoted("/usr/libexec/xscreensaver/velorin") + " -help >/dev/null"), 0);
}

// The command lines the settings program can make from velorin.xml: each slider at its ends
// and its default, each choice, and the fixed arguments.
std::vector<std::vector<std::string>> CommandLinesOf(const std::string& xml) {
    std::vector<std::string> fixed;
    const std::regex command("<command arg=\"([^\"]*)\"");
    for (std::sregex_iterator i(xml.begin(), xml.end(), command), end; i != end; ++i)
        fixed.push_back((*i)[1]);
    const auto words = [](const std::string& text) {
        std::vector<std::string> result;
        std::istringstream in(text);
        for (std::string word; in >> word;) result.push_back(word);
        return result;
    };
    std::vector<std::vector<std::string>> lines;
    const auto add = [&](const std::string& text) {
        std::vector<std::string> line = fixed;
        for (const std::string& word : words(text)) line.push_back(word);
        lines.push_back(line);
    };
    const std::regex number("<number[^>]*arg=\"([^\"]*)\"[^>]*>");
    const std::regex attribute("(low|high|default)=\"([^\"]*)\"");
    for (std::sregex_iterator i(xml.begin(), xml.end(), number), end; i != end; ++i) {
        const std::string element = (*i)[0];
        const std::string arg = (*i)[1];
        for (std::sregex_iterator a(element.begin(), element.end(), attribute); a != end; ++a) {
            std::string line = arg;
            line.replace(line.find('%'), 1, (*a)[2]);
            add(line);
        }
    }
    const std::regex choice("arg-(set|unset)=\"([^\"]*)\"");
    for (std::sregex_iterator i(xml.begin(), xml.end(), choice), end; i != end; ++i) add((*i)[2]);
    return lines;
}

// The rows a settings pane stacks: a setting is one, a vgroup (or the pane) its children's sum,
// an hgroup its tallest child's.
int RowsOf(const std::string& xml) {
    struct Group {
        bool across = false; // an hgroup
        bool inside = false; // within a setting (a select's options): counts nothing
        int rows = 0;
    };
    std::vector<Group> open{{}};
    const auto add = [&](int rows) {
        Group& group = open.back();
        group.rows = group.across ? std::max(group.rows, rows) : group.rows + rows;
    };
    const std::regex tag("<(/?)([A-Za-z_-]+)[^>]*?(/?)>");
    for (std::sregex_iterator i(xml.begin(), xml.end(), tag), end; i != end; ++i) {
        const bool closing = !(*i)[1].str().empty(), empty = !(*i)[3].str().empty();
        const std::string name = (*i)[2];
        const bool group = name == "hgroup" || name == "vgroup";
        const bool setting = name == "number" || name == "boolean" || name == "select" ||
                             name == "string" || name == "file";
        if (!group && !setting) continue;
        if (closing) {
            const Group done = open.back();
            open.pop_back();
            if (!done.inside && !open.empty()) add(done.rows);
            continue;
        }
        if (open.back().inside) continue;
        if (setting) add(1);
        if (!empty) open.push_back({name == "hgroup", setting, 0});
    }
    return open.empty() ? 0 : open.front().rows;
}

TEST(HackSettingsDescription, IsWrittenAsTheOtherHacksWriteTheirs) {
    const std::string xml = ReadFile(VELORIN_SOURCE_DIR "/data/velorin.xml");
    EXPECT_NE(xml.find("<command arg=\"--root\"/>"), std::string::npos);
    EXPECT_TRUE(std::regex_search(xml, std::regex("<number id=\"delay\"[^>]*arg=\"--delay %\"")));
    // Two states need no three-way choice: the counter is a box to tick.
    EXPECT_TRUE(std::regex_search(xml, std::regex("<boolean [^>]*arg-set=\"--fps\"")));
    // Every option with two dashes, as the others write them.
    const std::regex argument("arg(-set|-unset)?=\"([^\"]*)\"");
    for (std::sregex_iterator i(xml.begin(), xml.end(), argument), end; i != end; ++i) {
        std::istringstream words((*i)[2].str());
        for (std::string word; words >> word;) {
            if (word[0] == '-') {
                EXPECT_EQ(word.rfind("--", 0), 0u) << word;
            }
        }
    }
    // Its settings window no taller than most: no more rows than the middle one of the others.
    std::vector<int> others;
    for (const auto& entry : fs::directory_iterator("/usr/share/xscreensaver/config"))
        if (entry.path().extension() == ".xml" && entry.path().stem() != "velorin")
            others.push_back(RowsOf(ReadFile(entry.path())));
    ASSERT_GE(others.size(), 5u);
    std::sort(others.begin(), others.end());
    EXPECT_LE(RowsOf(xml), others[others.size() / 2]);
}

TEST(HackSettingsDescription, EveryCommandLineItCanMakeIsAccepted) {
    const auto lines = CommandLinesOf(ReadFile(VELORIN_SOURCE_DIR "/data/velorin.xml"));
    ASSERT_GE(lines.size(), 12u); // three sliders at three values, three choices
    x11test::Probe probe;
    e2e::Sandbox sandbox;
    const Window window = hacktest::MakeWindow(probe, 400, 300);
    for (const auto& line : lines) {
        std::string text;
        for (const std::string& word : line) text += word + " ";
        hacktest::HackProcess hack(sandbox, line, {{"XSCREENSAVER_WINDOW", hacktest::Hex(window)}});
        // Refused options end the hack at once; accepted ones keep it drawing.
        EXPECT_FALSE(hack.waitForExit(300).has_value()) << text << hack.output();
        hack.signal(SIGTERM);
        EXPECT_EQ(hack.waitForExit(5000), 0) << text;
        EXPECT_EQ(hack.output(), "") << text;
    }
}

} // namespace
