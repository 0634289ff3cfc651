// A settings value of 2,000 digits, as a damaged velorin.ini may hold: the error reports it
// brings (the saver's at start, the dialog's at a step) stay on the screen, readable and
// answerable.
#include <gtest/gtest.h>

#include "tests/e2e/program_process.h"
#include "tests/x11/x_session.h"

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>

namespace {

using e2e::ProgramProcess;
using e2e::Sandbox;

constexpr int Soon = 5000;

class LongReportE2E : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (GetParam()) windowManager = std::make_unique<x11test::WindowManager>();
        sandbox.writeSettings("[data]\namount=" + std::string(2000, '7') +
                              "\nspeed=1\nfull=no\nfps=no\nback=no\n");
    }

    // The first viewable window of process captioned caption.
    Window waitForWindow(ProgramProcess& process, const std::string& caption) {
        Window found = 0;
        x11test::WaitUntil(
            [&] {
                for (Window w : e2e::ViewableWindowsOf(probe.display(), process.pid())) {
                    if (probe.textProperty(w, "_NET_WM_NAME") == caption) found = w;
                }
                return found != 0;
            },
            Soon);
        return found;
    }

    int count(Window window, const port::Rect& area, std::uint32_t colour) {
        const auto pixels = probe.pixels(window, area);
        return static_cast<int>(std::count(pixels.begin(), pixels.end(), colour));
    }

    // The report is wholly on the screen with its caption, stop sign and button; a click on the
    // button closes it.
    void expectReadableAndAnswer(Window box) {
        // A window manager shows the box once it has framed it, with a title bar over it.
        x11test::Geometry client, frame;
        const bool settled = x11test::WaitUntil([&] {
            client = probe.geometry(box);
            frame = probe.geometry(probe.topLevelOf(box));
            return !GetParam() || frame.height > client.height;
        });
        EXPECT_TRUE(settled) << "no title bar over the box";
        for (const x11test::Geometry& g : {client, frame}) {
            EXPECT_GE(g.x, 0);
            EXPECT_GE(g.y, 0);
            EXPECT_LE(g.x + g.width, 1024);
            EXPECT_LE(g.y + g.height, 768);
        }
        if (!GetParam()) {
            // Our own caption bar across the top.
            EXPECT_TRUE(x11test::WaitUntil([&] {
                return count(box, {0, 0, client.width, 24}, 0x000080) > client.width * 10;
            }));
        }
        // The stop sign on the left.
        EXPECT_TRUE(x11test::WaitUntil([&] {
            return count(box, {0, 0, 80, client.height}, 0xFF0000) > 300;
        }));
        // The button: centred, 23 pixels high, at least 12 above the bottom.
        const int x = client.x + client.width / 2;
        const int y = client.y + client.height - 12 - 11;
        x11test::Shell("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) +
                       " click 1");
        EXPECT_TRUE(x11test::WaitUntil([&] { return !probe.viewable(box); }));
    }

    std::unique_ptr<x11test::WindowManager> windowManager;
    x11test::Probe probe;
    Sandbox sandbox;
};

TEST_P(LongReportE2E, TheSaversStartReportStaysOnTheScreen) {
    ProgramProcess saver(sandbox, {"/s"});
    const Window box = waitForWindow(saver, "velorin");
    ASSERT_NE(box, 0u) << saver.output();
    expectReadableAndAnswer(box);
    EXPECT_EQ(saver.waitForExit(Soon), 0);
}

TEST_P(LongReportE2E, TheDialogsStepReportStaysOnTheScreen) {
    ProgramProcess dialog(sandbox, {"/c"});
    const Window config = waitForWindow(dialog, "Velorin Config");
    ASSERT_NE(config, 0u) << dialog.output();
    const x11test::Geometry g = probe.geometry(config);
    // The star count's up arrow: the step reads the 2,000 digits and fails.
    x11test::Shell("xdotool mousemove " + std::to_string(g.x + 266) + " " +
                   std::to_string(g.y + 13) + " click 1");
    const Window box = waitForWindow(dialog, "velorin");
    ASSERT_NE(box, 0u) << dialog.output();
    expectReadableAndAnswer(box);
    // The dialog goes on.
    EXPECT_FALSE(dialog.waitForExit(300).has_value());
    EXPECT_TRUE(probe.viewable(config));
    dialog.signal(SIGTERM);
    EXPECT_EQ(dialog.waitForExit(Soon), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowManager, LongReportE2E, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "openbox" : "bare";
                         });

} // namespace
