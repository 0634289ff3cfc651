// The settings dialog of velorin.scr under Wine, and the velorin.ini it writes into the
// prefix's Windows directory.
#include "tests/wine/saver_under_wine.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace {

using winetest::SaverUnderWine;

constexpr int Soon = 5000; // ms: with the wineserver up

// The dialog's client area, as on Linux.
constexpr int ClientWidth = 412;
constexpr int ClientHeight = 273;

class DialogUnderWine : public SaverUnderWine {
protected:
    // The client area within the dialog's X window. Left to a window manager, the X
    // window is the client area; on a bare server Wine draws the frame inside it: a border as
    // wide on every side, the caption above the client.
    x11test::Geometry clientArea(Window dialog) const {
        const x11test::Geometry g = probe.geometry(dialog);
        const int border = (g.width - ClientWidth) / 2;
        return {border, g.height - ClientHeight - border, ClientWidth, ClientHeight};
    }

    // Clicks a point of the dialog's client area.
    void click(Window dialog, int x, int y) const {
        const x11test::Geometry g = probe.geometry(dialog);
        const x11test::Geometry client = clientArea(dialog);
        x11test::Shell("xdotool mousemove " + std::to_string(g.x + client.x + x) + " " +
                       std::to_string(g.y + client.y + y) + " click 1");
    }

    // The settings file with CRLF line ends (Wine's) read as LF.
    std::string settings() const {
        std::ifstream in(settingsFile(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        std::string lines = text.str();
        std::erase(lines, '\r');
        return lines;
    }
};

TEST_P(DialogUnderWine, TwoStepsUpAndOkWriteTheSettingsIntoTheWindowsDirectory) {
    auto process = start({"/c"});
    const Window dialog = waitForWindow(*process, [&](Window w) {
        return probe.textProperty(w, "_NET_WM_NAME") == "Velorin Config";
    });
    ASSERT_NE(dialog, 0u) << process->output();
    const x11test::Geometry client = clientArea(dialog);
    if (windowManager) {
        EXPECT_EQ(client.x, 0);
        EXPECT_EQ(client.y, 0);
        EXPECT_EQ(probe.geometry(dialog).width, ClientWidth);
        EXPECT_EQ(probe.geometry(dialog).height, ClientHeight);
    } else {
        ASSERT_GT(client.x, 0);        // the border
        ASSERT_GT(client.y, client.x); // the caption above the client
    }
    click(dialog, 266, 13); // the star count's up arrow
    click(dialog, 266, 13);
    click(dialog, 356, 20); // OK
    EXPECT_EQ(process->waitForExit(Soon), 0) << process->output();
    EXPECT_EQ(settings(), "[data]\namount=37\nspeed=1\nfull=no\nfps=no\nback=no\n");
}

// A read-only file: the system's own rule decides, as the file's permission decides in the
// Linux build. Wine lets root write any file, as Linux does; anyone else gets the report, and
// the dialog stays.
TEST_P(DialogUnderWine, OkOnAReadOnlyFileIsAsTheLinuxBuildDoes) {
    const std::string original = "[data]\namount=200\nspeed=7\nfull=no\nfps=no\nback=no\n";
    std::ofstream(settingsFile(), std::ios::binary) << original;
    std::filesystem::permissions(settingsFile(), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
    auto process = start({"/c"});
    const Window dialog = waitForWindow(*process, [&](Window w) {
        return probe.textProperty(w, "_NET_WM_NAME") == "Velorin Config";
    });
    ASSERT_NE(dialog, 0u) << process->output();
    click(dialog, 266, 13); // the star count's up arrow
    click(dialog, 356, 20); // OK
    if (::geteuid() == 0) {
        EXPECT_EQ(process->waitForExit(Soon), 0) << process->output();
        EXPECT_EQ(settings(), "[data]\namount=201\nspeed=7\nfull=no\nfps=no\nback=no\n");
        return;
    }
    const Window report = waitForWindow(*process, [&](Window w) { return w != dialog; });
    EXPECT_NE(report, 0u);
    EXPECT_TRUE(process->running());
    EXPECT_EQ(process->waitForExit(500), std::nullopt);
    std::ifstream in(settingsFile(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), original);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, DialogUnderWine, ::testing::Values(false, true),
                         winetest::WindowManagerName);

} // namespace
