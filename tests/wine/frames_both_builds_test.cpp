// The same frames from both builds: velorin-frames of the Linux build and velorin-frames.exe
// of the Windows build under Wine, given the same options, write the same PNG bytes. The star
// field's 40-bit x87 arithmetic, the drawing and the encoder are shared; a difference means
// one build computes another picture (e.g. another x87 precision) or encodes it otherwise.
// A bad option, too, gets the same message and exit code from both.
#include <gtest/gtest.h>

#include "tests/wine/saver_under_wine.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>

namespace {

using winetest::WineProcess;
using winetest::WineSession;

std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FileNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct FramesCase {
    const char* name;
    std::vector<std::string> options; // after the common ones
};

void PrintTo(const FramesCase& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<std::string> Common = {
    "--frames", "5", "--amount", "255",          "--speed", "3",
    "--back",   "1", "--clock",  "21:07:03.125", "--fps",   "0"};

class FramesUnderWine : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(windowsTool))
            GTEST_SKIP() << winetest::MissingBuild(windowsTool);
        session = std::make_unique<WineSession>();
        std::string pattern = "/tmp/velorin-both-builds-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        std::filesystem::create_directory(folder / "linux");
        std::filesystem::create_directory(folder / "windows");
    }

    void TearDown() override {
        session.reset();
        std::error_code ignored;
        if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    }

    const std::filesystem::path windowsTool = winetest::Win32BuildFile("tools/velorin-frames.exe");
    std::unique_ptr<WineSession> session;
    std::filesystem::path folder;
};

TEST_F(FramesUnderWine, ABadOptionGetsTheSameMessageAndExitCodeFromBothBuilds) {
    const std::string command =
        std::string(VELORIN_FRAMES) + " --out " + (folder / "linux").string() + " --bogus 2>&1";
    const int linuxCode = x11test::Shell(command + " >/dev/null");
    const std::string linuxText = x11test::Output(command);
    WineProcess windows(*session, windowsTool, {"--out", (folder / "windows").string(), "--bogus"});
    EXPECT_EQ(windows.waitForExit(60000), linuxCode);
    EXPECT_EQ(linuxCode, 2);
    std::string windowsText = windows.output();
    std::erase(windowsText, '\r');
    while (!windowsText.empty() && windowsText.back() == '\n') windowsText.pop_back();
    EXPECT_EQ(windowsText, linuxText);
    EXPECT_NE(linuxText.find("--bogus"), std::string::npos) << linuxText;
    EXPECT_TRUE(FileNames(folder / "linux").empty());
    EXPECT_TRUE(FileNames(folder / "windows").empty());
}

class FramesOfBothBuilds : public FramesUnderWine,
                           public ::testing::WithParamInterface<FramesCase> {
protected:
    // The options of the case with the output folder after them.
    std::vector<std::string> arguments(const std::filesystem::path& out) const {
        std::vector<std::string> all = Common;
        all.insert(all.end(), GetParam().options.begin(), GetParam().options.end());
        all.insert(all.end(), {"--out", out.string()});
        return all;
    }
};

TEST_P(FramesOfBothBuilds, WriteTheSamePngBytes) {
    std::string command = VELORIN_FRAMES;
    for (const std::string& argument : arguments(folder / "linux")) command += " " + argument;
    ASSERT_EQ(x11test::Shell(command + " >/dev/null"), 0) << command;

    // Wine maps the Unix root to a drive of its own: the same path names the same folder.
    WineProcess windows(*session, windowsTool, arguments(folder / "windows"));
    ASSERT_EQ(windows.waitForExit(60000), 0) << windows.output();

    const auto names = FileNames(folder / "linux");
    ASSERT_EQ(names.size(), 5u);
    ASSERT_EQ(FileNames(folder / "windows"), names);
    for (const std::string& name : names) {
        const std::string linuxBytes = Bytes(folder / "linux" / name);
        const std::string windowsBytes = Bytes(folder / "windows" / name);
        EXPECT_FALSE(linuxBytes.empty()) << name;
        EXPECT_TRUE(linuxBytes == windowsBytes)
            << name << ": " << linuxBytes.size() << " bytes from Linux, " << windowsBytes.size()
            << " from Windows";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, FramesOfBothBuilds,
    ::testing::Values(FramesCase{"Windowed", {"--full", "0"}},
                      FramesCase{"FullScreen", {"--full", "1"}},
                      FramesCase{"FullScreen1280x800", {"--full", "1", "--screen", "1280x800"}},
                      // the windowed backdrop read backwards both ways
                      FramesCase{"Windowed450x240", {"--full", "0", "--screen", "450x240"}}),
    [](const ::testing::TestParamInfo<FramesCase>& param) {
        return std::string(param.param.name);
    });

} // namespace
