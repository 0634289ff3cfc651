// A settings file that its user may not write, with the real program on Xvfb run as an
// ordinary user: root writes any file, so as root the program runs as nobody.
#include <gtest/gtest.h>

#include "tests/e2e/program_process.h"
#include "tests/x11/x_session.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <pwd.h>
#include <sstream>

namespace {

using e2e::ProgramProcess;
using e2e::Sandbox;

// Puts a settings file beyond the program's reach, presses OK in its dialog with synthetic clicks,
// and compares the file's inode, mode, text and neighbours with what SetUp left. SetUp writes,
// then hands over ownership, then locks, then records the state, in that order. A separate test
// stretches a settings file to a huge size and checks that the saver still starts and ends. Soon
// is in milliseconds.
constexpr int Soon = 5000;

struct LockedFileCase {
    const char* name;
    mode_t mode;
    bool ownedByTheUser; // else the file belongs to root, in the user's own folder
};

// GoogleTest finds this by argument type and prints the case's name in a failure in place of its
// raw bytes.
void PrintTo(const LockedFileCase& c, std::ostream* out) {
    *out << c.name;
}

class LockedSettingsFile : public ::testing::TestWithParam<LockedFileCase> {
protected:
    void SetUp() override {
        if (::geteuid() != 0 && !GetParam().ownedByTheUser)
            GTEST_SKIP() << "a file of another user needs root to make";
        sandbox.writeSettings(Original);
        const passwd* nobody = ::getpwnam("nobody");
        if (::geteuid() == 0) {
            ASSERT_NE(nobody, nullptr);
            // The iterator yields what is inside the root folder but not the folder itself, which
            // therefore needs the separate chown below.
            for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox.root()))
                ASSERT_EQ(::chown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            ASSERT_EQ(::chown(sandbox.root().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            if (!GetParam().ownedByTheUser) {
                // Must follow the loop, which would give the file back to nobody.
                ASSERT_EQ(::chown(sandbox.settingsFile().c_str(), 0, 0), 0);
            }
        }
        ASSERT_EQ(::chmod(sandbox.settingsFile().c_str(), GetParam().mode), 0);
        ASSERT_EQ(::stat(sandbox.settingsFile().c_str(), &before), 0);
    }

    std::unique_ptr<ProgramProcess> startDialog() {
        if (::geteuid() != 0) return std::make_unique<ProgramProcess>(sandbox, Arguments{"/c"});
        // setpriv drops to the unprivileged user and then executes the program in the same
        // process, so process->pid() still finds the dialog's windows. The groups are cleared too,
        // since root's would otherwise stay with it.
        return std::make_unique<ProgramProcess>(
            sandbox,
            Arguments{"--reuid=nobody", "--regid=nogroup", "--clear-groups", VELORIN_PROGRAM, "/c"},
            "setpriv");
    }

    std::string settings() const {
        std::ifstream in(sandbox.settingsFile(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    using Arguments = std::vector<std::string>;
    static constexpr const char* Original =
        "[data]\namount=200\nspeed=7\nfull=no\nfps=no\nback=no\n";
    x11test::Probe probe;
    Sandbox sandbox;
    struct stat before {};
};

TEST_P(LockedSettingsFile, OkIsRefusedAndTheDialogStays) {
    const auto process = startDialog();
    Window dialog = 0;
    x11test::WaitUntil(
        [&] {
            for (Window w : e2e::ViewableWindowsOf(probe.display(), process->pid()))
                if (probe.textProperty(w, "_NET_WM_NAME") == "Velorin Config") dialog = w;
            return dialog != 0;
        },
        Soon);
    ASSERT_NE(dialog, 0u) << process->output();
    const x11test::Geometry g = probe.geometry(dialog);
    // Offsets are from the dialog's corner: at (100, 50) the click lands on (366, 63). Changing
    // the amount first makes a save visible, as the text would no longer match Original.
    x11test::Shell("xdotool mousemove " + std::to_string(g.x + 266) + " " +
                   std::to_string(g.y + 13) + " click 1"); // the star count's up arrow
    x11test::Shell("xdotool mousemove " + std::to_string(g.x + 356) + " " +
                   std::to_string(g.y + 20) + " click 1"); // OK

    // The report opens beside the dialog, and the program goes on.
    const bool reported = x11test::WaitUntil(
        [&] { return e2e::ViewableWindowsOf(probe.display(), process->pid()).size() >= 2; }, Soon);
    EXPECT_TRUE(reported) << process->output();
    EXPECT_TRUE(process->running());
    // An empty optional means no exit within 500 ms, so an end soon after the report is caught
    // too.
    EXPECT_EQ(process->waitForExit(500), std::nullopt);

    struct stat after {};
    ASSERT_EQ(::stat(sandbox.settingsFile().c_str(), &after), 0);
    // Replacing the file by a rename needs write permission on the folder and not on the file, so
    // it would get past the lock; a new inode number gives it away.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(settings(), Original);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(sandbox.settingsFile().parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1u); // no temporary file left beside it
}

INSTANTIATE_TEST_SUITE_P(Files, LockedSettingsFile,
                         ::testing::Values(LockedFileCase{"ReadOnly", 0444, true},
                                           LockedFileCase{"OwnersOnlyReadable", 0400, true},
                                           LockedFileCase{"AnotherUsersFile", 0644, false}),
                         [](const ::testing::TestParamInfo<LockedFileCase>& param) {
                             return std::string(param.param.name);
                         });

// A 2 GB sparse settings file with the settings in its first lines: the saver reads them
// and shows, and a termination signal still ends it at once.
TEST(HugeSettingsFile, TheSaverShowsAndEndsOnASignal) {
    x11test::Probe probe;
    Sandbox sandbox;
    sandbox.writeSettings("[data]\namount=77\nspeed=9\nfull=yes\nfps=no\nback=no\n");
    // Shifting off_t and not int avoids overflow: 2 << 30 is 2147483648, one more than a 32-bit
    // int holds. The added bytes read as zeros.
    ASSERT_EQ(::truncate(sandbox.settingsFile().c_str(), off_t{2} << 30), 0);
    ProgramProcess saver(sandbox, {"/s"});
    EXPECT_TRUE(x11test::WaitUntil(
        [&] { return !e2e::ViewableWindowsOf(probe.display(), saver.pid()).empty(); }, Soon))
        << saver.output();
    saver.signal(SIGTERM);
    EXPECT_NE(saver.waitForExit(Soon), std::nullopt);
}

} // namespace
