// velorin-frames as its users run it: options, settings files, PNG files on disk, exit codes.
#include "tools/frame_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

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
        EXPECT_EQ(options.has_value(), std::string(c.error).empty()) << c.args[0];
    }
    std::string error;
    const auto options = tools::ParseFrameOptions(cases[0].args, error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->screen, (port::Size{800, 600}));
    EXPECT_EQ(options->amount, -3);
    EXPECT_EQ(options->clock.milliseconds, 999);
}

class FramesTool : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("velorin-frames-test-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs the tool; returns its exit code, with what it wrote to standard error in errors.
    int run(const std::string& args) {
        const std::string command = std::string("\"") + VELORIN_FRAMES + "\" " + args + " >\"" +
                                    (folder / "out.txt").string() + "\" 2>\"" +
                                    (folder / "err.txt").string() + "\"";
        const int status = std::system(command.c_str());
        std::ifstream in(folder / "err.txt");
        std::stringstream text;
        text << in.rdbuf();
        errors = text.str();
        return WEXITSTATUS(status);
    }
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
        ASSERT_GT(a.size(), 8u) << name;
        EXPECT_EQ(a.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(a, bytes(folder / "b" / name)) << name;
    }
    EXPECT_FALSE(fs::exists(folder / "a" / "frame-0003.png"));
    EXPECT_NE(bytes(folder / "a" / "frame-0000.png"), bytes(folder / "a" / "frame-0001.png"));
}

TEST_F(FramesTool, ASettingsFileIsReadWithTheSaversRules) {
    std::ofstream(folder / "good.ini")
        << "[data]\namount=$1F\nspeed=+2\nfull=yes\nfps=no\nback=no\n";
    EXPECT_EQ(run("--ini \"" + (folder / "good.ini").string() + "\" --frames 1 --out \"" +
                  (folder / "good").string() + "\""),
              0)
        << errors;
    EXPECT_TRUE(fs::exists(folder / "good" / "frame-0000.png"));

    std::ofstream(folder / "bad.ini")
        << "[data]\namount=lots\nspeed=few\nfull=no\nfps=no\nback=no\n";
    EXPECT_EQ(run("--ini \"" + (folder / "bad.ini").string() + "\" --out \"" +
                  (folder / "bad").string() + "\""),
              2);
    EXPECT_NE(errors.find("'few' is not a valid integer value"), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(folder / "bad" / "frame-0000.png"));

    EXPECT_EQ(run("--ini \"" + (folder / "missing.ini").string() + "\""), 2);
    EXPECT_NE(errors.find("missing.ini"), std::string::npos) << errors;
}

TEST_F(FramesTool, ABadOptionGivesOneLineAndExitCode2) {
    EXPECT_EQ(run("--speed fast"), 2);
    EXPECT_EQ(errors, "velorin-frames: bad value 'fast' for option '--speed'\n");
}

} // namespace
