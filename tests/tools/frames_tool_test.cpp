// velorin-frames as its users run it: options, settings files, PNG files on disk, exit codes.
#include "tools/frame_options.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks the frame tool from the inside and from the outside. The first test calls the option
// parser directly; the others run the built program through the shell and judge it by its exit
// code, its two output streams and the files it leaves in a folder of the test's own. The last
// test takes PNG files apart with ChunksOf and PixelsOf, so that an animation with a palette can
// be compared with plain RGB stills pixel by pixel.
TEST(FrameOptions, BadOptionsAndValuesAreNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* error; // "" when accepted
    } cases[] = {
        {{"--screen", "800x600", "--amount", "-3", "--speed", "400", "--full", "1", "--fps", "0",
          "--back", "1", "--clock", "23:59:59.999", "--frames", "3", "--out", "x"},
         ""},
        {{"--bench"}, ""},
        {{"--frame", "3"}, "unknown option '--frame'"},
        {{"--frames"}, "option '--frames' needs a value"},
        {{"--full", "2"}, "bad value '2' for option '--full'"},
        {{"--screen", "800x"}, "bad value '800x' for option '--screen'"},
        {{"--screen", "0x600"}, "bad value '0x600' for option '--screen'"},
        {{"--amount", "many"}, "bad value 'many' for option '--amount'"},
        {{"--amount", "99999999999"}, "bad value '99999999999' for option '--amount'"},
        {{"--clock", "24:00:00.000"}, "bad value '24:00:00.000' for option '--clock'"},
        {{"--clock", "1:00:00.000"}, "bad value '1:00:00.000' for option '--clock'"},
        {{"--frames", "-1"}, "bad value '-1' for option '--frames'"},
        {{"--ini", "a.ini", "--speed", "3"},
         "option '--ini' takes the place of --amount, --speed, --full, --fps and --back"},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto options = tools::ParseFrameOptions(c.args, error);
        EXPECT_EQ(error, c.error) << c.args[0];
        // A result and an error exclude each other: the options come back exactly when the error
        // text is empty.
        EXPECT_EQ(options.has_value(), std::string(c.error).empty()) << c.args[0];
    }
    std::string error;
    // The first case must stay the accepted one with the full set of options, since its values are
    // read back here.
    const auto options = tools::ParseFrameOptions(cases[0].args, error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->screen, (port::Size{800, 600}));
    // A value may begin with a minus sign and is not mistaken for an option.
    EXPECT_EQ(options->amount, -3);
    EXPECT_EQ(options->clock.milliseconds, 999);
}

#ifndef VELORIN_FRAMES_EMULATOR
// Used when the build names no emulator. The text is joined straight to the quoted program path,
// so an emulator command has to bring its own space at the end.
#define VELORIN_FRAMES_EMULATOR ""
#endif

class FramesTool : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id too: two builds' suites may run side by side.
        folder = fs::temp_directory_path() /
                 ("velorin-frames-test-" + std::to_string(getpid()) + "-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an earlier process with the same id may have left; old frames would mislead
        // the tests that check whether a file exists.
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs the tool (through the emulator in a cross build); returns its exit code, with what it
    // wrote to standard error in errors.
    int run(const std::string& args) {
        // Both outputs go to files in the test's folder and are overwritten by each run. The
        // arguments are pasted in as they are, so callers put quotes around their own paths.
        const std::string command = std::string(VELORIN_FRAMES_EMULATOR) + "\"" + VELORIN_FRAMES +
                                    "\" " + args + " >\"" + (folder / "out.txt").string() +
                                    "\" 2>\"" + (folder / "err.txt").string() + "\"";
        // system returns a wait status, not the exit code: on Linux a program ending with 2 gives
        // 512, from which WEXITSTATUS takes the 2.
        const int status = std::system(command.c_str());
        std::ifstream in(folder / "err.txt");
        std::stringstream text;
        text << in.rdbuf();
        errors = text.str();
        return WEXITSTATUS(status);
    }
    // Gives the whole file without newline translation, or an empty string when it cannot be
    // opened.
    std::string bytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path folder;
    std::string errors;
};

TEST_F(FramesTool, WritesNumberedPngFramesThatRepeatForTheSameClock) {
    const std::string common = "--frames 3 --amount 255 --back 1 --clock 08:15:00.250 --out ";
    ASSERT_EQ(run(common + "\"" + (folder / "a").string() + "\""), 0) << errors;
    ASSERT_EQ(run(common + "\"" + (folder / "b").string() + "\""), 0) << errors;
    for (const char* name : {"frame-0000.png", "frame-0001.png", "frame-0002.png"}) {
        const std::string a = bytes(folder / "a" / name);
        // Two missing files would both read as empty and compare equal, so the size is checked
        // before the contents.
        ASSERT_GT(a.size(), 8u) << name;
        EXPECT_EQ(a.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(a, bytes(folder / "b" / name)) << name;
    }
    // Numbering starts at 0, so three frames end with 0002.
    EXPECT_FALSE(fs::exists(folder / "a" / "frame-0003.png"));
    EXPECT_NE(bytes(folder / "a" / "frame-0000.png"), bytes(folder / "a" / "frame-0001.png"));
}

TEST_F(FramesTool, ASettingsFileIsReadWithTheSaversRules) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool opens it. $1F is hexadecimal for 31, and a leading plus sign is accepted.
    std::ofstream(folder / "good.ini")
        << "[data]\namount=$1F\nspeed=+2\nfull=yes\nfps=no\nback=no\n";
    EXPECT_EQ(run("--ini \"" + (folder / "good.ini").string() + "\" --frames 1 --out \"" +
                  (folder / "good").string() + "\""),
              0)
        << errors;
    EXPECT_TRUE(fs::exists(folder / "good" / "frame-0000.png"));

    // Both numbers are bad on purpose: the error names the speed's value, which shows that speed
    // is converted before amount.
    std::ofstream(folder / "bad.ini")
        << "[data]\namount=lots\nspeed=few\nfull=no\nfps=no\nback=no\n";
    EXPECT_EQ(run("--ini \"" + (folder / "bad.ini").string() + "\" --out \"" +
                  (folder / "bad").string() + "\""),
              2);
    EXPECT_NE(errors.find("'few' is not a valid integer value"), std::string::npos) << errors;
    // The settings are refused before any picture is written.
    EXPECT_FALSE(fs::exists(folder / "bad" / "frame-0000.png"));

    // A settings file that is not there is an error with the same exit code, not a reason to fall
    // back on built-in values.
    EXPECT_EQ(run("--ini \"" + (folder / "missing.ini").string() + "\""), 2);
    EXPECT_NE(errors.find("missing.ini"), std::string::npos) << errors;
}

TEST_F(FramesTool, ABadOptionGivesOneLineAndExitCode2) {
    EXPECT_EQ(run("--speed fast"), 2);
    // Comparing the whole text proves that nothing else, such as a usage text, is printed with it.
    EXPECT_EQ(errors, "velorin-frames: bad value 'fast' for option '--speed'\n");
}

TEST_F(FramesTool, HelpAndVersionPrintAndExitWithZero) {
    EXPECT_EQ(run("--help"), 0);
    EXPECT_EQ(errors, "");
    // Must be read before the next run, which overwrites out.txt.
    const std::string usage = bytes(folder / "out.txt");
    EXPECT_EQ(usage.rfind("Usage: velorin-frames ", 0), 0u) << usage;
    for (const char* option : {"--screen", "--ini", "--apng", "--bench", "--version"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    EXPECT_FALSE(fs::exists(folder / "frame-0000.png"));

    EXPECT_EQ(run("--version"), 0);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(bytes(folder / "out.txt"), "velorin-frames " VELORIN_VERSION "\n");
}

} // namespace

namespace {

// Holds the four-letter type and the bare contents; the length and the checksum are dropped once
// checked.
struct Chunk {
    std::string type;
    std::string data;
};

// The chunks of a PNG file; empty when a length or a checksum is wrong.
std::vector<Chunk> ChunksOf(const std::string& file) {
    std::vector<Chunk> chunks;
    // Reads a big-endian number. The cast keeps bytes from 0x80 up from turning negative where
    // char is signed.
    const auto big32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(file[at + i]);
        return value;
    };
    // The chunks begin after the 8-byte signature. Each has 12 bytes around its data: length, type
    // and checksum, 4 each. An IHDR with 13 data bytes thus takes 25, and the next chunk starts at
    // 33.
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = big32(at);
        // Comes before the checksum, which would otherwise be computed past the end of a cut file.
        if (at + 12 + length > file.size()) return {};
        // The checksum covers the type and the data but not the length field, hence the start at 4
        // and the 4 extra bytes.
        const auto crc =
            crc32(0L, reinterpret_cast<const Bytef*>(file.data() + at + 4), length + 4);
        if (crc != big32(at + 8 + length)) return {};
        chunks.push_back({file.substr(at + 4, 4), file.substr(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

// The 0x00RRGGBB pixels of a PNG without filters (as velorin-frames writes them): RGB, or
// palette indices with the palette given.
std::vector<std::uint32_t> PixelsOf(const std::string& compressed, std::size_t width,
                                    std::size_t height, const std::string& palette) {
    const std::size_t bytesPerPixel = palette.empty() ? 3 : 1;
    // Each row is led by one filter byte. At 160 x 120 that makes 481 * 120 = 57720 bytes for RGB
    // and 161 * 120 = 19320 for palette indices.
    std::vector<unsigned char> raw((width * bytesPerPixel + 1) * height);
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()),
                   static_cast<uLong>(compressed.size())) != Z_OK)
        return {};
    std::vector<std::uint32_t> pixels;
    for (std::size_t y = 0; y < height; ++y) {
        // The last 1 steps over the row's filter byte, which is not looked at.
        const unsigned char* row = raw.data() + y * (width * bytesPerPixel + 1) + 1;
        for (std::size_t x = 0; x < width; ++x) {
            // A palette index picks three bytes: index 2 stands for bytes 6 to 8 of the palette.
            const unsigned char* rgb =
                palette.empty()
                    ? row + 3 * x
                    : reinterpret_cast<const unsigned char*>(palette.data()) + 3 * row[x];
            pixels.push_back(std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2]);
        }
    }
    return pixels;
}

} // namespace

TEST_F(FramesTool, AnAnimatedPngHoldsTheFramesAtTheVirtualClocksPace) {
    // Both runs share settings and clock, so the stills and the animation must show the same three
    // frames.
    const std::string common =
        "--screen 160x120 --frames 3 --amount 255 --full 1 --fps 1 --back 1 --clock 08:15:00.250 ";
    ASSERT_EQ(run(common + "--out \"" + (folder / "still").string() + "\""), 0) << errors;
    ASSERT_EQ(run(common + "--apng \"" + (folder / "moving.png").string() + "\""), 0) << errors;

    const auto chunks = ChunksOf(bytes(folder / "moving.png"));
    std::vector<std::string> types;
    for (const Chunk& c : chunks) types.push_back(c.type);
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "acTL", "PLTE", "fcTL", "IDAT", "fcTL",
                                               "fdAT", "fcTL", "fdAT", "IEND"}));
    ASSERT_EQ(chunks.size(), 10u);
    EXPECT_EQ(chunks[1].data, std::string("\0\0\0\3\0\0\0\0", 8)); // 3 frames, for ever
    // Each frame 20 ms (20/1000 of a second); one count of sequence numbers runs through the
    // frame controls and the frame data that follow the still picture's IDAT.
    const std::pair<std::size_t, int> sequence[] = {{3, 0}, {5, 1}, {6, 2}, {7, 3}, {8, 4}};
    for (const auto& [index, number] : sequence)
        EXPECT_EQ(chunks[index].data.substr(0, 4), std::string("\0\0\0", 3) + char(number))
            << index;
    // The delay follows five 4-byte fields, the sequence number first. It is a fraction of two
    // 16-bit numbers: 0x0014 is 20 and 0x03e8 is 1000.
    for (std::size_t i : {3u, 5u, 7u})
        EXPECT_EQ(chunks[i].data.substr(20, 4), std::string("\0\x14\x03\xe8", 4)) << i;

    // Frame by frame the same pixels as the PNG files.
    const std::string& palette = chunks[2].data;
    // Frame data after the first begins with a 4-byte sequence number; without it the rest is a
    // compressed stream like the one in IDAT.
    const std::string frames[] = {chunks[4].data, chunks[6].data.substr(4),
                                  chunks[8].data.substr(4)};
    for (int i = 0; i < 3; ++i) {
        const auto still =
            ChunksOf(bytes(folder / "still" / ("frame-000" + std::to_string(i) + ".png")));
        ASSERT_EQ(still.size(), 3u);
        const auto expected = PixelsOf(still[1].data, 160, 120, "");
        // PixelsOf gives an empty list when unpacking fails, and two empty lists would count as
        // equal.
        ASSERT_EQ(expected.size(), 160u * 120u);
        EXPECT_EQ(PixelsOf(frames[i], 160, 120, palette), expected) << i;
    }
    EXPECT_NE(frames[0], frames[1]);
}
