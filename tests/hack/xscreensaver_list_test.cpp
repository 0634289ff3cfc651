// The hack into the user's list of XScreenSaver's screen savers: the text edit, which keeps every
// other byte, and the file's writing on real files.
#include "hack/xscreensaver_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The line expected for an added program: four tabs, the command, four tabs and four spaces, then
// a backslash and the letter n as two characters. It holds no real line end, so each expected text
// below adds the newline or continuation that suits its place.
const std::string Entry = "\t\t\t\tvelorin --root\t\t\t\t    \\n";

// Each case gives a whole text before and after the edit, so a byte changed outside the end of the
// list fails the comparison. Asking ListsVelorin on both texts also ties the two functions
// together: what WithProgram adds must be what ListsVelorin finds.
TEST(XScreenSaverList, TheEntryGoesAfterTheLastAndEveryOtherByteStays) {
    struct Case {
        const char* name;
        std::string before, after;
    };
    // Starts with the newline that ends the list in the cases that do not write one themselves.
    // The commented "programs:" after it must not be taken for the list or for a part of it.
    const std::string rest = "\npointerHysteresis:\t10\n# programs: a comment\n";
    // Between two entries stand the separator, a backslash and n, and then a backslash before a
    // real newline, which continues the value. An entry without the separator gets it: "programs:
    // maze -root" gains both marks before the new line. In the case ended by an empty line, the
    // new entry goes before that line and carries its own continuation, so the empty line still
    // ends the list. In the last case the lone backslash stays the last byte, now behind the new
    // entry.
    const Case cases[] = {
        {"as the settings program writes it",
         "# XScreenSaver Preferences File\nmode:\t\tone\nselected:\t1\n\nprograms:\t\t\\\n"
         "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n- GL: \t\t\t\tsuperquadrics --root\t    \\n\\\n"
         "\t\t\t\tqix --root\t\t\t\t    \\n\n" +
             rest,
         "# XScreenSaver Preferences File\nmode:\t\tone\nselected:\t1\n\nprograms:\t\t\\\n"
         "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n- GL: \t\t\t\tsuperquadrics --root\t    \\n\\\n"
         "\t\t\t\tqix --root\t\t\t\t    \\n\\\n" +
             Entry + "\n" + rest},
        {"an entry over two lines, last and without its \\n",
         "programs: \\\n  qix -root \\n\\\n  attraction -root -mode lines \\\n    -points 3" + rest,
         "programs: \\\n  qix -root \\n\\\n  attraction -root -mode lines \\\n    -points "
         "3\\n\\\n" +
             Entry + rest},
        {"on one line", "programs: maze -root" + rest,
         "programs: maze -root\\n\\\n" + Entry + rest},
        {"empty", "programs:" + rest, "programs:\\\n" + Entry + rest},
        {"ended by an empty line", "programs: \\\n  maze -root \\n\\\n" + rest,
         "programs: \\\n  maze -root \\n\\\n" + Entry + "\\\n" + rest},
        {"the last line of a file without its newline", "a: b\nprograms: maze -root \\n",
         "a: b\nprograms: maze -root \\n\\\n" + Entry},
        {"a backslash that ends the file", "programs: maze -root \\n\\",
         "programs: maze -root \\n\\\n" + Entry + "\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hack::ListsVelorin(c.before), false) << c.name;
        const auto added = hack::WithProgram(c.before, "velorin --root");
        // A fatal check, because the result is dereferenced in the next line.
        ASSERT_TRUE(added) << c.name;
        EXPECT_EQ(*added, c.after) << c.name;
        EXPECT_EQ(hack::ListsVelorin(*added), true) << c.name;
    }
    // A "programs:" inside a comment is no list. There is then nothing to add to, and the edit
    // returns no text instead of making up a list.
    EXPECT_FALSE(hack::WithProgram("mode: one\n# programs: velorin\n", "velorin --root"));
    EXPECT_FALSE(hack::ListsVelorin("mode: one\n# programs: velorin\n"));
}

TEST(XScreenSaverList, VelorinIsFoundHoweverItIsListed) {
    // What counts is the last path component of the command's first word, after an optional
    // leading dash, a visual such as "GL:" and a quoted title have been passed over. An entry
    // switched off by its dash is therefore still listed. Names that merely contain velorin, and
    // arguments that mention it, do not count.
    const std::pair<const char*, bool> entries[] = {
        {"velorin -root", true},
        {"-\t\tvelorin --root --amount 3", true},
        {"- GL: \t/usr/libexec/xscreensaver/velorin --root", true},
        {"\"Velorin (fast)\"  velorin --root --delay 0", true},
        {"'/opt/my hacks/velorin' --root", true},
        {"velorin-frames --help", false},
        {"xvelorin --root", false},
        {"qix -root -velorin", false},
    };
    for (const auto& [entry, listed] : entries) {
        // The entry stands between two others, so finding it means going through the continued
        // lines and not just looking at the first or last one.
        const std::string text = "programs: \\\n  maze -root \\n\\\n  " + std::string(entry) +
                                 " \\n\\\n  qix -root \\n\n";
        EXPECT_EQ(hack::ListsVelorin(text), listed) << entry;
    }
}

TEST(XScreenSaverList, TheDaemonsDefaultsGiveTheirListByteForByte) {
    // The defaults use the X resource form, with "!" for comments and "*" before the names. The
    // expected result drops the "*" and ends with the newline that closes the list; the blank line
    // and the resource after it are left out.
    const std::string defaults = "! The defaults\n*mode:\t\trandom\n*programs:\t\t\\\n"
                                 "\t\tmaze --root\t\\n\\\n- GL:\t\tsproingies --root\t\\n\n\n"
                                 "*hacks.maze.name: Maze\n";
    EXPECT_EQ(hack::ProgramsOfDefaults(defaults),
              "programs:\t\t\\\n\t\tmaze --root\t\\n\\\n- GL:\t\tsproingies --root\t\\n\n");
    EXPECT_FALSE(hack::ProgramsOfDefaults("*mode: random\n"));
}

// Gives each test a folder of its own, in which the file XScreenSaver plays the daemon's defaults.
// The tests then put the user's file, or a link to it, beside it.
class XScreenSaverFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number and the test's name keep tests that run at the same time apart.
        // Clearing the folder first removes what an interrupted run with the same number may have
        // left.
        folder = fs::temp_directory_path() /
                 ("velorin-list-test-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before a test reads it.
        std::ofstream(folder / "XScreenSaver")
            << "*mode: random\n*programs:\t\\\n\t\tmaze --root\t\\n\\\n\t\tqix --root\t\\n\n";
    }
    void TearDown() override { fs::remove_all(folder); }
    // Reads the bytes unchanged. A file that cannot be opened gives an empty string, so comparing
    // with the expected text fails as well.
    std::string read(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // The first candidate for the defaults does not exist, so each test that adds through this
    // helper also checks that a missing one is passed over for the next.
    hack::ListChange add(const fs::path& file) {
        return hack::AddToXScreenSaverList(file, {folder / "none", folder / "XScreenSaver"},
                                           "velorin --root");
    }
    fs::path folder;
};

// The first call builds the file from the defaults, the second must leave it alone. The count of
// two at the end stands for the defaults and the new file, so a temporary file left in the folder
// would make it three.
TEST_F(XScreenSaverFile, NoFileYetGetsTheSystemsListThenNothingChangesTheSecondTime) {
    const fs::path file = folder / ".xscreensaver";
    EXPECT_EQ(add(file).outcome, hack::ListChange::Outcome::Added);
    const std::string text = read(file);
    EXPECT_NE(
        text.find("programs:\t\\\n\t\tmaze --root\t\\n\\\n\t\tqix --root\t\\n\\\n" + Entry + "\n"),
        std::string::npos)
        << text;
    // Holds the permission bits, compared again at the end. The inode numbers come from the two
    // stat calls; a file replaced by a new one would have another number even with equal contents.
    const auto inode = fs::status(file).permissions();
    struct stat first {};
    stat(file.c_str(), &first);

    const auto again = add(file);
    EXPECT_EQ(again.outcome, hack::ListChange::Outcome::AlreadyListed);
    EXPECT_NE(again.message.find("nothing to do"), std::string::npos);
    struct stat second {};
    stat(file.c_str(), &second);
    EXPECT_EQ(first.st_ino, second.st_ino); // not even written again
    EXPECT_EQ(read(file), text);
    EXPECT_EQ(fs::status(file).permissions(), inode);
    // Nothing left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

TEST_F(XScreenSaverFile, AFileWithoutAListGetsTheSystemsAfterWhatItHolds) {
    const fs::path file = folder / ".xscreensaver";
    // The last line has no newline. The expected text ends it and puts a blank line before the
    // list, so "selected: 1" does not run into "programs:".
    std::ofstream(file) << "mode: one\nselected: 1";
    EXPECT_EQ(add(file).outcome, hack::ListChange::Outcome::Added);
    EXPECT_EQ(read(file),
              "mode: one\nselected: 1\n\nprograms:\t\\\n\t\tmaze --root\t\\n\\\n\t\tqix "
              "--root\t\\n\\\n" +
                  Entry + "\n");
}

// A new file renamed onto the link's own path would replace the link and leave the real file
// unchanged, so both paths are checked.
TEST_F(XScreenSaverFile, ALinkStaysALinkAndTheFileKeepsItsMode) {
    const fs::path real = folder / "dotfiles-xscreensaver";
    std::ofstream(real) << "programs: maze -root\n";
    // Narrower than the mode a new file gets under the common umask of 022, so a replacement that
    // did not take over the old mode would show.
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(real, folder / ".xscreensaver");
    EXPECT_EQ(add(folder / ".xscreensaver").outcome, hack::ListChange::Outcome::Added);
    EXPECT_TRUE(fs::is_symlink(folder / ".xscreensaver"));
    EXPECT_EQ(read(real), "programs: maze -root\\n\\\n" + Entry + "\n");
    EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(XScreenSaverFile, FailuresSayWhyAndChangeNothing) {
    // No list of the daemon's to start from: no file is made.
    const auto none =
        hack::AddToXScreenSaverList(folder / ".xscreensaver", {folder / "none"}, "velorin --root");
    EXPECT_EQ(none.outcome, hack::ListChange::Outcome::Failed);
    EXPECT_NE(none.message.find("xscreensaver installed"), std::string::npos) << none.message;
    EXPECT_FALSE(fs::exists(folder / ".xscreensaver"));

    // A folder we may not write in: the file stays as it was. (Root may write anywhere.)
    if (geteuid() != 0) {
        const fs::path locked = folder / "locked";
        fs::create_directories(locked);
        std::ofstream(locked / ".xscreensaver") << "programs: maze -root\n";
        // The file itself stays writable; what is taken away is the right to create or rename
        // entries in its folder. The edit must report that as a failure and not fall back to
        // writing over the file in place.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        const auto refused = add(locked / ".xscreensaver");
        // Given back before the checks, because TearDown cannot delete the file from a folder
        // without write permission.
        fs::permissions(locked, fs::perms::owner_all);
        EXPECT_EQ(refused.outcome, hack::ListChange::Outcome::Failed);
        EXPECT_EQ(read(locked / ".xscreensaver"), "programs: maze -root\n");
    }
}

TEST_F(XScreenSaverFile, TheCommandIsTheBareNameAmongTheDaemonsHacks) {
    fs::create_directories(folder / "daemons" / "bin");
    // This neighbour marks the folder as the one with the daemon's hacks, where the bare name is
    // enough. Without it the command keeps its full path. The velorin file itself is not created
    // in either place.
    std::ofstream(folder / "daemons" / "xscreensaver-getimage") << "";
    EXPECT_EQ(hack::HackCommand(folder / "daemons" / "velorin"), "velorin --root");
    EXPECT_EQ(hack::HackCommand("/opt/velorin/libexec/xscreensaver/velorin"),
              "/opt/velorin/libexec/xscreensaver/velorin --root");
    // The space would split the path into two words for a shell, so the path is put in single
    // quotes and the option stays outside them.
    EXPECT_EQ(hack::HackCommand("/opt/my hacks/velorin"), "'/opt/my hacks/velorin' --root");
}

} // namespace
