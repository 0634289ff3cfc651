// The Windows build's programs as files, as Windows reads them before it runs them: 32-bit
// programs that need no DLL beside them; velorin.scr a GUI program with its version resource
// and one manifest, ours.
#include <gtest/gtest.h>

#include "tests/wine/saver_under_wine.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// What a MinGW binutils tool prints about a file; with the tool missing, a failure.
std::string ToolOutput(const std::string& command) {
    std::string text = x11test::Output(command + " 2>&1");
    EXPECT_FALSE(text.empty()) << command
                               << " printed nothing (apt-get install binutils-mingw-w64-i686)";
    return text;
}

std::string Headers(const std::filesystem::path& file) {
    return ToolOutput("i686-w64-mingw32-objdump -p '" + file.string() + "'");
}

// The DLLs a program imports, in lower case.
std::vector<std::string> ImportedDlls(const std::string& headers) {
    std::vector<std::string> dlls;
    std::stringstream lines(headers);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("DLL Name: ");
        if (at == std::string::npos) continue;
        std::string name = line.substr(at + 10);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        dlls.push_back(name);
    }
    return dlls;
}

// "1.0.0" as a version resource writes it, in four parts joined by separator.
std::string FourParts(const std::string& version, const std::string& separator) {
    std::vector<std::string> parts;
    std::stringstream in(version);
    for (std::string part; std::getline(in, part, '.');) parts.push_back(part);
    while (parts.size() < 4) parts.push_back("0");
    std::string joined = parts[0];
    for (std::size_t i = 1; i < 4; ++i) joined += separator + parts[i];
    return joined;
}

class WindowsBuildFiles : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(file)) GTEST_SKIP() << winetest::MissingBuild(file);
    }

    const std::filesystem::path file = winetest::Win32BuildFile(GetParam());
};

TEST_P(WindowsBuildFiles, IsA32BitProgramNeedingOnlyDllsOfWindows) {
    const std::string headers = Headers(file);
    EXPECT_NE(headers.find("(PE32)"), std::string::npos) << headers;
    // What every Windows has; MinGW's runtime (lib*.dll) and zlib1.dll are linked in instead.
    const std::set<std::string> windows = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll",
                                           "advapi32.dll"};
    const auto dlls = ImportedDlls(headers);
    EXPECT_FALSE(dlls.empty());
    for (const std::string& dll : dlls) EXPECT_TRUE(windows.count(dll)) << "needs " << dll;
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowsBuildFiles,
                         ::testing::Values("app/velorin.scr", "tools/velorin-frames.exe"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return param.index == 0 ? std::string("Saver") : std::string("Frames");
                         });

class ScrFile : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(saver)) GTEST_SKIP() << winetest::MissingBuild(saver);
    }

    const std::filesystem::path saver = winetest::Win32BuildFile("app/velorin.scr");
};

// Explorer and the screen saver settings show the program's picture: an icon group, id 1, the
// one the window class loads.
TEST_F(ScrFile, CarriesTheIcon) {
    const std::string resources =
        ToolOutput("i686-w64-mingw32-windres -O rc -i '" + saver.string() + "'");
    EXPECT_NE(resources.find("1 14 /* RT_GROUP_ICON */"), std::string::npos);
}

TEST_F(ScrFile, IsAGuiProgram) {
    EXPECT_NE(Headers(saver).find("(Windows GUI)"), std::string::npos);
}

TEST_F(ScrFile, CarriesTheVersionAndOneManifestWithDpiAwarenessOnly) {
    const std::string resources =
        ToolOutput("i686-w64-mingw32-windres -O rc -i '" + saver.string() + "'");
    for (const std::string& expected :
         {"FILEVERSION " + FourParts(VELORIN_VERSION, ", "),
          "PRODUCTVERSION " + FourParts(VELORIN_VERSION, ", "),
          "VALUE \"FileVersion\", \"" + FourParts(VELORIN_VERSION, ".") + "\"",
          std::string("VALUE \"FileDescription\", \"Velorin star field screen saver\""),
          std::string("VALUE \"ProductName\", \"Velorin\""),
          std::string("VALUE \"OriginalFilename\", \"velorin.scr\""),
          std::string("<dpiAware xmlns=\"\"http://schemas.microsoft.com/SMI/2005/"
                      "WindowsSettings\"\">true/pm</dpiAware>"),
          std::string("<dpiAwareness xmlns=\"\"http://schemas.microsoft.com/SMI/2016/"
                      "WindowsSettings\"\">PerMonitorV2,PerMonitor</dpiAwareness>")})
        EXPECT_NE(resources.find(expected), std::string::npos) << expected << "\n" << resources;
    // One manifest, the process's own (id 1): a second one, as some toolchains link in by
    // default, could bring requestedExecutionLevel and so turn off the file virtualisation
    // that keeps velorin.ini writable in the Windows directory.
    EXPECT_NE(resources.find("1 24 /* RT_MANIFEST */"), std::string::npos);
    EXPECT_EQ(resources.find("RT_MANIFEST", resources.find("RT_MANIFEST") + 1), std::string::npos);
    EXPECT_EQ(resources.find("requestedExecutionLevel"), std::string::npos);
    EXPECT_EQ(resources.find("trustInfo"), std::string::npos);
}

std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every line ends with CR LF, the last one too, and no CR stands alone.
bool WindowsLineEnds(const std::string& text) {
    if (text.size() < 2 || text.substr(text.size() - 2) != "\r\n") return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
    }
    return true;
}

// The zip Windows users unpack: the saver, a README of their own with the install steps first,
// and the licence, both as Windows text files.
TEST(WindowsZip, HoldsTheSaverAWindowsReadmeAndTheLicenceWithWindowsLineEnds) {
    const std::filesystem::path build = VELORIN_WIN32_BUILD_DIR;
    const std::filesystem::path saver = winetest::Win32BuildFile("app/velorin.scr");
    if (!std::filesystem::exists(saver)) GTEST_SKIP() << winetest::MissingBuild(saver);
    std::string folder = (std::filesystem::temp_directory_path() / "velorin-zip-XXXXXX").string();
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    const std::filesystem::path out = folder;
    const std::string zip = "velorin-" VELORIN_VERSION "-win32.zip";
    ASSERT_EQ(x11test::Shell("cpack -G ZIP --config '" + (build / "CPackConfig.cmake").string() +
                             "' -B '" + out.string() + "' >/dev/null"),
              0);
    std::filesystem::create_directory(out / "unpacked");
    ASSERT_EQ(
        x11test::Shell("cd '" + (out / "unpacked").string() + "' && cmake -E tar xf ../" + zip), 0);
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out / "unpacked"))
        files.insert(entry.path().lexically_relative(out / "unpacked").generic_string());
    EXPECT_EQ(files, (std::set<std::string>{"velorin.scr", "README.txt", "LICENSE.txt"}));

    const std::string readme = ReadBytes(out / "unpacked" / "README.txt");
    const std::string licence = ReadBytes(out / "unpacked" / "LICENSE.txt");
    EXPECT_TRUE(WindowsLineEnds(readme));
    EXPECT_TRUE(WindowsLineEnds(licence));
    EXPECT_EQ(licence.rfind("MIT License\r\n", 0), 0u);
    // The title, then how to install it, before anything else; nothing of Linux or building.
    const auto install = readme.find("Right-click velorin.scr and choose Install");
    EXPECT_NE(install, std::string::npos) << readme;
    EXPECT_LT(install, readme.find("Using it"));
    EXPECT_EQ(readme.rfind("Velorin " VELORIN_VERSION " for Windows\r\n", 0), 0u);
    for (const char* foreign : {"Linux", "cmake", "apt", "](", "README.md"})
        EXPECT_EQ(readme.find(foreign), std::string::npos) << foreign;
    std::filesystem::remove_all(out);
}

} // namespace
