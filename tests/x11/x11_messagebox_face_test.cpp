// The message box's layout for texts of every length, measured with the backend's own fonts:
// it never outgrows its room, wraps where a reader expects and loses no text but what it cuts.
#include "tests/x11/x11_test_support.h"

#include "port/common/messagebox_face.h"

#include <algorithm>
#include <string>

namespace x11test {
namespace {

const port::Size Room{1008, 752};

std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// The text's characters but its spaces and line breaks, which wrapping may take.
std::string Printed(const std::string& text) {
    std::string printed;
    for (const char c : text) {
        if (c != ' ' && c != '\n') printed += c;
    }
    return printed;
}

std::string Printed(const std::vector<std::string>& lines) {
    std::string printed;
    for (const std::string& line : lines) printed += Printed(line);
    return printed;
}

// Each space-separated piece of line is one of the words.
bool WholeWords(const std::string& line, const std::vector<std::string>& words) {
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        if (std::find(words.begin(), words.end(), line.substr(start, end - start)) == words.end())
            return false;
        start = end + 1;
    }
    return true;
}

// Every UTF-8 sequence of line whole: none begun at its end nor ended at its start.
bool WholeCharacters(const std::string& line) {
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        const std::size_t length = lead < 0x80   ? 1
                                   : lead < 0xC0 ? 0
                                   : lead < 0xE0 ? 2
                                   : lead < 0xF0 ? 3
                                                 : 4;
        if (length == 0 || i + length > line.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

TEST_F(X11Test, TheMessageBoxFitsItsRoomWhateverTheText) {
    struct Case {
        const char* name;
        std::string text;
        bool stopIcon;
        bool framed;
        std::vector<std::string> words; // when given: no line splits one
        bool cut;                       // too tall: ends in "..."
    };
    const std::string digits = "'" + Repeated("7", 2000) + "' is not a valid integer value.";
    const Case cases[] = {
        {"2,000 digits break anywhere", digits, true, true, {}, false},
        {"words break at spaces",
         Repeated("starfield ", 300) + "end",
         false,
         false,
         {"starfield", "end"},
         false},
        {"two-byte characters are never split", Repeated("\xC3\xA4", 1500), true, false, {}, false},
        {"too many lines are cut", Repeated("line\n", 400) + "last", true, true, {"line"}, true},
        {"a wide and tall text is cut",
         Repeated(Repeated("7", 300) + "\n", 60),
         true,
         false,
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const port::common::MessageBoxFace face(platform, c.text, c.stopIcon, c.framed, "Velorin",
                                                Room);
        const port::Size size = face.clientSize();
        EXPECT_LE(size.width, Room.width);
        EXPECT_LE(size.height, Room.height);
        // The button lies wholly inside, centred.
        EXPECT_GE(face.button().top, 0);
        EXPECT_LE(face.button().bottom, size.height);
        EXPECT_EQ(face.button().left, (size.width - face.button().width()) / 2);

        const auto& lines = face.lines();
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) {
            EXPECT_LT(platform.measureText({"MS Sans Serif", 11, false}, line).width, size.width)
                << line;
            EXPECT_TRUE(WholeCharacters(line)) << line;
            EXPECT_TRUE(line.empty() || (line.front() != ' ' && line.back() != ' ')) << line;
            if (!c.words.empty() && (!c.cut || &line != &lines.back())) {
                EXPECT_TRUE(WholeWords(line, c.words)) << line;
            }
        }
        if (c.cut) {
            EXPECT_EQ(lines.back().substr(lines.back().size() - 3), "...");
            EXPECT_GT(lines.size(), 10u); // the room is used, not given up
        } else {
            EXPECT_EQ(Printed(lines), Printed(c.text)); // nothing lost, nothing added
        }
    }
    // Short texts as before: one line each, the box no wider than it needs.
    const port::common::MessageBoxFace shortBox(platform, "Text", false, false, "Velorin", Room);
    EXPECT_EQ(shortBox.lines(), std::vector<std::string>{"Text"});
    EXPECT_EQ(shortBox.clientSize().width, 160);
}

TEST_F(X11Test, TheMessageBoxKeepsToATinyRoom) {
    // Narrower than any word: a character a line at worst, never an endless loop or none.
    const port::common::MessageBoxFace face(platform, Repeated("wide words here ", 20), true, false,
                                            "Velorin", {60, 200});
    ASSERT_FALSE(face.lines().empty());
    for (const std::string& line : face.lines()) EXPECT_FALSE(line.empty());
    EXPECT_EQ(face.lines().back().substr(face.lines().back().size() - 3), "...");
}

} // namespace
} // namespace x11test
