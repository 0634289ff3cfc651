// The hack as the daemon and its users run it: a real process drawing into a real window on
// Xvfb, ended the ways the daemon ends it.
// GoogleTest before Xlib: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "port/headless/headless_platform.h"
#include "tests/hack/hack_process.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using hacktest::HackProcess;

constexpr int Soon = 5000; // ms: a start, an end

class HackE2E : public ::testing::Test {
protected:
    bool showsStars(Window window, const port::Rect& area) {
        return x11test::WaitUntil([&] { return probe.starPixels(window, area) > 0; }, Soon);
    }

    x11test::Probe probe;
    e2e::Sandbox sandbox;
};

TEST_F(HackE2E, ASmallWindowGetsTheFullLayoutFollowsResizesAndEndsWhenDestroyed) {
    const Window window = hacktest::MakeWindow(probe, 200, 150);
    // No velorin.ini: the built-in settings, whose layout is the windowed one.
    HackProcess hack(sandbox, {"-window-id", hacktest::Hex(window)});
    ASSERT_TRUE(showsStars(window, {0, 0, 200, 150})) << hack.output();

    // Large enough for the inset now: stars within (180, 100) - (420, 310) only.
    XResizeWindow(probe.display(), window, 600, 400);
    XSync(probe.display(), False);
    const bool followed = x11test::WaitUntil(
        [&] {
            return probe.starPixels(window, {0, 0, 600, 100}) == 0 &&
                   probe.starPixels(window, {0, 310, 600, 400}) == 0 &&
                   probe.starPixels(window, {180, 100, 420, 310}) > 0;
        },
        Soon);
    EXPECT_TRUE(followed);

    XDestroyWindow(probe.display(), window);
    XSync(probe.display(), False);
    EXPECT_EQ(hack.waitForExit(1000), 0);
    EXPECT_EQ(hack.output(), "");
}

TEST_F(HackE2E, TheDaemonsVariableNamesTheWindowBeforeTheOptions) {
    for (const bool hex : {true, false}) {
        const Window daemons = hacktest::MakeWindow(probe, 300, 200);
        const Window other = hacktest::MakeWindow(probe, 300, 200, 400);
        const std::string id = hex ? hacktest::Hex(daemons) : std::to_string(daemons);
        HackProcess hack(sandbox, {"-window-id", hacktest::Hex(other), "--full"},
                         {{"XSCREENSAVER_WINDOW", id}});
        EXPECT_TRUE(showsStars(daemons, {0, 0, 300, 200})) << id << hack.output();
        EXPECT_EQ(probe.starPixels(other, {0, 0, 300, 200}), 0) << id;
        hack.signal(SIGTERM);
        EXPECT_EQ(hack.waitForExit(Soon), 0);
    }
}

TEST_F(HackE2E, TerminationSignalsEndItQuietlyWithZeroAndLeaveTheWindowAsItWas) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        const Window window = hacktest::MakeWindow(probe, 200, 150);
        HackProcess hack(sandbox, {"-window-id", hacktest::Hex(window)});
        ASSERT_TRUE(showsStars(window, {0, 0, 200, 150})) << number;
        hack.signal(number);
        EXPECT_EQ(hack.waitForExit(1000), 0) << number;
        EXPECT_EQ(hack.output(), "") << number;
        // The window is given back as it was: there, mapped, where it was, as large.
        const x11test::Geometry g = probe.geometry(window);
        EXPECT_TRUE(probe.viewable(window)) << number;
        EXPECT_EQ(g.width, 200);
        EXPECT_EQ(g.height, 150);
        EXPECT_EQ(g.x, 0);
        EXPECT_EQ(g.y, 0);
    }
}

// A 2 GB sparse velorin.ini with the settings in its first lines: the hack still draws at
// once, and the daemon's signal still ends it at once, so no huge hack is left behind.
TEST_F(HackE2E, AHugeSettingsFileNeitherDelaysNorKeepsIt) {
    sandbox.writeSettings("[data]\namount=77\nspeed=9\nfull=yes\nfps=no\nback=no\n");
    ASSERT_EQ(::truncate(sandbox.settingsFile().c_str(), off_t{2} << 30), 0);
    const Window window = hacktest::MakeWindow(probe, 200, 150);
    HackProcess hack(sandbox, {"-window-id", hacktest::Hex(window)});
    ASSERT_TRUE(showsStars(window, {0, 0, 200, 150})) << hack.output();
    hack.signal(SIGTERM);
    EXPECT_EQ(hack.waitForExit(Soon), 0);
}

TEST_F(HackE2E, ALostConnectionEndsItQuietlyWithZero) {
    const Window window = hacktest::MakeWindow(probe, 200, 150);
    HackProcess hack(sandbox, {"-window-id", hacktest::Hex(window)});
    ASSERT_TRUE(showsStars(window, {0, 0, 200, 150}));
    // The hack's own hidden application window names its connection for the server to close.
    Window own = 0;
    ASSERT_TRUE(x11test::WaitUntil([&] {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(probe.display(), probe.root(), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count; ++i)
            if (probe.resourceClass(children[i]) == "Velorin-hack") own = children[i];
        if (children) XFree(children);
        return own != 0;
    }));
    XKillClient(probe.display(), own);
    XSync(probe.display(), False);
    EXPECT_EQ(hack.waitForExit(Soon), 0);
    EXPECT_EQ(hack.output(), "");
}

TEST_F(HackE2E, ItsOwnWindowEndsOnEscapeOrQ) {
    for (const char* key : {"Escape", "q"}) {
        HackProcess hack(sandbox, {"-full"});
        Window own = 0;
        ASSERT_TRUE(x11test::WaitUntil([&] {
            for (Window w : e2e::ViewableWindowsOf(probe.display(), hack.pid())) own = w;
            return own != 0;
        }));
        EXPECT_TRUE(showsStars(own, {0, 0, 640, 480}));
        x11test::Shell("xdotool windowfocus --sync " + std::to_string(own) + " key " + key);
        EXPECT_EQ(hack.waitForExit(Soon), 0) << key;
    }
}

TEST_F(HackE2E, BadOptionsAndWindowsAreNamedOnOneLineWithExitCode1) {
    struct Case {
        std::vector<std::string> arguments;
        std::string named;
        hacktest::Environment environment;
    };
    // A window that takes input only: nothing can be drawn in it.
    const Window inputOnly = XCreateWindow(probe.display(), probe.root(), 0, 0, 200, 150, 0,
                                           CopyFromParent, InputOnly, CopyFromParent, 0, nullptr);
    XMapWindow(probe.display(), inputOnly);
    XSync(probe.display(), False);
    const Case cases[] = {
        {{"-amount", "many"}, "-amount", {}},
        {{"--speed", "1.5"}, "--speed", {}},
        {{"-delay", "-1"}, "-delay", {}},
        {{"-window-id", "0xzz"}, "-window-id", {}},
        {{"-amount"}, "-amount", {}},
        {{"-stars"}, "-stars", {}},
        {{"root"}, "root", {}},
        {{}, "XSCREENSAVER_WINDOW", {{"XSCREENSAVER_WINDOW", "screen"}}},
        // A window that is not there: the display is open, the window is not.
        {{"-window-id", "0x1fffffff"}, "0x1fffffff", {}},
        {{"-window-id", hacktest::Hex(inputOnly)}, hacktest::Hex(inputOnly) + " is input-only", {}},
        {{}, "input-only", {{"XSCREENSAVER_WINDOW", hacktest::Hex(inputOnly)}}},
    };
    for (const Case& c : cases) {
        HackProcess hack(sandbox, c.arguments, c.environment);
        EXPECT_EQ(hack.waitForExit(Soon), 1) << c.named;
        const std::string output = hack.output();
        EXPECT_NE(output.find(c.named), std::string::npos) << output;
        EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
    }
}

TEST_F(HackE2E, HelpAndVersionNeedNoDisplay) {
    // A display that is not there: neither needs one.
    const hacktest::Environment noDisplay{{"DISPLAY", ":999"}};
    HackProcess version(sandbox, {"--version"}, noDisplay);
    EXPECT_EQ(version.waitForExit(Soon), 0);
    EXPECT_EQ(version.output(), "velorin " VELORIN_VERSION "\n");
    HackProcess help(sandbox, {"-help"}, noDisplay);
    EXPECT_EQ(help.waitForExit(Soon), 0);
    EXPECT_EQ(help.output().rfind("Usage: velorin ", 0), 0u) << help.output();
}

// With no font that fontconfig can find, the counter either draws or the hack ends with one
// line that names it once.
TEST_F(HackE2E, WithoutFontsItDrawsOrEndsWithOneLineNamingItOnce) {
    const auto config = sandbox.root() / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>"
                          << (sandbox.root() / "no-fonts").string() << "</dir><cachedir>"
                          << (sandbox.root() / "font-cache").string()
                          << "</cachedir></fontconfig>\n";
    const Window window = hacktest::MakeWindow(probe, 200, 150);
    HackProcess hack(sandbox, {"-window-id", hacktest::Hex(window), "-fps", "-full"},
                     {{"FONTCONFIG_FILE", config.string()}});
    const auto ended = hack.waitForExit(2000);
    const std::string output = hack.output();
    if (ended) {
        EXPECT_EQ(*ended, 1);
        EXPECT_EQ(output.rfind("velorin: ", 0), 0u) << output;
        EXPECT_EQ(output.find("velorin: ", 1), std::string::npos) << output;
        EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
    } else {
        EXPECT_EQ(output, "");
        hack.signal(SIGTERM);
        EXPECT_EQ(hack.waitForExit(Soon), 0);
    }
}

// Started with standard streams closed, as a daemon may start it: they become /dev/null, never
// the X connection, so nothing the hack says can go into it.
TEST_F(HackE2E, ClosedStandardStreamsAreNeverTheXConnection) {
    struct Case {
        const char* closes;
        bool inputOnly; // a window it cannot draw in, whose refusal it writes down
    };
    for (const Case c :
         {Case{"<&- >&- 2>&-", false}, Case{"2>&-", true}, Case{"<&- >&- 2>&-", true}}) {
        const Window window =
            c.inputOnly ? XCreateWindow(probe.display(), probe.root(), 0, 0, 200, 150, 0,
                                        CopyFromParent, InputOnly, CopyFromParent, 0, nullptr)
                        : hacktest::MakeWindow(probe, 200, 150);
        XSync(probe.display(), False);
        e2e::ChildProcess hack({"sh", "-c", std::string("exec \"$0\" \"$@\" ") + c.closes,
                                VELORIN_HACK, "-window-id", hacktest::Hex(window)},
                               {{"XDG_CONFIG_HOME", (sandbox.root() / "config").string()}});
        if (c.inputOnly) {
            EXPECT_EQ(hack.waitForExit(Soon), 1) << c.closes;
            continue;
        }
        ASSERT_TRUE(showsStars(window, {0, 0, 200, 150})) << c.closes;
        for (int descriptor = 0; descriptor <= 2; ++descriptor) {
            const auto link = std::filesystem::read_symlink("/proc/" + std::to_string(hack.pid()) +
                                                            "/fd/" + std::to_string(descriptor));
            EXPECT_EQ(link, "/dev/null") << c.closes << ", descriptor " << descriptor;
        }
        hack.signal(SIGTERM);
        EXPECT_EQ(hack.waitForExit(Soon), 0) << c.closes;
    }
}

// Its buffers follow the window: a window too large to hold a frame of is refused with a line,
// and one that shrinks gives back what its frames took.
TEST_F(HackE2E, ItsMemoryFollowsTheWindowsSize) {
    const auto kilobytes = [](pid_t pid, const std::string& field) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
        return 0L;
    };
    {
        const Window huge = hacktest::MakeWindow(probe, 32767, 32767);
        HackProcess hack(sandbox, {"-window-id", hacktest::Hex(huge)});
        EXPECT_EQ(hack.waitForExit(Soon), 1);
        const std::string output = hack.output();
        EXPECT_NE(output.find("32767 x 32767"), std::string::npos) << output;
        EXPECT_EQ(output.find('\n'), output.size() - 1) << output;
        XDestroyWindow(probe.display(), huge);
    }
    // 6000 x 6000: 144 MB a frame, most of it beyond the screen, all of it drawn and presented;
    // its middle, where the stars are, on the screen. Shrunk, it gets the full layout.
    for (const char* layout : {"-full", "-windowed"}) {
        const Window window = hacktest::MakeWindow(probe, 6000, 6000);
        XMoveWindow(probe.display(), window, -2500, -2600);
        XSync(probe.display(), False);
        HackProcess hack(sandbox, {"-window-id", hacktest::Hex(window), layout, "-amount", "255"});
        ASSERT_TRUE(showsStars(window, {2500, 2600, 3500, 3350})) << layout << hack.output();
        // At least the frame itself was held (the windowed inset's is 131 MB).
        ASSERT_TRUE(x11test::WaitUntil([&] { return kilobytes(hack.pid(), "VmHWM") > 128 * 1024; }))
            << layout << ": " << kilobytes(hack.pid(), "VmHWM") << " kB at most";
        XMoveResizeWindow(probe.display(), window, 0, 0, 200, 150);
        XSync(probe.display(), False);
        EXPECT_TRUE(showsStars(window, {0, 0, 200, 150})) << layout;
        EXPECT_TRUE(x11test::WaitUntil([&] { return kilobytes(hack.pid(), "VmRSS") < 80 * 1024; }))
            << layout << ": " << kilobytes(hack.pid(), "VmRSS")
            << " kB after the window shrank, of them " << kilobytes(hack.pid(), "RssShmem")
            << " kB shared";
        hack.signal(SIGTERM);
        EXPECT_EQ(hack.waitForExit(Soon), 0);
        EXPECT_EQ(hack.output(), "");
        XDestroyWindow(probe.display(), window);
    }
}

// velorin.ini is the saver's: the hack draws whatever it holds.
TEST_F(HackE2E, ItDrawsWhateverVelorinIniHolds) {
    sandbox.writeSettings("[data]\namount=many\nspeed=1\nfull=no\nfps=no\nback=no\n");
    const Window window = hacktest::MakeWindow(probe, 200, 150);
    HackProcess hack(sandbox, {"-window-id", hacktest::Hex(window)});
    EXPECT_TRUE(showsStars(window, {0, 0, 200, 150})) << hack.output();
    hack.signal(SIGTERM);
    EXPECT_EQ(hack.waitForExit(Soon), 0);
    EXPECT_EQ(hack.output(), "");
}

// The counter shows the frames of the last second at (20, 20) of the full layout: read it by
// matching the text of each likely number, drawn as the saver draws it. Longest first: "10"
// matches the start of "100" where a digit's first column is blank.
std::optional<int> ReadCounter(const x11test::Probe& probe, Window window) {
    port::HeadlessPlatform text;
    const port::Font font{"MS Sans Serif", 11, false};
    for (int n = 400; n >= 1; --n) {
        const std::string digits = std::to_string(n);
        const port::Size size = text.measureText(font, digits);
        port::Image expected(size.width, size.height, 0);
        text.drawText(expected, {0, 0}, font, digits, 0xFFFFFF, true, 0);
        // One column more: a longer number would go on there.
        const auto seen = probe.pixels(window, {20, 20, 20 + size.width + 1, 20 + size.height});
        bool same = true;
        for (int y = 0; y < size.height && same; ++y) {
            for (int x = 0; x <= size.width && same; ++x) {
                const std::uint32_t want =
                    x < size.width ? expected.pixels[static_cast<std::size_t>(y * size.width + x)]
                                   : 0;
                same = seen[static_cast<std::size_t>(y * (size.width + 1) + x)] == want;
            }
        }
        if (same) return n;
    }
    return std::nullopt;
}

TEST_F(HackE2E, DelaySetsTheFrameRateAndTheHackSleepsBetweenFrames) {
    struct Case {
        const char* delay;
        int most; // frames a second: the delay's own rate, and a frame for the counter's tick
        int rate = 0;
    };
    // 10000 is the default. Frames are due a delay apart, so the rate never passes its bound;
    // below it a busy machine may take a good part, which is no fault of the hack's.
    Case cases[] = {{"20000", 51}, {"10000", 102}, {"5000", 204}};
    for (Case& c : cases) {
        const Window window = hacktest::MakeWindow(probe, 200, 150);
        // One star: it seldom crosses the counter.
        HackProcess hack(sandbox, {"-window-id", hacktest::Hex(window), "-delay", c.delay, "-full",
                                   "-fps", "-amount", "0"});
        const auto start = std::chrono::steady_clock::now();
        std::optional<int> rate;
        ASSERT_TRUE(x11test::WaitUntil(
            [&] {
                const bool settled =
                    std::chrono::steady_clock::now() - start > std::chrono::milliseconds(3000);
                if (settled) rate = ReadCounter(probe, window);
                return rate.has_value();
            },
            8000))
            << c.delay;
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = hacktest::CpuSeconds(hack.pid());
        std::printf("-delay %s: %d frames a second, %.2f s of CPU in %.2f s\n", c.delay, *rate, cpu,
                    wall);
        c.rate = *rate;
        EXPECT_LE(*rate, c.most) << c.delay;
        EXPECT_LT(cpu, wall / 2) << c.delay;
        hack.signal(SIGTERM);
        EXPECT_EQ(hack.waitForExit(Soon), 0);
    }
    // Each halving of the delay gives clearly more frames, below the timers' 10 ms as well
    // (where it once gave none), with room for a busy machine.
    EXPECT_GE(cases[0].rate, 30);
    EXPECT_GT(cases[1].rate, cases[0].rate * 13 / 10);
    EXPECT_GT(cases[2].rate, cases[1].rate * 13 / 10);
}

} // namespace
