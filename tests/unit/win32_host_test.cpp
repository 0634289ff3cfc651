// The host half of the Windows platform, against the real system calls.
#ifdef _WIN32
#include "tests/unit/win32_test_support.h"

#include <float.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using port::Win32Platform;

struct TitleCase {
    const char* path;
    const char* expected;
};

// OEM code page 437 in, ANSI code page 1252 out: 0x82 is e-acute and 0x90 E-acute in the OEM
// set, 0xE9 and 0xC9 in the ANSI one; lowering is the system's, so it reaches accented letters.
const TitleCase windowsTitleCases[] = {
    {"C:\\WINDOWS\\NIGHT.SKY.SCR", "Night"},
    {"C:\\Saver/Dir\\My.Scr", "My"},
    {"C:\\dir/NAME.SCR", "dir/name"},
    {"C:\\X\\\x82TOILE.SCR", "\xE9toile"},
    {"C:\\X\\N\x90\x90.SCR", "N\xE9\xE9"},
    {"C:\\WINDOWS\\", ""},
    {"NOSTOP", "Nostop"},
    {"", ""},
};

// The platform splits at backslashes only, hence "dir/name". The row with two 0x90 bytes needs
// both steps in order: conversion makes them 0xC9, then lowering makes them 0xE9. In the 0x82 row
// the first character is converted but not lowered.
TEST(Win32Host, TitleRuleUsesTheSystemsCharacterSteps) {
    if (GetOEMCP() != 437 || GetACP() != 1252) {
        GTEST_SKIP() << "the cases are written for code pages 437 and 1252";
    }
    Win32Platform platform;
    for (const TitleCase& c : windowsTitleCases) {
        EXPECT_EQ(platform.applicationTitle(c.path), c.expected) << c.path;
    }
}

TEST(Win32Host, ProgramPathIsTheRunningFile) {
    Win32Platform platform;
    const std::string path = platform.programPath();
    EXPECT_TRUE(platform.fileExists(path)) << path;
    EXPECT_EQ(platform.programFileName(), "velorin_unit_tests.exe");
    // One more than the name's length takes in the separator, so the name must be the whole last
    // part of the path and not just its ending.
    EXPECT_EQ(path.substr(path.size() - platform.programFileName().size() - 1),
              "\\velorin_unit_tests.exe");
    EXPECT_EQ(platform.applicationTitle(path), "velorin_unit_tests");
    EXPECT_EQ(platform.directorySeparator(), '\\');
}

TEST(Win32Host, SecondLockOfANameSeesTheFirst) {
    Win32Platform platform;
    // The process id keeps a second run of the tests at the same time from holding the same name.
    const std::string name = "Velorin-test-" + std::to_string(GetCurrentProcessId());
    // Starts as true, so the false expected below proves that the call wrote it.
    bool existed = true;
    const port::LockHandle first = platform.createNamedLock(name, existed);
    ASSERT_NE(first, 0u);
    EXPECT_FALSE(existed);
    const port::LockHandle second = platform.createNamedLock(name, existed);
    ASSERT_NE(second, 0u);
    EXPECT_TRUE(existed);
    const port::LockHandle other = platform.createNamedLock(name + "-other", existed);
    EXPECT_FALSE(existed);
    platform.closeLock(second);
    platform.closeLock(first);
    platform.closeLock(other);
    // Both handles on the name are closed by now, so the name must be free again; a handle leaked
    // by either call would make this report an existing lock.
    const port::LockHandle again = platform.createNamedLock(name, existed);
    EXPECT_FALSE(existed);
    platform.closeLock(again);

    // A backslash names an object folder that does not exist: no lock, and no other copy.
    existed = true;
    EXPECT_EQ(platform.createNamedLock("No\\Such\\Folder", existed), 0u);
    EXPECT_FALSE(existed);
}

// A profile file of its own in the temporary folder, removed afterwards.
class Win32Profile : public ::testing::Test {
protected:
    Win32Platform platform_;
    std::string file_;

    void SetUp() override {
        char folder[MAX_PATH + 1] = {};
        ASSERT_GT(GetTempPathA(sizeof(folder), folder), 0u);
        char name[MAX_PATH + 1] = {};
        // Zero as the number makes the system choose an unused name and create an empty file under
        // it, which is why the file has to be deleted next.
        ASSERT_NE(GetTempFileNameA(folder, "vel", 0, name), 0u);
        file_ = name;
        DeleteFileA(file_.c_str()); // the tests start without the file
    }
    // This fails harmlessly when a test wrote no file. It does not remove a folder, so a test that
    // makes one under this name must remove it itself.
    void TearDown() override { DeleteFileA(file_.c_str()); }

    // The fallback differs from every value the tests write, so a missing key can be told from an
    // empty value. The buffer size counts the terminator.
    std::string read(const char* key, std::size_t bufferSize = 256) {
        return platform_.getProfileString("Data", key, "fallback", bufferSize, file_);
    }
    // The raw contents of the file, read without the profile calls, so that a test can see any
    // change to it. A file that cannot be opened gives an empty string.
    std::string bytes() {
        std::string contents;
        const HANDLE handle = CreateFileA(file_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return contents;
        char chunk[512];
        DWORD got = 0;
        // At the end of the file the read succeeds with zero bytes, so both conditions are needed
        // to stop.
        while (ReadFile(handle, chunk, sizeof(chunk), &got, nullptr) && got > 0) {
            contents.append(chunk, got);
        }
        CloseHandle(handle);
        return contents;
    }
};

TEST_F(Win32Profile, WrittenValuesReadBack) {
    EXPECT_FALSE(platform_.fileExists(file_));
    EXPECT_EQ(read("amount"), "fallback");
    EXPECT_TRUE(platform_.writeProfileString("Data", "amount", "37", file_));
    EXPECT_TRUE(platform_.writeProfileString("Data", "speed", "", file_));
    EXPECT_TRUE(platform_.writeProfileString("Data", "amount", "38", file_));
    EXPECT_TRUE(platform_.fileExists(file_));
    EXPECT_EQ(read("amount"), "38");
    EXPECT_EQ(read("AMOUNT"), "38"); // names match regardless of case
    // A key written with an empty value exists, so the fallback must not take its place.
    EXPECT_EQ(read("speed"), "");
    EXPECT_EQ(read("missing"), "fallback");
}

TEST_F(Win32Profile, ValueAndFallbackAreCutToTheBuffer) {
    ASSERT_TRUE(platform_.writeProfileString("Data", "name", "abcdef", file_));
    // Four bytes hold three characters and the terminator. The six characters of the value need
    // seven, one byte has room for the terminator alone, and a size of zero must give an empty
    // string too.
    EXPECT_EQ(read("name", 4), "abc");
    EXPECT_EQ(read("name", 7), "abcdef");
    EXPECT_EQ(read("name", 1), "");
    EXPECT_EQ(read("name", 0), "");
    EXPECT_EQ(read("missing", 4), "fal");
}

TEST_F(Win32Profile, WritesThatWouldBreakTheFileAreRefused) {
    ASSERT_TRUE(platform_.writeProfileString("Data", "amount", "37", file_));
    const std::string before = bytes();
    // Written as it stands, this value would end its line and start another section. In the cases
    // below, an equals sign would end the key early and a bracket the section name, and an empty
    // name could not be found again.
    EXPECT_FALSE(platform_.writeProfileString("Data", "amount", "1\r\n[Data]", file_));
    EXPECT_FALSE(platform_.writeProfileString("Data", "a=b", "1", file_));
    EXPECT_FALSE(platform_.writeProfileString("Da]ta", "amount", "1", file_));
    EXPECT_FALSE(platform_.writeProfileString("Data", "", "1", file_));
    EXPECT_FALSE(platform_.writeProfileString("", "amount", "1", file_));
    // Comparing the bytes also catches a refused write that had already altered some other part of
    // the file.
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(read("amount"), "37");
}

TEST_F(Win32Profile, AFolderIsNoFile) {
    // SetUp left the name unused, so a folder can take it.
    ASSERT_TRUE(CreateDirectoryA(file_.c_str(), nullptr));
    EXPECT_FALSE(platform_.fileExists(file_));
    EXPECT_FALSE(platform_.writeProfileString("Data", "amount", "37", file_));
    EXPECT_EQ(read("amount"), "fallback");
    RemoveDirectoryA(file_.c_str());
}

TEST(Win32Host, WindowsDirectoryNeedsRoomForItsTerminator) {
    Win32Platform platform;
    const std::string folder = platform.windowsDirectory(MAX_PATH);
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(platform.fileExists(folder));
    EXPECT_EQ(platform.windowsDirectory(folder.size() + 1), folder);
    // One byte short gives nothing at all, not a cut path that would name some other folder.
    EXPECT_EQ(platform.windowsDirectory(folder.size()), "");
    EXPECT_EQ(platform.windowsDirectory(0), "");
}

// The star field needs x87 extended precision; a platform puts it back if something lowered it.
TEST(Win32Host, FpuKeepsExtendedPrecision) {
    // Lowered before the platform is made, since its constructor is what has to restore the
    // precision.
    _control87(_PC_53, _MCW_PC);
    Win32Platform platform;
    // A zero mask changes nothing and returns the current control word.
    EXPECT_EQ(_control87(0, 0) & _MCW_PC, static_cast<unsigned int>(_PC_64));
    volatile long double one = 1.0L;
    // With a 64-bit significand, 1 + 2^-63 is the next number after 1; with 53 bits the sum rounds
    // back to 1. The volatile variables make the addition happen at run time.
    volatile long double sum = one + 0x1p-63L;
    EXPECT_NE(sum, one);
}

TEST(Win32Text, ColoursComeOutExactlyAndInTheirOrder) {
    Win32Platform platform;
    const port::Font font{"MS Sans Serif", 11, false};
    const port::Size cell = platform.measureText(font, "Stars 42");
    EXPECT_GE(cell.height, 11);
    EXPECT_LE(cell.height, 16);
    // None of these reads the same with its bytes reversed, so swapped red and blue would show.
    constexpr port::Colour ink = 0x123456, paper = 0xFEDCBA, untouched = 0x000001;
    // One pixel more on each side than the text needs, to catch drawing outside the cell.
    port::Image image(cell.width + 2, cell.height + 2, untouched);
    platform.drawText(image, {1, 1}, font, "Stars 42", ink, true, paper);
    std::size_t inked = 0, papered = 0;
    for (const port::Colour pixel : image.pixels) {
        // Smoothed glyph edges would give blends of ink and paper, and fail here.
        ASSERT_TRUE(pixel == ink || pixel == paper || pixel == untouched) << std::hex << pixel;
        inked += pixel == ink;
        papered += pixel == paper;
    }
    EXPECT_GT(inked, 20u);
    EXPECT_GT(papered, inked);
    // Opaque text must fill its measured cell completely, so the border is all that stays
    // untouched.
    EXPECT_EQ(papered + inked, static_cast<std::size_t>(cell.width * cell.height));
}

} // namespace
#endif
