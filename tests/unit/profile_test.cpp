// The POSIX host's profile (INI) files; on Windows the system itself provides them.
#if !defined(_WIN32)

#include "host_under_test.h"
#include "port/posix/file_io.h"
#include "port/posix/ini_text.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;
using testing_host::FolderEntries;
using testing_host::HostUnderTest;
using testing_host::ReadFile;
using testing_host::ScopedEnvironment;
using testing_host::TemporaryFolder;
using testing_host::WriteFile;

namespace {

// The mask 07777 drops the file type from st_mode and keeps the permission, set-id and sticky
// bits, so the result compares directly with a number such as 0640. stat follows symbolic links,
// so for a link these are the bits of its target.
mode_t PermissionBits(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// There is no call that only reads the umask: umask returns the old mask while setting a new one.
// The mask is therefore 0 for a moment, for the whole process, until the second call puts it back;
// a file created by another thread in between would have no bits masked.
mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Every test gets its own configuration folder; the user's real one is never touched.
class Profile : public ::testing::Test {
protected:
    // Members are built in the order of declaration, and that order matters: configHome_ takes its
    // value from temp_, and the two paths at the end are derived from temp_ as well. Destruction
    // runs backwards, so configHome_ is gone before the folder it names.
    TemporaryFolder temp_;
    ScopedEnvironment configHome_{"XDG_CONFIG_HOME", temp_.path().c_str()};
    HostUnderTest host_;
    // Only the path is composed here; nothing is created. Tests rely on that to see whether a read
    // or a write makes the folder.
    const std::string folder_ = temp_ / "velorin";
    const std::string iniPath_ = folder_ + "/velorin.ini";

    // May be called repeatedly in one test to change the file's content, because
    // create_directories accepts a folder that is already there. A folder made here gets its mode
    // from the umask, not the 0700 that the host gives to one it creates.
    void PutIni(const std::string& bytes) {
        std::filesystem::create_directories(folder_);
        WriteFile(iniPath_, bytes);
    }
    // The word "fallback" marks a key that was not found, so it differs from "", which is what an
    // existing key with an empty value gives. The buffer size counts the terminating NUL: 1024
    // leaves room for 1023 characters.
    std::string Read(const std::string& section, const std::string& key,
                     std::size_t bufferSize = 1024) {
        return host_.getProfileString(section, key, "fallback", bufferSize, "velorin.ini");
    }
};

// The rows serve two tests: one reads them through the host, the other edits the same files with
// SetValue. A new row must therefore also be a file that accepts the edits made there.
struct ReadCase {
    const char* what;
    // A std::string, so that it can hold NUL bytes. A row with a NUL needs the s suffix on its
    // literal; without it the text would end at the first NUL.
    std::string file;
    std::string section;
    std::string key;
    std::string expected;
};

// Order of steps decides several rows. In "37" with quotes, then NUL and x, the NUL cuts first, so
// the quotes are a pair and come off. In [data]] the last bracket closes, so the name is data] and
// no longer matches. A bare amount line counts as the first amount, so a later amount=37 is not
// reached. In the literals, \0003 is a NUL followed by the digit 3, where \03 would be one byte;
// hex escapes are ended by splitting the literal before a digit.
const ReadCase readCases[] = {
    {"plain", "[data]\namount=37\n", "data", "amount", "37"},
    {"names in other cases", "[DATA]\nAmount=37\n", "Data", "aMOUNT", "37"},
    {"blanks around names and value", " \t[ data ] \n \t amount \t= \t 37 \t\n", "data", "amount",
     "37"},
    {"double quotes", "[data]\nname= \" a b \" \n", "data", "name", " a b "},
    {"single quotes", "[data]\nname='a b'\n", "data", "name", "a b"},
    {"mismatched quotes kept", "[data]\nname=\"a b'\n", "data", "name", "\"a b'"},
    {"a lone quote kept", "[data]\nname=\"\n", "data", "name", "\""},
    {"empty quotes", "[data]\nname=\"\"\n", "data", "name", ""},
    {"empty value is not missing", "[data]\namount=\n", "data", "amount", ""},
    {"value holding '='", "[data]\nexpr=a=b\n", "data", "expr", "a=b"},
    {"first duplicate key wins", "[data]\namount=1\nAMOUNT=2\n", "data", "amount", "1"},
    {"only the first section of a name", "[data]\nspeed=1\n[data]\namount=2\n", "data", "amount",
     "fallback"},
    {"key of another section", "[other]\namount=5\n[data]\nspeed=1\n", "data", "amount",
     "fallback"},
    {"key before any section", "amount=5\n[data]\n", "data", "amount", "fallback"},
    {"missing section", "[other]\namount=5\n", "data", "amount", "fallback"},
    {"comment is not a key", "[data]\n;amount=5\n  ; amount=6\namount=7\n", "data", "amount", "7"},
    {"line without '='", "[data]\namount\n", "data", "amount", "fallback"},
    {"CRLF", "[data]\r\namount=37\r\n", "data", "amount", "37"},
    {"lone CR at the end", "[data]\r\namount=37\r", "data", "amount", "37"},
    {"no final line break", "[data]\namount=37", "data", "amount", "37"},
    {"empty file", "", "data", "amount", "fallback"},
    {"NUL ends the value",
     "[data]\namount=3\0"
     "7\n"s,
     "data", "amount", "3"},
    {"high bytes", "\xfd\xfe\0[x\n[data]\n\x80=1\nkey=\x80\xff\xa0\n"s, "data", "key",
     "\x80\xff\xa0"},
    // As the Windows functions read them:
    {"lone CR ends a line", "[data]\ramount=37\rspeed=1\r", "data", "amount", "37"},
    {"CR CR LF", "[data]\r\r\namount=37\r\r\n", "data", "amount", "37"},
    {"CR inside a value ends it", "[data]\namount=3\r7\n", "data", "amount", "3"},
    {"UTF-8 mark", "\xef\xbb\xbf[data]\namount=37\n", "data", "amount", "37"},
    {"UTF-16 LE mark", "\xff\xfe[\0d\0a\0t\0a\0]\0\n\0k\0=\0\xe9\0\x3c\xd8\x1f\xdf"s, "data", "k",
     "\xc3\xa9\xf0\x9f\x8c\x9f"},
    {"UTF-16 BE mark", "\xfe\xff\0[\0d\0a\0t\0a\0]\0\n\0k\0=\0003\0007"s, "data", "k", "37"},
    {"UTF-16 without a mark is not decoded", "[\0d\0a\0t\0a\0]\0\n\0k\0=\0003\0"s, "data", "k",
     "fallback"},
    {"VT, FF and SUB are blanks",
     "[\x0b data\x0c]\n\x1a amount\x0c= \x0b"
     "37\x1a\n",
     "data", "amount", "37"},
    {"other control bytes are not",
     "[data]\namount=\x1c"
     "37\x7f\n",
     "data", "amount",
     "\x1c"
     "37\x7f"},
    {"the last ']' closes the name", "[data]]\namount=37\n", "data", "amount", "fallback"},
    {"'[' without ']' is no section line", "[other]\n[data\namount=37\n", "data", "amount",
     "fallback"},
    {"a junk '[' line keeps the section", "[data]\n[xyz\namount=37\n", "data", "amount", "37"},
    {"NUL ends a key name", "[data]\nfull\0junk=no\n"s, "data", "full", "no"},
    {"NUL ends a section name", "[data\0x]\namount=37\n"s, "data", "amount", "37"},
    {"NUL before the quotes come off", "[data]\namount=\"37\"\0x\n"s, "data", "amount", "37"},
    {"a key without '=' comes first", "[data]\namount\namount=37\n", "data", "amount", "fallback"},
};

// All rows go through the same path and the same host object, so the host has to read the file
// afresh on each call; content remembered from an earlier row would fail the next one.
TEST_F(Profile, ReadsTheValueTheFileHolds) {
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(c.what);
        PutIni(c.file);
        EXPECT_EQ(Read(c.section, c.key), c.expected);
    }
}

// One place of the buffer belongs to the terminator: 2000 characters come back as 1023 for a size
// of 1024, and as none for a size of 1. The fallback is cut by the same rule, so size 4 turns
// "fallback" into "fal".
TEST_F(Profile, CutsValueAndFallbackToTheBuffer) {
    PutIni("[data]\nlong=" + std::string(2000, 'x') + "\n");
    EXPECT_EQ(Read("data", "long"), std::string(1023, 'x'));
    EXPECT_EQ(Read("data", "long", 1), "");
    EXPECT_EQ(Read("data", "long", 0), "");
    EXPECT_EQ(Read("data", "missing", 4), "fal");
    // A quoted value that only just misses the buffer loses a character to the closing quote.
    for (const auto& [inside, read] : {std::pair{1022, 1022}, {1023, 1022}, {1024, 1023}}) {
        // With 1022 characters inside the quotes the value comes back whole. With 1023, which
        // would fit if unquoted, one is lost and 1022 are read. With 1024 the ordinary limit of
        // 1023 applies.
        PutIni("[data]\nlong=\"" + std::string(static_cast<std::size_t>(inside), 'x') + "\"\n");
        EXPECT_EQ(Read("data", "long"), std::string(static_cast<std::size_t>(read), 'x')) << inside;
    }
}

TEST_F(Profile, MissingFileGivesTheFallback) {
    EXPECT_EQ(Read("data", "amount"), "fallback");
    EXPECT_FALSE(std::filesystem::exists(folder_)); // reading creates nothing
}

// Both things that can stand in the file's place are tried in turn. The folder can be removed
// before the pipe is made only because it is still empty, so the refused write must not have put
// anything into it.
TEST_F(Profile, FolderOrPipeOfThatNameGivesTheFallback) {
    std::filesystem::create_directories(iniPath_);
    EXPECT_EQ(Read("data", "amount"), "fallback");
    EXPECT_FALSE(host_.fileExists(iniPath_));
    EXPECT_FALSE(host_.writeProfileString("data", "amount", "37", "velorin.ini"));
    EXPECT_TRUE(std::filesystem::is_directory(iniPath_));

    // Opening a pipe for reading would wait for a writer forever.
    std::filesystem::remove(iniPath_);
    ASSERT_EQ(::mkfifo(iniPath_.c_str(), 0600), 0);
    EXPECT_EQ(Read("data", "amount"), "fallback");
    EXPECT_FALSE(host_.writeProfileString("data", "amount", "37", "velorin.ini"));
}

// An unreadable file and a missing one look alike to a reader, but a writer must tell them apart:
// treating this file as missing would replace it with one that holds only speed=1, and amount
// would be lost. The mode is put back before the last check because ReadFile needs to open the
// file too.
TEST_F(Profile, UnreadableFileGivesTheFallbackAndIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root from reading";
    const std::string bytes = "[data]\namount=37\n";
    PutIni(bytes);
    ::chmod(iniPath_.c_str(), 0);
    EXPECT_EQ(Read("data", "amount"), "fallback");
    EXPECT_FALSE(host_.writeProfileString("data", "speed", "1", "velorin.ini"));
    ::chmod(iniPath_.c_str(), 0600);
    EXPECT_EQ(ReadFile(iniPath_), bytes);
}

// The first write creates the folder, the file and the section; the later ones find the section
// and add their key after the last one, which gives the order of the list.
TEST_F(Profile, FiveKeysIntoAMissingFile) {
    const std::pair<const char*, const char*> writes[] = {
        {"amount", "37"}, {"speed", "1"}, {"full", "no"}, {"fps", "no"}, {"back", "no"}};
    for (const auto& [key, value] : writes) {
        EXPECT_TRUE(host_.writeProfileString("data", key, value, "velorin.ini"));
    }
    EXPECT_EQ(ReadFile(iniPath_), "[data]\namount=37\nspeed=1\nfull=no\nfps=no\nback=no\n");
    EXPECT_EQ(PermissionBits(folder_), 0700u);
    // The folder is private whatever the umask, but a new file gets the usual creation mode: a
    // umask of 022 gives 0644.
    EXPECT_EQ(PermissionBits(iniPath_), 0666u & ~CurrentUmask());
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"velorin.ini"});
}

// Two levels are missing here, and both must come out as 0700. The variable changes after host_
// was built, so the host has to look it up when it is called, not when it is constructed.
TEST_F(Profile, CreatesTheMissingConfigurationFolderPrivately) {
    const std::string configHome = temp_ / "config";
    ScopedEnvironment missingHome("XDG_CONFIG_HOME", configHome.c_str());
    EXPECT_TRUE(host_.writeProfileString("data", "amount", "37", "velorin.ini"));
    EXPECT_EQ(PermissionBits(configHome), 0700u);
    EXPECT_EQ(PermissionBits(configHome + "/velorin"), 0700u);
    EXPECT_EQ(ReadFile(configHome + "/velorin/velorin.ini"), "[data]\namount=37\n");
}

// Three edits to one CRLF file. Amount keeps the file's spelling but loses its blanks and the old
// text after the value; the second AMOUNT=4 stays, since only the first match counts. speed goes
// after full=yes, before the blank line, and the new section goes to the end after a blank line of
// its own. The bytes \xff and NUL must pass through unchanged.
TEST_F(Profile, WritesKeepEverythingElseByteForByte) {
    const std::string before = "; Velorin settings\r\n[Other]\r\namount=1\r\n\r\n"
                               "[Data]\r\n  Amount = 3 ; old\r\nAMOUNT=4\r\n\xff\x00odd\r\n"
                               "full=yes\r\n\r\n; last\r\n"s;
    PutIni(before);
    ::chmod(iniPath_.c_str(), 0640);
    EXPECT_TRUE(host_.writeProfileString("data", "amount", "37", "velorin.ini"));
    EXPECT_TRUE(host_.writeProfileString("data", "speed", "", "velorin.ini"));
    EXPECT_TRUE(host_.writeProfileString("new", "back", "no", "velorin.ini"));
    EXPECT_EQ(ReadFile(iniPath_), "; Velorin settings\r\n[Other]\r\namount=1\r\n\r\n"
                                  "[Data]\r\nAmount=37\r\nAMOUNT=4\r\n\xff\x00odd\r\n"
                                  "full=yes\r\nspeed=\r\n\r\n; last\r\n\r\n[new]\r\nback=no\r\n"s);
    // The replacement is a new file, so the old mode has to be carried over to it. Under a umask
    // of 022 a fresh file would have 0644 and open the settings to other users.
    EXPECT_EQ(PermissionBits(iniPath_), 0640u);
    EXPECT_EQ(Read("data", "amount"), "37");
    EXPECT_EQ(Read("data", "speed"), "");
}

// The rename has to happen at the link's target. Renaming onto iniPath_ itself would turn the link
// into an ordinary file and leave real.ini with amount=1.
TEST_F(Profile, ReplacesTheFileALinkPointsTo) {
    const std::string real = temp_ / "real.ini";
    WriteFile(real, "[data]\namount=1\n");
    std::filesystem::create_directories(folder_);
    std::filesystem::create_symlink(real, iniPath_);
    EXPECT_TRUE(host_.writeProfileString("data", "amount", "37", "velorin.ini"));
    EXPECT_TRUE(std::filesystem::is_symlink(iniPath_));
    EXPECT_EQ(ReadFile(real), "[data]\namount=37\n");
}

// Both writes would come back as something else: the line break in the value would start a new
// section line, and the key a=b with value 1 would be read as key a with value b=1.
TEST_F(Profile, RefusedWriteLeavesTheFileAsItWas) {
    const std::string bytes = "[data]\namount=37\n";
    PutIni(bytes);
    EXPECT_FALSE(host_.writeProfileString("data", "amount", "1\n[data]", "velorin.ini"));
    EXPECT_FALSE(host_.writeProfileString("data", "a=b", "1", "velorin.ini"));
    EXPECT_EQ(ReadFile(iniPath_), bytes);
}

// The configuration folder is named by a path that is a regular file, so no folder can be created
// below it. The last check also shows that the host did not fall back to the fixture's folder.
TEST_F(Profile, FolderThatCannotBeMadeRefusesTheWrite) {
    const std::string notAFolder = temp_ / "file-not-dir";
    WriteFile(notAFolder, "x");
    ScopedEnvironment configHome("XDG_CONFIG_HOME", notAFolder.c_str());
    EXPECT_FALSE(host_.writeProfileString("data", "amount", "37", "velorin.ini"));
    EXPECT_EQ(ReadFile(notAFolder), "x");
    EXPECT_EQ(FolderEntries(temp_.path()), std::vector<std::string>{"file-not-dir"});
}

// The callback runs once the temporary file is complete and before it is renamed over the old one.
// Returning false there abandons the replacement, and the temporary file has to be gone
// afterwards.
TEST_F(Profile, FailureBeforeTheRenameLeavesTheOldFileWhole) {
    const std::string bytes = "[data]\namount=37\n";
    PutIni(bytes);
    // Without this flag the test would also pass if the function gave up before writing anything,
    // so the callback checks that the new content was already on disk.
    bool temporaryWasWritten = false;
    EXPECT_FALSE(port::posix::ReplaceFileAtomically(iniPath_, "[data]\namount=1\n", [&] {
        for (const std::string& name : FolderEntries(folder_)) {
            if (name != "velorin.ini")
                temporaryWasWritten = ReadFile(folder_ + "/" + name) == "[data]\namount=1\n";
        }
        return false;
    }));
    EXPECT_TRUE(temporaryWasWritten);
    EXPECT_EQ(ReadFile(iniPath_), bytes);
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"velorin.ini"});
}

// A rename puts a different file in the old one's place, so an unchanged inode number shows that
// no replacement took place, even where the bytes would be the same either way.
ino_t Inode(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_ino;
}

// Order matters: the tests compare the resulting lines in this order, and they change entries by
// index, 0 being amount, 1 speed and 2 full.
const port::ProfileValues fiveKeys = {
    {"amount", "37"}, {"speed", "1"}, {"full", "no"}, {"fps", "no"}, {"back", "no"}};

TEST_F(Profile, SeveralKeysAreOneReplacementAllOrNone) {
    EXPECT_TRUE(host_.writeProfileStrings("data", fiveKeys, "velorin.ini"));
    const std::string written = ReadFile(iniPath_);
    EXPECT_EQ(written, "[data]\namount=37\nspeed=1\nfull=no\nfps=no\nback=no\n");
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"velorin.ini"});

    // The third cannot be stored: the first two are not written either.
    const ino_t before = Inode(iniPath_);
    port::ProfileValues refused = fiveKeys;
    // The first two values are changed as well, because a partial write of 37 and 1 would leave
    // the same bytes and go unnoticed.
    refused[0].second = "38";
    refused[1].second = "2";
    refused[2].second = "no\n[data]";
    EXPECT_FALSE(host_.writeProfileStrings("data", refused, "velorin.ini"));
    EXPECT_EQ(ReadFile(iniPath_), written);
    EXPECT_EQ(Inode(iniPath_), before);
    EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"velorin.ini"});
}

// Expects well-formed UTF-8 and does not check it: the lead byte alone decides how many bytes are
// taken. The mark FF FE goes first because text without a mark is not decoded as UTF-16.
std::string Utf16Le(std::string_view utf8) {
    std::string out = "\xff\xfe";
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
        // three, 0x07 for four. For E2 82 AC this starts with 2, then gives 0x82 and finally
        // 0x20AC.
        std::uint32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
        i += length;
        // Appends one 16-bit unit with its low byte first.
        auto unit = [&](std::uint32_t u) {
            out.push_back(static_cast<char>(u & 0xFF));
            out.push_back(static_cast<char>(u >> 8));
        };
        if (c >= 0x10000) {
            // Above 0xFFFF a character takes two units with ten bits each. U+1F600 less 0x10000 is
            // 0xF600; its upper bits 0x3D give D83D and its lower bits 0x200 give DE00.
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

// The count constructor of std::string repeats a single char; this repeats a whole multi-byte
// character.
std::string Times(std::size_t count, const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += text;
    return out;
}

// The room of 1024 counts characters of the file's own encoding: bytes in a file of bytes,
// UTF-16 units in a UTF-16 file. A character that does not fit as a whole is left out.
TEST(IniFindValue, CutsInTheFilesOwnCharacters) {
    // In UTF-8 these take 3, 2 and 4 bytes; in UTF-16 they take 1, 1 and 2 units. The cases depend
    // on that difference.
    const std::string euro = "\xe2\x82\xac", e = "\xc3\xa9", smile = "\xf0\x9f\x98\x80";
    // The limit is 1023 units or bytes. 400 euro signs are 1200 bytes but only 400 units, so the
    // UTF-16 file gives them all. 1022 letters and a pair make 1024 units, and cutting at 1023
    // would halve the pair, so it goes entirely; with 1021 letters it just fits. In the last case
    // \xe9 is followed by a plain digit and so begins no UTF-8 character: the cut is by bytes and
    // keeps it.
    const struct {
        const char* what;
        std::string value; // as UTF-8
        bool utf16;
        std::string expected;
    } cases[] = {
        {"UTF-16, 400 three-byte characters", Times(400, euro), true, Times(400, euro)},
        {"UTF-16, 1100 characters", Times(1100, e), true, Times(1023, e)},
        {"UTF-16, a pair that would be split", std::string(1022, 'x') + smile, true,
         std::string(1022, 'x')},
        {"UTF-16, a pair that fits", std::string(1021, 'x') + smile, true,
         std::string(1021, 'x') + smile},
        {"UTF-16, quoted, one character too long", "\"" + Times(1023, e) + "\"", true,
         Times(1022, e)},
        {"UTF-8, a character that would be split", std::string(1022, 'x') + e, false,
         std::string(1022, 'x')},
        {"UTF-8, four bytes at the end", std::string(1020, 'x') + smile, false,
         std::string(1020, 'x')},
        {"UTF-8, a character that fits", std::string(1021, 'x') + e, false,
         std::string(1021, 'x') + e},
        {"bytes, not UTF-8", std::string(1022, 'x') + "\xe9\x32", false,
         std::string(1022, 'x') + "\xe9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = "[data]\r\nk=" + c.value + "\r\n";
        // FindValue returns an optional, and an empty one equals no string, so a key that is not
        // found fails here even where the expected text is empty.
        EXPECT_EQ(port::ini::FindValue(c.utf16 ? Utf16Le(text) : text, "data", "k", 1024),
                  c.expected);
    }
}

// What the dialog read from a UTF-16 file it can write back, and the file keeps its other
// lines and its encoding.
TEST(IniSetValue, AValueReadFromAUtf16FileIsWrittenBackAsItWas) {
    // A lone surrogate, then one that is paired with nothing at the end.
    const std::string file = "\xff\xfe[\0d\0a\0t\0a\0]\0\n\0k\0=\0\x00\xd8x\0\n\0"s;
    const std::optional<std::string> read = port::ini::FindValue(file, "data", "k", 1024);
    // Stops the test here if nothing was found, since read is dereferenced below.
    ASSERT_TRUE(read);
    // The unit D800 is followed by x, so it is half of a pair that does not exist and has no valid
    // UTF-8 form. The string from FindValue must still carry it in a way that SetValue turns back
    // into the same unit.
    EXPECT_EQ(port::ini::SetValue(file, "data", "k", *read + "y"),
              "\xff\xfe[\0d\0a\0t\0a\0]\0\n\0k\0=\0\x00\xd8x\0y\0\n\0"s);
}

// Reading cuts 1100 characters to 1023, which are 2046 bytes in UTF-8 but still within the room of
// a UTF-16 file. Writing that text back shortens the amount line, while the speed line already
// holds 9 and keeps its tab and blanks.
TEST_F(Profile, ALongValueOfAUtf16FileIsWrittenBack) {
    const std::string value = Times(1100, "\xc3\xa9");
    PutIni(Utf16Le("[data]\r\namount=" + value + "\r\nspeed=9\t \r\n"));
    const std::string read = Read("data", "amount");
    EXPECT_EQ(read, Times(1023, "\xc3\xa9"));
    EXPECT_TRUE(
        host_.writeProfileStrings("data", {{"amount", read}, {"speed", "9"}}, "velorin.ini"));
    EXPECT_EQ(ReadFile(iniPath_), Utf16Le("[data]\r\namount=" + read + "\r\nspeed=9\t \r\n"));
}

// Blanks after a value are not part of it, so "37 " already counts as 37 and none of the five
// lines needs an edit. With nothing to edit there must be no replacement either, which the inode
// shows.
TEST_F(Profile, WritingWhatTheFileHoldsLeavesItUntouched) {
    const std::string bytes = "[data]\namount=37 \nspeed=1\t\nfull=no\nfps=no  \nback=no\n";
    PutIni(bytes);
    const ino_t before = Inode(iniPath_);
    EXPECT_TRUE(host_.writeProfileStrings("data", fiveKeys, "velorin.ini"));
    EXPECT_EQ(ReadFile(iniPath_), bytes);
    EXPECT_EQ(Inode(iniPath_), before);
}

// Replacing goes through the folder, which is ours: the file's own permission must stop it,
// as it stops the Windows functions. Root may write any file.
TEST_F(Profile, AFileWeMayNotWriteIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root from writing";
    const std::string bytes = "[data]\namount=37\n";
    // The first three modes let the owner read but not write. 0077 gives everybody else full
    // access and the owner none: the system checks the owner's bits alone for the owner, so the
    // write must fail there too.
    for (const mode_t mode : {0444, 0400, 0555, 0077}) {
        PutIni(bytes);
        ::chmod(iniPath_.c_str(), mode);
        const ino_t before = Inode(iniPath_);
        EXPECT_FALSE(host_.writeProfileString("data", "amount", "1", "velorin.ini")) << mode;
        EXPECT_FALSE(host_.writeProfileStrings("data", fiveKeys, "velorin.ini")) << mode;
        EXPECT_EQ(Inode(iniPath_), before);
        EXPECT_EQ(PermissionBits(iniPath_), mode);
        EXPECT_EQ(FolderEntries(folder_), std::vector<std::string>{"velorin.ini"});
        ::chmod(iniPath_.c_str(), 0600);
        // Comes after the mode is back at 0600, because under 0077 the test itself could not read
        // the file, and the next round could not overwrite it.
        EXPECT_EQ(ReadFile(iniPath_), bytes);
    }
}

// A save follows a symbolic link only where the link, its target and their folders are ours;
// else it is refused and nothing changes. The same for a settings folder others may write.
struct PlantedCase {
    const char* what;
    // Rows with this set are passed over unless the test runs as root.
    bool needsRoot; // giving a file or folder away
    // Makes the settings folder's velorin.ini (and what it points to) under temp.
    void (*make)(const std::string& temp, const std::string& folder, const std::string& ini);
    // The result expected from the write. Where it is false, the files below temp must also be the
    // same as before.
    bool written;
};

// Used as user and as group. It only has to differ from the user who runs the test, which is root
// in the rows that use it.
constexpr uid_t Nobody = 65534;

const PlantedCase plantedCases[] = {
    {"our link to our file", false,
     [](const std::string& temp, const std::string&, const std::string& ini) {
         WriteFile(temp + "/real.ini", "[data]\namount=1\n");
         std::filesystem::create_symlink(temp + "/real.ini", ini);
     },
     true},
    {"another user's link", true,
     [](const std::string& temp, const std::string&, const std::string& ini) {
         WriteFile(temp + "/real.ini", "[data]\namount=1\n");
         std::filesystem::create_symlink(temp + "/real.ini", ini);
         // lchown changes the owner of the link itself. chown would follow it and give away
         // real.ini, which is the next row's case.
         ASSERT_EQ(::lchown(ini.c_str(), Nobody, Nobody), 0);
     },
     false},
    {"our link to another user's file", true,
     [](const std::string& temp, const std::string&, const std::string& ini) {
         WriteFile(temp + "/real.ini", "[data]\namount=1\n");
         ASSERT_EQ(::chown((temp + "/real.ini").c_str(), Nobody, Nobody), 0);
         std::filesystem::create_symlink(temp + "/real.ini", ini);
     },
     false},
    {"our link into a folder all may write", false,
     [](const std::string& temp, const std::string&, const std::string& ini) {
         // The mode is set by a separate chmod because the umask would take bits away from a mode
         // given at creation. The sticky bit stops others from removing our file there, yet the
         // row still expects a refusal.
         std::filesystem::create_directory(temp + "/shared");
         ::chmod((temp + "/shared").c_str(), 01777);
         WriteFile(temp + "/shared/real.ini", "[data]\namount=1\n");
         std::filesystem::create_symlink(temp + "/shared/real.ini", ini);
     },
     false},
    {"our link to nothing", false,
     [](const std::string& temp, const std::string&, const std::string& ini) {
         // The target is never created. A write that followed the link would make real.ini, and
         // the comparison of files would show it.
         std::filesystem::create_symlink(temp + "/real.ini", ini);
     },
     false},
    {"a settings folder others may write", false,
     [](const std::string&, const std::string& folder, const std::string& ini) {
         WriteFile(ini, "[data]\namount=1\n");
         ::chmod(folder.c_str(), 0777);
     },
     false},
    {"a settings folder of another user", true,
     [](const std::string&, const std::string& folder, const std::string& ini) {
         WriteFile(ini, "[data]\namount=1\n");
         // Root could write into this folder regardless of its mode, so the refusal has to come
         // from a look at the owner, not from a failed system call.
         ASSERT_EQ(::chown(folder.c_str(), Nobody, Nobody), 0);
     },
     false},
};

// A snapshot for comparison: regular files with their content, links with their target. Folders
// are not recorded, so a newly made empty folder would not show up.
std::map<std::string, std::string> AllFiles(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string path = entry.path().string();
        // Has to be asked first: is_regular_file follows links, so a link to a file would be
        // recorded by the file's content, and its replacement by a real file with the same content
        // would go unseen.
        if (entry.is_symlink())
            files[path] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_regular_file())
            files[path] = ReadFile(path);
    }
    return files;
}

TEST_F(Profile, PlantedLinksAndFoldersOthersMayWriteAreRefused) {
    for (const PlantedCase& c : plantedCases) {
        SCOPED_TRACE(c.what);
        // Goes on to the next row where GTEST_SKIP would end the whole test, so the rows that need
        // no root still run.
        if (c.needsRoot && ::geteuid() != 0) continue;
        // A folder of its own for each row, because the rows change owners and modes that would
        // disturb the next one.
        TemporaryFolder temp;
        const std::string folder = temp / "velorin", ini = folder + "/velorin.ini";
        std::filesystem::create_directory(folder);
        ::chmod(folder.c_str(), 0700);
        c.make(temp.path(), folder, ini);
        // Taken after make has set up the row and before the write, so any difference later comes
        // from the write.
        const auto before = AllFiles(temp.path());
        ScopedEnvironment configHome("XDG_CONFIG_HOME", temp.path().c_str());
        EXPECT_EQ(host_.writeProfileString("data", "amount", "37", "velorin.ini"), c.written);
        if (c.written) {
            EXPECT_EQ(host_.getProfileString("data", "amount", "", 1024, "velorin.ini"), "37");
            EXPECT_TRUE(std::filesystem::is_symlink(ini));
        } else {
            EXPECT_EQ(AllFiles(temp.path()), before);
        }
    }
}

// A save killed half-way leaves its temporary file; the next save removes it, but never one
// that a save still running holds, nor a name that is not one of ours.
TEST_F(Profile, TheNextSaveRemovesWhatAKilledSaveLeft) {
    PutIni("[data]\namount=1\n");
    // The save has to die without any cleanup, which only a separate process can do while the test
    // goes on. SIGKILL cannot be caught, so no destructor or handler removes the temporary file.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        port::posix::ReplaceFileAtomically(iniPath_, "[data]\namount=2\n", [] {
            ::raise(SIGKILL); // between the written temporary file and the rename
            return false;
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // If the callback was never reached, the child ends through _exit and not by a signal, and the
    // test stops here. _exit also keeps the child from running the parent's teardown, which would
    // affect the shared temporary folder.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(FolderEntries(folder_).size(), 2u); // velorin.ini and what the kill left

    // Three names that must survive, each for another reason: this one starts right but has a
    // different ending, the next belongs to another file's saves, and the last has the right form
    // but is locked.
    WriteFile(folder_ + "/.velorin.ini.keep", "not of the pattern");
    WriteFile(folder_ + "/.other.ini.Ab12Cd", "another file's");
    WriteFile(folder_ + "/.velorin.ini.Live01", "a running save's");
    // A flock belongs to this opening of the file, so it also conflicts with one tried through a
    // second opening in the same process. It must be held until the write is done; closing the
    // descriptor releases it.
    const int live = ::open((folder_ + "/.velorin.ini.Live01").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(live, LOCK_EX | LOCK_NB), 0);

    EXPECT_TRUE(host_.writeProfileString("data", "amount", "3", "velorin.ini"));
    ::close(live);
    EXPECT_EQ(ReadFile(iniPath_), "[data]\namount=3\n");
    EXPECT_EQ(FolderEntries(folder_),
              (std::vector<std::string>{".other.ini.Ab12Cd", ".velorin.ini.Live01",
                                        ".velorin.ini.keep", "velorin.ini"}));
}

#if defined(__SANITIZE_ADDRESS__)
// One compiler family defines a macro, the other answers through __has_feature. That question
// needs an #if of its own, because a preprocessor without __has_feature could not parse it within
// the same condition.
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif
#else
constexpr bool UnderAddressSanitizer = false;
#endif

// A 2 GB sparse file whose settings are in its first lines: read and written within an address
// space of 512 MB, and its holes stay holes.
TEST_F(Profile, AHugeSparseFileIsReadAndWrittenInBoundedMemory) {
    const std::string lines = "[data]\namount=77\nspeed=9\nfull=yes\nfps=no\nback=no\n";
    PutIni(lines);
    // The shift is done in off_t because 2 << 30 does not fit in an int of 32 bits. Growing the
    // file by truncate adds a hole that reads as zeros and takes up no blocks.
    constexpr off_t Huge = off_t{2} << 30;
    ASSERT_EQ(::truncate(iniPath_.c_str(), Huge), 0);
    // The limit is set in a child because it applies to the whole process, and without privileges
    // a lowered hard limit cannot be raised again.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The sanitizers reserve address space of their own: there the limit cannot hold.
        if (!UnderAddressSanitizer) {
            const rlimit limit{512u << 20, 512u << 20};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
        }
        try {
            // The exit code tells the parent which step failed: 2 the limit, 3 the first reads, 4
            // the write, 5 the read after it, 6 an exception such as a failed allocation.
            if (Read("data", "amount") != "77" || Read("data", "back") != "no") ::_exit(3);
            port::ProfileValues values = fiveKeys;
            values[0].second = "78";
            if (!host_.writeProfileStrings("data", values, "velorin.ini")) ::_exit(4);
            if (Read("data", "amount") != "78") ::_exit(5);
        } catch (...) {
            ::_exit(6);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    struct stat info {};
    ASSERT_EQ(::stat(iniPath_.c_str(), &info), 0);
    // The edits change amount and speed at equal length, and only full gets shorter, so everything
    // behind it moves forward by one byte.
    EXPECT_EQ(info.st_size, Huge - 1); // "full=yes" became "full=no"
    // st_blocks counts units of 512 bytes. Less than 1 MiB may be allocated for the 2 GiB; copying
    // the zeros as ordinary data would fill them all in.
    EXPECT_LT(info.st_blocks * 512, 1 << 20);
    std::ifstream in(iniPath_, std::ios::binary);
    // The new lines are one byte shorter than the old ones, so four bytes more than the old length
    // reach five bytes into the hole.
    std::string start(lines.size() + 4, '\0');
    in.read(start.data(), static_cast<std::streamsize>(start.size()));
    EXPECT_EQ(start,
              "[data]\namount=78\nspeed=1\nfull=no\nfps=no\nback=no\n" + std::string(5, '\0'));
}

// Past the part that is read, the key may be anywhere: a write that would need to know is
// refused, and the file is kept.
TEST_F(Profile, AHugeFileWithoutTheSectionInItsStartIsNotRewritten) {
    // The 20 MiB of semicolons are a single comment line that pushes the section beyond the part
    // that is read. The key therefore reads as missing although it exists, and adding a section at
    // the end would make a second [data].
    PutIni(std::string(20 << 20, ';') + "\n[data]\namount=77\n");
    const ino_t before = Inode(iniPath_);
    EXPECT_EQ(Read("data", "amount"), "fallback");
    EXPECT_FALSE(host_.writeProfileString("data", "amount", "1", "velorin.ini"));
    EXPECT_EQ(Inode(iniPath_), before);
}

// A name with a slash bypasses the Windows directory altogether, so the settings folder must not
// appear even though a write succeeded.
TEST_F(Profile, PathWithASlashIsUsedAsItIs) {
    const std::string path = temp_ / "own.ini";
    EXPECT_TRUE(host_.writeProfileString("data", "amount", "37", path));
    EXPECT_EQ(ReadFile(path), "[data]\namount=37\n");
    EXPECT_EQ(host_.getProfileString("data", "amount", "", 1024, path), "37");
    EXPECT_FALSE(std::filesystem::exists(folder_));
}

// A backend may put the Windows directory elsewhere; the profile functions must follow it.
TEST_F(Profile, BareNamesFollowAnOverriddenWindowsDirectory) {
    // Only the folder lookup is overridden. The inherited read and write functions must reach it
    // through the virtual call; using the environment directly would create folder_, which the
    // last check rules out.
    class ElsewhereHost : public HostUnderTest {
    public:
        explicit ElsewhereHost(std::string folder) : folder_(std::move(folder)) {}
        std::string windowsDirectory(std::size_t) override { return folder_; }

    private:
        std::string folder_;
    } host(temp_ / "elsewhere");
    EXPECT_TRUE(host.writeProfileString("data", "amount", "37", "velorin.ini"));
    EXPECT_EQ(ReadFile(temp_ / "elsewhere/velorin.ini"), "[data]\namount=37\n");
    EXPECT_EQ(host.getProfileString("data", "amount", "", 1024, "velorin.ini"), "37");
    EXPECT_FALSE(std::filesystem::exists(folder_));
}

TEST_F(Profile, WindowsDirectoryComesFromTheEnvironment) {
    EXPECT_EQ(host_.windowsDirectory(4096), folder_);
    // The size includes the terminator, so length plus one is the smallest that works. One less
    // gives an empty string, because a shortened path would name a different folder.
    EXPECT_EQ(host_.windowsDirectory(folder_.size() + 1), folder_);
    EXPECT_EQ(host_.windowsDirectory(folder_.size()), ""); // never a cut folder
    EXPECT_EQ(host_.windowsDirectory(0), "");

    // The slash at the end must not be doubled in the result.
    ScopedEnvironment home("HOME", "/home/someone/");
    // An empty or relative value is treated like an unset one, and the folder is then found
    // through HOME.
    for (const char* configHome : {"", "relative/config"}) {
        ScopedEnvironment unusable("XDG_CONFIG_HOME", configHome);
        EXPECT_EQ(host_.windowsDirectory(4096), "/home/someone/.config/velorin") << configHome;
    }
    // A null pointer stands for a variable that is not set at all, as distinct from the empty
    // value tried above.
    ScopedEnvironment unset("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(host_.windowsDirectory(4096), "/home/someone/.config/velorin");
}

TEST_F(Profile, FileExistsOnlyForFiles) {
    WriteFile(temp_ / "file", "");
    EXPECT_TRUE(host_.fileExists(temp_ / "file"));
    EXPECT_FALSE(host_.fileExists(temp_.path()));
    EXPECT_FALSE(host_.fileExists(temp_ / "missing"));
}

// The section is "data" in all rows. Both texts are whole files, so a change anywhere outside the
// edited line is noticed.
struct SetCase {
    const char* what;
    std::string before;
    std::string key;
    std::string value;
    std::string after;
};

// New lines take the ending of the file's first line: [data] with LF followed by x=1 with CRLF
// gets speed=5 with LF. An unfinished last line is completed before something is added, and a lone
// CR at the end gets the LF it lacks, but a replaced last line stays unfinished. A new key goes
// directly after the section's last key, so blank lines and comments before the next section stay
// where they were.
const SetCase setCases[] = {
    {"replaced in place, stored spelling kept", "[Data]\n  Amount = 3 ; x\n[other]\namount=1\n",
     "amount", "37", "[Data]\nAmount=37\n[other]\namount=1\n"},
    {"new key after the last key, before blank lines", "[data]\na=1\nb=2\n\n\n[other]\n", "speed",
     "5", "[data]\na=1\nb=2\nspeed=5\n\n\n[other]\n"},
    {"new key before a following comment", "[data]\na=1\n; about other\n[other]\n", "speed", "5",
     "[data]\na=1\nspeed=5\n; about other\n[other]\n"},
    {"new key in an empty section", "[data]\n[other]\n", "speed", "5",
     "[data]\nspeed=5\n[other]\n"},
    {"the same key elsewhere is not it", "[other]\nspeed=1\n[data]\n", "speed", "5",
     "[other]\nspeed=1\n[data]\nspeed=5\n"},
    {"only the first section of a name", "[data]\na=1\n[data]\nspeed=1\n", "speed", "5",
     "[data]\na=1\nspeed=5\n[data]\nspeed=1\n"},
    {"new section after a blank line", "[other]\nc=3\n", "speed", "5",
     "[other]\nc=3\n\n[data]\nspeed=5\n"},
    {"new section after an unfinished line", "[other]\nc=3", "speed", "5",
     "[other]\nc=3\n\n[data]\nspeed=5\n"},
    {"empty file", "", "speed", "5", "[data]\nspeed=5\n"},
    {"CRLF file, new section", "[other]\r\nc=3\r\n", "speed", "5",
     "[other]\r\nc=3\r\n\r\n[data]\r\nspeed=5\r\n"},
    {"CRLF file, new key", "[data]\r\na=1\r\n", "speed", "5", "[data]\r\na=1\r\nspeed=5\r\n"},
    {"CRLF file, replaced", "[data]\r\nspeed=1\r\n", "speed", "5", "[data]\r\nspeed=5\r\n"},
    {"first line decides the style", "[data]\nx=1\r\n", "speed", "5", "[data]\nx=1\r\nspeed=5\n"},
    {"new key after an unfinished line", "[data]\na=1", "speed", "5", "[data]\na=1\nspeed=5\n"},
    {"new key after a lone CR", "[data]\r\na=1\r", "speed", "5", "[data]\r\na=1\r\nspeed=5\r\n"},
    {"unfinished line replaced", "[data]\nspeed=1", "speed", "5", "[data]\nspeed=5"},
    {"empty value keeps the key", "[data]\nspeed=5\n", "speed", "", "[data]\nspeed=\n"},
    {"odd bytes kept", "\xff\0junk\n[data]\nspeed=1\n\x80\n"s, "speed", "5",
     "\xff\0junk\n[data]\nspeed=5\n\x80\n"s},
    // As the Windows functions leave it: a line that holds the value already is not touched.
    {"same value, blanks after it kept", "[data]\nfps=no\t  \n", "fps", "no",
     "[data]\nfps=no\t  \n"},
    {"same value, blanks before it kept", "[data]\n Fps =\v no\r\n", "fps", "no",
     "[data]\n Fps =\v no\r\n"},
    {"quoted is not the same value", "[data]\nfps=\"no\"\n", "fps", "no", "[data]\nfps=no\n"},
};

TEST(IniSetValue, EditsOnlyTheKeysLine) {
    for (const SetCase& c : setCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(port::ini::SetValue(c.before, "data", c.key, c.value), c.after);
    }
}

// A file we write reads back as written whatever it held before, and the other keys keep
// what they read.
TEST(IniSetValue, WhatIsWrittenReadsBackInEveryAwkwardFile) {
    // Several of these names occur in the awkward rows, while others are absent from a given file,
    // so both replacing and adding are tried. With a bare amount line before amount=37, for
    // instance, adding amount=42 at the end would not be enough: the bare line would still be
    // found first.
    const std::string keys[] = {"amount", "speed", "full", "key", "new"};
    for (const ReadCase& c : readCases) {
        SCOPED_TRACE(c.what);
        const auto read = [](const std::string& file, const std::string& key) {
            return port::ini::FindValue(file, "data", key, 1024);
        };
        for (const std::string& key : keys) {
            const std::optional<std::string> edited =
                port::ini::SetValue(c.file, "data", key, "42");
            ASSERT_TRUE(edited) << key;
            EXPECT_EQ(read(*edited, key), "42") << key;
            for (const std::string& other : keys) {
                if (other == key) continue;
                // Both sides are optionals, so a key that was missing must stay missing; one that
                // turns up through the edit fails as much as one that is lost.
                EXPECT_EQ(read(*edited, other), read(c.file, other)) << key << " " << other;
            }
        }
    }
}

TEST(IniSetValue, RefusesWhatWouldNotReadBack) {
    // Written out, these names would be read as something else: ;key as a comment, a=b as key a, a
    // name with a line break as two lines, and ke followed by NUL as just ke.
    const std::pair<std::string, std::string> names[] = {
        {"data", ""},     {"", "key"},      {"da]ta", "key"},  {"data", "a=b"},
        {"data", ";key"}, {"data", "[key"}, {"da\nta", "key"}, {"data", "ke\0y"s},
    };
    for (const auto& [section, key] : names) {
        // The file is empty, so nothing but the name can be the reason for the refusal.
        EXPECT_EQ(port::ini::SetValue("", section, key, "1"), std::nullopt) << section << key;
    }
    // A lone CR counts because it ends a line when read. The third literal is split because \02
    // would be one byte; joined, it is 1, NUL and 2, and would read back as 1.
    for (const std::string& value : {"1\n[x]"s, "1\r"s,
                                     "1\0"
                                     "2"s}) {
        EXPECT_EQ(port::ini::SetValue("", "data", "key", value), std::nullopt);
    }
}

} // namespace

#endif // !defined(_WIN32)
