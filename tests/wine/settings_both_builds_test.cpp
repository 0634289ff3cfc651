// One settings file, two readers: `velorin-frames --ini` of the Linux build reads it with our
// own profile functions, velorin-frames.exe of the Windows build under Wine with the system's.
// For every file of a corpus of awkward ones both must come to the same outcome: the same
// frames (so the same settings), or the same message and exit code.
//
// The frames stop before the first once-a-second tick: the frame-rate number is drawn by each
// system's own text renderer, so "fps" would show differently on purpose. What the reader does
// to the "fps" line still shows through the all-or-nothing rule (an empty or missing value
// makes the saver ignore the file), and every trait of the corpus is also tried on keys that
// show in the frames.
#include <gtest/gtest.h>

#include "tests/wine/saver_under_wine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

namespace {

using namespace std::string_literals;
using winetest::WineProcess;
using winetest::WineSession;

struct IniFile {
    std::string name;
    std::string bytes;
    bool readOnly = false;
};

// The settings every file means when it reads as written: none of them the built-in ones.
const std::vector<std::string> Lines = {"[data]",   "amount=120", "speed=9",
                                        "full=yes", "fps=no",     "back=yes"};

std::string Joined(const std::vector<std::string>& lines, const std::string& lineEnd) {
    std::string text;
    for (const std::string& line : lines) text += line + lineEnd;
    return text;
}

// The settings lines with line `index` replaced.
std::string With(std::size_t index, const std::string& line, const std::string& lineEnd = "\n") {
    std::vector<std::string> lines = Lines;
    lines[index] = line;
    return Joined(lines, lineEnd);
}

std::string Utf16(const std::string& ascii, bool littleEndian, bool mark = true) {
    std::string out = mark ? (littleEndian ? "\xFF\xFE"s : "\xFE\xFF"s) : ""s;
    for (const char c : ascii) {
        out += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
}

// Bytes of a fixed pseudo-random sequence, the same on every run.
std::string Garbage(std::size_t size, std::uint32_t seed) {
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        out.push_back(static_cast<char>(seed >> 24));
    }
    return out;
}

std::vector<IniFile> Corpus() {
    const std::string plain = Joined(Lines, "\n");
    std::vector<IniFile> files = {
        // Line ends.
        {"lf", plain},
        {"crlf", Joined(Lines, "\r\n")},
        {"lone-cr", Joined(Lines, "\r")},
        {"cr-cr-lf", Joined(Lines, "\r\r\n")},
        {"lf-cr", Joined(Lines, "\n\r")},
        {"cr-inside-a-value", With(1, "amount=12\r0")},
        {"no-last-line-end", plain.substr(0, plain.size() - 1)},
        // Byte-order marks.
        {"utf8-mark", "\xEF\xBB\xBF" + plain},
        {"utf16le-mark", Utf16(Joined(Lines, "\r\n"), true)},
        {"utf16be-mark", Utf16(Joined(Lines, "\r\n"), false)},
        {"utf16le-odd-length", Utf16(Joined(Lines, "\r\n"), true) + "x"},
        {"utf16le-without-mark", Utf16(Joined(Lines, "\r\n"), true, false)},
        {"utf8-mark-twice", "\xEF\xBB\xBF\xEF\xBB\xBF" + plain},
        // Blanks.
        {"vt-ff-sub-around-values", With(1, "amount=\v120\f") + "\x1A"},
        {"vt-ff-sub-around-names", With(2, "\f speed\x1A=9") + With(0, "[\vdata\x1A]")},
        {"sub-before-the-section", "\x1A" + plain},
        {"ff-only-value", With(5, "back=\f")},
        {"tabs-and-spaces", With(3, " \t full \t= \t yes \t")},
        {"no-break-space-kept", With(3, "full=yes\xA0")},
        {"other-control-bytes-kept", With(1, "amount=\x1C"
                                             "120")},
        // Section lines.
        {"two-closing-brackets", With(0, "[data]]")},
        {"closing-bracket-later", With(0, "[data] x ]")},
        {"text-after-the-section", With(0, "[data] ; the settings")},
        {"no-closing-bracket", "[other]\n" + With(0, "[data")},
        {"junk-bracket-line", With(0, "[data]\n[xyz")},
        {"blanks-in-the-brackets", With(0, "[ data ]")},
        {"section-in-capitals", With(0, "[DATA]")},
        {"empty-section-first", "[]\namount=5\n" + plain},
        // NUL bytes.
        {"nul-ends-a-key", With(3, "full\0junk=no"s)},
        {"nul-ends-a-section", With(0, "[data\0x]"s)},
        {"nul-inside-a-section", With(0, "[da\0ta]"s)},
        {"nul-in-a-value", With(2, "speed=9\0"
                                   "1"s)},
        {"nul-starts-a-line", With(2, "\0speed=9"s)},
        {"nul-before-quotes-end", With(1, "amount=\"120\"\0x"s)},
        {"nul-after-a-blank", With(1, "amount=120 \0 "s)},
        {"nuls-only", std::string(64, '\0')},
        {"nul-lines-between", Joined(Lines, "\n\0\n"s)},
        // Case, quotes, duplicates, comments.
        {"keys-in-capitals", With(1, "AMOUNT=120") + "FULL=Yes\n"},
        {"value-in-capitals", With(3, "full=Yes")},
        {"double-quotes", With(1, "amount=\"120\"")},
        {"single-quotes", With(2, "speed='9'")},
        {"mismatched-quotes", With(2, "speed=\"9'")},
        {"lone-quote", With(2, "speed=\"")},
        {"empty-quotes", With(5, "back=\"\"")},
        {"blanks-inside-quotes", With(2, "speed=\" 9\"")},
        {"duplicate-key", With(2, "speed=9\nspeed=4")},
        {"duplicate-section", plain + "[data]\nspeed=4\n"},
        {"key-only-in-the-second-section", "[data]\nspeed=4\n" + With(2, "speed2=9")},
        {"key-without-equals-first", With(2, "speed\nspeed=9")},
        {"empty-key-name", With(2, "=4\nspeed=9")},
        {"semicolon-comment", With(2, ";speed=4\n  ; x\nspeed=9")},
        {"hash-is-no-comment", With(2, "# speed=4\nspeed=9")},
        {"key-before-any-section", "speed=4\n" + plain},
        {"empty-value", With(4, "fps=")},
        {"missing-key", With(4, "fpx=no")},
        // Long values.
        {"value-of-1023", With(1, "amount=" + std::string(1020, '0') + "120")},
        {"value-of-1024", With(1, "amount=" + std::string(1021, '0') + "120")},
        {"2000-digit-value", With(1, "amount=" + std::string(2000, '7'))},
        {"quoted-value-of-1022", With(1, "amount=\"" + std::string(1019, '0') + "120\"")},
        {"quoted-value-of-1023", With(1, "amount=\"" + std::string(1020, '0') + "120\"")},
        {"10-mb-line", With(2, "speed=9\n;" + std::string(10 << 20, 'x'))},
        {"10-mb-value", With(2, "speed=" + std::string(10 << 20, '9'))},
        // High bytes.
        {"high-byte-value", With(1, "amount=1\xE9"
                                    "2")},
        {"high-byte-key", With(2, "\xE9=1\nspeed=9")},
        {"high-byte-section", "[d\xE4ta]\nspeed=4\n" + plain},
        // Numbers.
        {"plus-sign", With(1, "amount=+120")},
        {"leading-zeros", With(1, "amount=00120")},
        {"dollar-hex", With(1, "amount=$78")},
        {"dollar-hex-all-bits", With(2, "speed=$FFFFFFFF")},
        {"minus", With(2, "speed=-3")},
        {"c-hex-prefix", With(1, "amount=0x78")},
        {"out-of-range", With(2, "speed=2147483648")},
        {"both-numbers-bad", With(2, "speed=fast") + With(1, "amount=many")},
        // Garbage.
        {"garbage", Garbage(4096, 1)},
        {"garbage-then-settings", Garbage(512, 2) + "\n" + plain},
        {"settings-then-garbage", plain + Garbage(512, 3)},
        {"empty-file", ""},
        {"read-only", plain, true},
    };
    return files;
}

struct Outcome {
    int exitCode = -1;
    std::string text;
    std::vector<std::string> frames;
};

bool operator==(const Outcome& a, const Outcome& b) {
    return a.exitCode == b.exitCode && a.text == b.text && a.frames == b.frames;
}

void PrintTo(const Outcome& o, std::ostream* out) {
    *out << "exit " << o.exitCode << ", " << o.frames.size() << " frames";
    for (const std::string& frame : o.frames)
        *out << " (" << std::hash<std::string>{}(frame) << ")";
    *out << ", said: " << ::testing::PrintToString(o.text.substr(0, 300));
}

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a run said (out folder named as OUT, Windows line ends as Linux ones) and what it drew.
Outcome Collect(e2e::ChildProcess& process, const std::filesystem::path& out) {
    Outcome outcome;
    outcome.exitCode = process.waitForExit(120000).value_or(-1);
    outcome.text = process.output();
    std::erase(outcome.text, '\r');
    for (std::size_t at; (at = outcome.text.find(out.string())) != std::string::npos;)
        outcome.text.replace(at, out.string().size(), "OUT");
    while (!outcome.text.empty() && outcome.text.back() == '\n') outcome.text.pop_back();
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(out))
        names.push_back(entry.path());
    std::sort(names.begin(), names.end());
    for (const auto& name : names) outcome.frames.push_back(Bytes(name));
    std::filesystem::remove_all(out);
    return outcome;
}

class SettingsOfBothBuilds : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(windowsTool))
            GTEST_SKIP() << winetest::MissingBuild(windowsTool);
        session = std::make_unique<WineSession>();
        std::string pattern = "/tmp/velorin-both-readers-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }

    void TearDown() override {
        session.reset();
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    std::vector<std::string> arguments(const std::filesystem::path& ini,
                                       const std::filesystem::path& out) const {
        return {"--ini",    ini.string(), "--frames", "3",
                "--screen", "320x240",    "--out",    out.string()};
    }

    Outcome linuxOutcome(const std::filesystem::path& ini) const {
        std::vector<std::string> argv = arguments(ini, folder / "out-linux");
        argv.insert(argv.begin(), VELORIN_FRAMES);
        std::filesystem::create_directory(folder / "out-linux");
        e2e::ChildProcess process(argv, {});
        return Collect(process, folder / "out-linux");
    }

    Outcome windowsOutcome(const std::filesystem::path& ini) const {
        std::filesystem::create_directory(folder / "out-windows");
        WineProcess process(*session, windowsTool, arguments(ini, folder / "out-windows"));
        return Collect(process, folder / "out-windows");
    }

    const std::filesystem::path windowsTool = winetest::Win32BuildFile("tools/velorin-frames.exe");
    std::unique_ptr<WineSession> session;
    std::filesystem::path folder;
};

TEST_F(SettingsOfBothBuilds, ReadEveryAwkwardFileAlike) {
    const Outcome asWritten = linuxOutcome([&] {
        std::ofstream(folder / "plain.ini", std::ios::binary) << Joined(Lines, "\n");
        return folder / "plain.ini";
    }());
    ASSERT_EQ(asWritten.exitCode, 0) << asWritten.text;
    ASSERT_EQ(asWritten.frames.size(), 3u);

    int readAsWritten = 0;
    for (const IniFile& file : Corpus()) {
        SCOPED_TRACE(file.name);
        const std::filesystem::path ini = folder / (file.name + ".ini");
        std::ofstream(ini, std::ios::binary) << file.bytes;
        if (file.readOnly) std::filesystem::permissions(ini, std::filesystem::perms::owner_read);
        const Outcome linux = linuxOutcome(ini);
        const Outcome windows = windowsOutcome(ini);
        EXPECT_EQ(linux, windows);
        EXPECT_NE(linux.exitCode, -1); // ended in time
        if (linux.frames == asWritten.frames) ++readAsWritten;
        std::filesystem::remove(ini);
    }
    // The corpus is no set of files that all fall back to the built-in settings.
    EXPECT_GT(readAsWritten, 20);
}

// ---- What OK writes ----

// Files that the dialog reads and writes back unchanged: OK in the saver of each build, on
// the same bytes, must leave the same bytes. The Windows functions leave a line that already
// holds its value as it is, and count the room of a UTF-16 file in UTF-16 units.
std::vector<IniFile> OkCorpus() {
    std::string e, euro;
    for (int i = 0; i < 1100; ++i) e += "\xE9"; // one byte a character in the ANSI page
    for (int i = 0; i < 400; ++i) euro += "\x80";
    // UTF-16 LE of text in the ANSI page (Windows-1252), with its mark.
    const auto utf16 = [](const std::string& text) {
        std::string out = "\xFF\xFE";
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            const unsigned unit = byte == 0x80 ? 0x20AC : byte; // the euro sign
            out += static_cast<char>(unit & 0xFF);
            out += static_cast<char>(unit >> 8);
        }
        return out;
    };
    const std::string tail = "\r\nspeed=9\r\nfull=yes\r\nfps=no\r\nback=yes\r\n";
    return {
        {"blanks-after-unchanged-values",
         "[data]\r\namount=120 \t\r\nspeed=9\t  \r\nfull=yes\r\nfps=no\t \r\nback=yes  \r\n"},
        {"utf16-value-past-the-room", utf16("[data]\r\namount=" + e + tail)},
        {"utf16-400-euro-signs", utf16("[data]\r\namount=" + euro + tail)},
    };
}

class OkOfBothBuilds : public winetest::SaverUnderWine {
protected:
    static constexpr int ClientWidth = 412, ClientHeight = 273;

    // Presses OK in the dialog of process, found by its caption on the suite's display, and
    // waits for the program's end.
    void pressOk(e2e::ChildProcess& process, int timeoutMs) {
        Window dialog = 0;
        x11test::WaitUntil(
            [&] {
                for (Window w : winetest::ViewableWindowsOf(probe.display(), process.pid()))
                    if (probe.textProperty(w, "_NET_WM_NAME") == "Velorin Config") dialog = w;
                return dialog != 0 || !process.running();
            },
            timeoutMs);
        ASSERT_NE(dialog, 0u) << process.output();
        // Wine draws its frame inside the X window on a bare server: a border on every side
        // and the caption above the client area. The Linux build's X window is the client.
        const x11test::Geometry g = probe.geometry(dialog);
        const int border = (g.width - ClientWidth) / 2;
        const int top = g.height - ClientHeight - border;
        x11test::Shell("xdotool mousemove " + std::to_string(g.x + border + 356) + " " +
                       std::to_string(g.y + top + 20) + " click 1");
        EXPECT_EQ(process.waitForExit(timeoutMs), 0) << process.output();
    }

    std::string bytesOf(const std::filesystem::path& file) const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_P(OkOfBothBuilds, WritesEveryKindAlike) {
    std::string pattern = "/tmp/velorin-both-writers-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path folder = pattern;
    const std::filesystem::path linuxFile = folder / "config" / "velorin" / "velorin.ini";
    std::filesystem::create_directories(linuxFile.parent_path());
    for (const IniFile& file : OkCorpus()) {
        SCOPED_TRACE(file.name);
        std::ofstream(settingsFile(), std::ios::binary) << file.bytes;
        const auto windows = start({"/c"});
        pressOk(*windows, winetest::WineSoon);

        std::ofstream(linuxFile, std::ios::binary) << file.bytes;
        e2e::ChildProcess linux({VELORIN_PROGRAM, "/c"},
                                {{"XDG_CONFIG_HOME", (folder / "config").string()}});
        pressOk(linux, 5000);
        // Only the value past the room comes back shorter, and is written so.
        EXPECT_EQ(bytesOf(settingsFile()) == file.bytes, file.name != "utf16-value-past-the-room");
        EXPECT_TRUE(bytesOf(linuxFile) == bytesOf(settingsFile()))
            << ::testing::PrintToString(bytesOf(linuxFile).substr(0, 80)) << " against "
            << ::testing::PrintToString(bytesOf(settingsFile()).substr(0, 80));
    }
    std::filesystem::remove_all(folder);
}

// On the bare server only: the dialog's frame is then Wine's own, the same on every run.
INSTANTIATE_TEST_SUITE_P(Bare, OkOfBothBuilds, ::testing::Values(false),
                         winetest::WindowManagerName);

} // namespace
