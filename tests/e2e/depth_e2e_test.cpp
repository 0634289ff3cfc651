// The saver, the dialog, the message box and the hack on screens of every depth and default visual
// a user may have: each case starts an Xvfb of its own and looks at what the program put on it.
#include <gtest/gtest.h>

#include "tests/e2e/program_process.h"
#include "tests/x11/x_session.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using e2e::ProgramProcess;
using e2e::Sandbox;

constexpr int Soon = 5000;

struct Screen {
    const char* name;
    int depth;
    std::vector<std::string> extra; // Xvfb arguments: another default visual class
};

const Screen Screens[] = {
    {"8-bit PseudoColor", 8, {}}, {"8-bit TrueColor", 8, {"-cc", "4"}},
    {"15-bit", 15, {}},           {"16-bit", 16, {}},
    {"24-bit", 24, {}},           {"24-bit DirectColor default", 24, {"-cc", "5"}},
    {"30-bit", 30, {}},
};

std::uint32_t Channel(std::uint32_t colour, int shift) {
    return (colour >> shift) & 0xFF;
}

// Near grey: the channels within a step of each other, at a level from low to high.
bool GreyBetween(std::uint32_t colour, std::uint32_t low, std::uint32_t high) {
    const std::uint32_t r = Channel(colour, 16), g = Channel(colour, 8), b = Channel(colour, 0);
    const std::uint32_t least = std::min({r, g, b}), most = std::max({r, g, b});
    return most - least <= 0x24 && least >= low && most <= high;
}

int CountIf(const std::vector<std::uint32_t>& pixels, bool (*wanted)(std::uint32_t)) {
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), wanted));
}

Window FirstWindowOf(const x11test::Probe& probe, ProgramProcess& process,
                     bool (*wanted)(const x11test::Probe&, Window)) {
    Window found = 0;
    x11test::WaitUntil(
        [&] {
            for (Window w : e2e::ViewableWindowsOf(probe.display(), process.pid())) {
                if (wanted(probe, w)) found = w;
            }
            return found != 0;
        },
        Soon);
    return found;
}

TEST(DepthE2E, StarsTheDialogAndTheReportShowOnEveryScreen) {
    for (const Screen& screen : Screens) {
        SCOPED_TRACE(screen.name);
        x11test::XServer server(screen.depth, screen.extra);
        x11test::DisplayScope display(server.name());
        x11test::Probe probe;
        Sandbox sandbox;

        ProgramProcess saver(sandbox, {"/s"});
        const Window window = FirstWindowOf(probe, saver, [](const x11test::Probe& p, Window w) {
            const x11test::Geometry g = p.geometry(w);
            return g.width == 1024 && g.height == 768;
        });
        ASSERT_NE(window, 0u) << saver.output();
        // Stars are white and mid-grey dots within the windowed layout's frame.
        const auto star = [](std::uint32_t p) { return GreyBetween(p, 0x60, 0xFF); };
        EXPECT_TRUE(x11test::WaitUntil([&] {
            return CountIf(probe.pixels(window, {180, 100, 844, 678}), star) > 0;
        })) << saver.output();
        x11test::Shell("xdotool key Escape");
        EXPECT_EQ(saver.waitForExit(Soon), 0);

        ProgramProcess dialog(sandbox, {"/c"});
        const Window config = FirstWindowOf(probe, dialog, [](const x11test::Probe& p, Window w) {
            return p.textProperty(w, "_NET_WM_NAME") == "Velorin Config";
        });
        ASSERT_NE(config, 0u) << dialog.output();
        // The controls' grey face, and the background's dim grey dots, each nearest grey there is.
        const auto face = [](std::uint32_t p) { return GreyBetween(p, 0xA8, 0xD8); };
        const auto dot = [](std::uint32_t p) { return GreyBetween(p, 0x18, 0x90); };
        std::vector<std::uint32_t> shown;
        EXPECT_TRUE(x11test::WaitUntil([&] {
            shown = probe.pixels(config, {0, 0, 412, 273});
            return CountIf(shown, face) > 2000 && CountIf(shown, dot) > 300;
        })) << "face "
            << CountIf(shown, face) << ", dots " << CountIf(shown, dot) << "\n"
            << dialog.output();
        dialog.signal(SIGTERM);
        EXPECT_EQ(dialog.waitForExit(Soon), 0);

        // The error report of a bad velorin.ini: its stop sign and grey face.
        Sandbox badSettings;
        badSettings.writeSettings("[data]\namount=" + std::string(2000, '7') +
                                  "\nspeed=1\nfull=no\nfps=no\nback=no\n");
        ProgramProcess report(badSettings, {"/s"});
        const Window box = FirstWindowOf(probe, report, [](const x11test::Probe& p, Window w) {
            return p.textProperty(w, "_NET_WM_NAME") == "velorin";
        });
        ASSERT_NE(box, 0u) << report.output();
        const auto red = [](std::uint32_t p) {
            return Channel(p, 16) >= 0xC0 && Channel(p, 8) <= 0x40 && Channel(p, 0) <= 0x40;
        };
        EXPECT_TRUE(x11test::WaitUntil([&] {
            const x11test::Geometry g = probe.geometry(box);
            shown = probe.pixels(box, {0, 0, g.width, g.height});
            return CountIf(shown, red) > 300 && CountIf(shown, face) > 1000;
        })) << "stop sign "
            << CountIf(shown, red) << ", face " << CountIf(shown, face);
        x11test::Shell("xdotool key Return");
        EXPECT_EQ(report.waitForExit(Soon), 0) << report.output();

        // The hack draws in the visual of the window it is given: another's, made as plain
        // windows are (in the root's visual), and the root itself.
        const auto hackShowsStars = [&](const std::vector<std::string>& arguments, Window drawn,
                                        const port::Rect& area) {
            SCOPED_TRACE(arguments.front());
            ProgramProcess hack(sandbox, arguments, VELORIN_HACK);
            EXPECT_TRUE(x11test::WaitUntil([&] {
                return CountIf(probe.pixels(drawn, area), star) > 0;
            })) << hack.output();
            hack.signal(SIGTERM);
            EXPECT_EQ(hack.waitForExit(Soon), 0) << hack.output();
        };
        const Window given =
            XCreateSimpleWindow(probe.display(), probe.root(), 0, 0, 300, 200, 0, 0, 0);
        XMapWindow(probe.display(), given);
        XSync(probe.display(), False);
        char id[32];
        std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(given));
        hackShowsStars({"-window-id", id}, given, {0, 0, 300, 200});
        // Gone, so that what it showed is not taken for the root's stars.
        XDestroyWindow(probe.display(), given);
        XSync(probe.display(), False);
        hackShowsStars({"-root"}, probe.root(), {180, 100, 844, 678}); // the windowed layout
    }
}

} // namespace
