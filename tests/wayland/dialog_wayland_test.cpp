// The settings dialog (/c) and the error report on real compositors: values changed with keys
// and the pointer, what OK and Cancel write, the arrows' own repeat, the dialog's pixels (with
// its own caption bar where the compositor draws none), and the report's OK.
#include "settings/config_form.h"
#include "tests/headless/program_fixture.h"
#include "tests/wayland/image_files.h"
#include "tests/wayland/wayland_case.h"
#include "tests/wayland/wayland_program.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>

namespace {

using e2e::Sandbox;
using waytest::Soon;
using waytest::WaylandProgram;

std::string Settings(const Sandbox& sandbox) {
    std::ifstream in(sandbox.settingsFile(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The dialog on sway, and where its client area lies on the screen.
class DialogOnSway : public ::testing::Test {
protected:
    void SetUp() override {
        VELORIN_NEEDS_WAYLAND();
        sway.startInput();
    }

    // Starts the program with arguments and waits for its window captioned caption.
    void open(const std::vector<std::string>& arguments = {"/c"},
              const std::string& caption = "Velorin Config") {
        program = std::make_unique<WaylandProgram>(sandbox, arguments, sway);
        // The dialog says when it is on the screen; the report is looked for.
        if (arguments[0] == "/c") {
            ASSERT_TRUE(program->waitReady()) << program->output();
        }
        ASSERT_TRUE(waitForWindow(caption))
            << program->output() << sway.log() << sway.message({"-t", "get_tree"});
    }

    // sway places a floating window once it knows its size, so the place is read until it
    // holds still: the same twice running.
    bool waitForWindow(const std::string& caption) {
        int same = 0;
        return waytest::WaitFor(
            [&] {
                const waytest::Json view = sway.viewOf(program->pid(), caption);
                if (view.kind == waytest::Json::Kind::Absent) return false;
                const auto before = client;
                client.x = static_cast<int>(view["rect"]["x"].integer() +
                                            view["window_rect"]["x"].integer());
                client.y = static_cast<int>(view["rect"]["y"].integer() +
                                            view["window_rect"]["y"].integer());
                client.width = static_cast<int>(view["window_rect"]["width"].integer());
                client.height = static_cast<int>(view["window_rect"]["height"].integer());
                const bool still = client.x == before.x && client.y == before.y &&
                                   client.width == before.width && client.height == before.height;
                same = still && client.width > 0 ? same + 1 : 0;
                return same >= 2;
            },
            Soon);
    }

    // A click at a point of the client area.
    void click(int x, int y, int button = 1) {
        sway.cursorSet(client.x + x, client.y + y);
        sway.click(button);
    }

    waytest::Sway sway;
    Sandbox sandbox;
    std::unique_ptr<WaylandProgram> program;
    struct {
        int x = 0, y = 0, width = 0, height = 0;
    } client; // on the screen
};

TEST_F(DialogOnSway, TwoStepsUpAndOkStoreTheSettingsAsOnX11) {
    open();
    EXPECT_EQ(client.width, 412);
    EXPECT_EQ(client.height, 273);
    click(266, 13); // the star count's up arrow
    click(266, 13);
    click(356, 20); // OK
    EXPECT_EQ(program->waitForExit(Soon), 0);
    EXPECT_EQ(Settings(sandbox), "[data]\namount=37\nspeed=1\nfull=no\nfps=no\nback=no\n");
}

TEST_F(DialogOnSway, KeysStepTheSwitchesAndAltOPressesOk) {
    open();
    for (int i = 0; i < 3; ++i) sway.type({"-k", "Tab"}); // onto the +10 arrow
    sway.type({"-k", "Return"});
    for (int i = 0; i < 4; ++i) sway.type({"-k", "Tab"}); // onto Backdrop Stars
    sway.type({"-k", "space"});
    sway.type({"-k", "Tab"}); // FPS Counter
    sway.type({"-k", "space"});
    sway.type({"-M", "shift", "-k", "Tab", "-m", "shift"}); // back: Backdrop Stars, off again
    sway.type({"-k", "space"});
    sway.type({"-M", "alt", "o", "-m", "alt"});
    EXPECT_EQ(program->waitForExit(Soon), 0);
    EXPECT_EQ(Settings(sandbox), "[data]\namount=45\nspeed=1\nfull=no\nfps=yes\nback=no\n");
}

TEST_F(DialogOnSway, CancelWritesNothing) {
    open();
    click(266, 13);
    click(356, 52); // Cancel
    EXPECT_EQ(program->waitForExit(Soon), 0);
    EXPECT_FALSE(std::filesystem::exists(sandbox.settingsFile()));
}

// Held down, an arrow steps once, then after 400 ms every 100 ms, and once more at the release.
TEST_F(DialogOnSway, AHeldArrowRepeats) {
    open();
    sway.cursorSet(client.x + 266, client.y + 13);
    const auto start = std::chrono::steady_clock::now();
    sway.press(1);
    // A held button is input that lasts: the hold is the input, not a wait for a sign.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    sway.release(1);
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    click(356, 20); // OK
    ASSERT_EQ(program->waitForExit(Soon), 0);
    const std::string ini = Settings(sandbox);
    const int amount = std::stoi(ini.substr(ini.find("amount=") + 7));
    // At least the repeats of 1000 ms; at most those of the time the hold really took.
    EXPECT_GE(amount - 35, 1 + 6) << ini;
    EXPECT_LE(amount - 35, 2 + static_cast<int>((held - 400) / 100) + 1) << ini << held;
}

TEST_F(DialogOnSway, ABadSettingsValueShowsTheReportAndItsOkEndsTheSaver) {
    sandbox.writeSettings("[data]\namount=many\nspeed=1\nfull=no\nfps=no\nback=no\n");
    open({"/s"}, "velorin");
    // The button: centred, 23 pixels high, at least 12 above the bottom.
    click(client.width / 2, client.height - 12 - 11);
    EXPECT_EQ(program->waitForExit(Soon), 0);
    EXPECT_EQ(Settings(sandbox), "[data]\namount=many\nspeed=1\nfull=no\nfps=no\nback=no\n");
}

// ---- The dialog's pixels ----

// The dialog as the headless desktop draws it, as it opens.
port::Image HeadlessDialog() {
    testing_program::ProgramOptions options;
    options.arguments = {"/c"};
    testing_program::ProgramRun run(options);
    return run.surface(*config);
}

// Where in shot the picture lies, whole and exactly; none when it does not.
std::optional<port::Point> Find(const port::Image& shot, const port::Image& picture) {
    for (int y = 0; y + picture.height <= shot.height; ++y) {
        for (int x = 0; x + picture.width <= shot.width; ++x) {
            bool same = true;
            for (int row = 0; row < picture.height && same; ++row)
                same = std::equal(picture.row(row), picture.row(row) + picture.width,
                                  shot.row(y + row) + x);
            if (same) return port::Point{x, y};
        }
    }
    return std::nullopt;
}

struct LookCase {
    const char* name;
    bool weston;
    int scale; // the output's; the dialog shows each pixel as a scale x scale block
};

void PrintTo(const LookCase& c, std::ostream* out) {
    *out << c.name;
}

class DialogLook : public ::testing::TestWithParam<LookCase> {};

// Where the compositor draws no decorations (weston), the program draws its own caption bar
// above the client area, which keeps its size and its pixels.
TEST_P(DialogLook, TheClientAreaIsTheHeadlessDialogUnderACaptionWhereNeeded) {
    VELORIN_NEEDS_WAYLAND();
    std::unique_ptr<waytest::Compositor> compositor;
    const int scale = GetParam().scale;
    if (GetParam().weston)
        compositor = std::make_unique<waytest::Weston>(port::Size{1024, 768}, scale);
    else
        compositor = std::make_unique<waytest::Sway>(
            port::Size{1024, 768}, "output HEADLESS-1 scale " + std::to_string(scale));
    Sandbox sandbox;
    WaylandProgram dialog(sandbox, {"/c"}, *compositor);
    ASSERT_TRUE(dialog.waitReady()) << dialog.output() << compositor->log();
    const port::Image expected = waytest::Enlarged(HeadlessDialog(), scale);
    ASSERT_EQ(expected.width, 412 * scale);
    std::optional<port::Point> at;
    port::Image shot;
    EXPECT_TRUE(waytest::WaitFor(
        [&] {
            shot = compositor->screenshot();
            at = Find(shot, expected);
            return at.has_value();
        },
        Soon))
        << "the dialog's client area is not on the screen as the headless desktop draws it";
    if (at && GetParam().weston) {
        // The caption bar: right above, as wide as the dialog, not the desktop's black, and
        // with its title drawn in a second colour.
        const int bar = 18 * scale;
        ASSERT_GE(at->y, bar);
        std::set<std::uint32_t> colours;
        int lit = 0;
        for (int y = at->y - bar; y < at->y; ++y)
            for (int x = at->x; x < at->x + expected.width; ++x) {
                colours.insert(shot.at(x, y));
                lit += shot.at(x, y) != 0;
            }
        EXPECT_GT(lit, expected.width * bar * 3 / 4);
        EXPECT_GE(colours.size(), 2u);
    }
    dialog.signal(SIGTERM);
    EXPECT_EQ(dialog.waitForExit(Soon), 0);
}

INSTANTIATE_TEST_SUITE_P(Compositors, DialogLook,
                         ::testing::Values(LookCase{"Sway", false, 1}, LookCase{"Weston", true, 1},
                                           LookCase{"SwayScale2", false, 2},
                                           LookCase{"WestonScale2", true, 2}),
                         [](const ::testing::TestParamInfo<LookCase>& param) {
                             return std::string(param.param.name);
                         });

// On weston in a window of an X server, whose pointer is weston's: a drag on the caption bar asks
// weston to move the dialog, which then follows the pointer; the close box closes it as the
// system's close does, writing nothing.
TEST(DialogCaption, ADragOnItMovesTheDialogAndItsCloseBoxClosesIt) {
    VELORIN_NEEDS_WAYLAND();
    waytest::Weston weston({1024, 768}, 1, true);
    Sandbox sandbox;
    WaylandProgram dialog(sandbox, {"/c"}, weston);
    ASSERT_TRUE(dialog.waitReady()) << dialog.output() << weston.log();
    // weston draws its pointer into the screenshots: it waits outside while they are taken. It
    // goes by the top left corner first, so that weston sees it come in and leave, and where
    // weston has not yet taken the leave its pointer is far from the dialog.
    auto pointerAway = [&] { weston.xdotool({"mousemove", "2", "2", "mousemove", "1050", "790"}); };
    const port::Image expected = HeadlessDialog();
    std::optional<port::Point> at;
    ASSERT_TRUE(waytest::WaitFor(
        [&] {
            pointerAway();
            return (at = Find(weston.screenshot(), expected)).has_value();
        },
        Soon));

    auto text = [](int n) { return std::to_string(n); };
    // weston follows the pointer once its window has seen it come in: in and out until its
    // pointer shows over the dialog.
    ASSERT_TRUE(waytest::WaitFor(
        [&] {
            pointerAway();
            weston.xdotool({"mousemove", text(at->x + 200), text(at->y + 150)});
            return Find(weston.screenshot(), expected) != at;
        },
        Soon));
    // Pressed on the caption, the pointer goes right and down a step at a time until the dialog
    // follows (weston takes the move request as it comes), and lets go.
    weston.xdotool({"mousemove", text(at->x + 100), text(at->y - 9), "mousedown", "1"});
    // The pointer covers the caption and the top of the dialog: the lower part is looked for.
    constexpr int Top = 120;
    port::Image lower(expected.width, expected.height - Top);
    for (int y = 0; y < lower.height; ++y)
        std::copy(expected.row(y + Top), expected.row(y + Top) + expected.width, lower.row(y));
    std::optional<port::Point> moved;
    // At most 20 steps, so that however late weston starts the move the dialog stays on the
    // screen.
    int steps = 0;
    const bool follows = waytest::WaitFor(
        [&] {
            if (steps++ < 20) weston.xdotool({"mousemove_relative", "10", "5"});
            moved = Find(weston.screenshot(), lower);
            return moved && moved->x > at->x && moved->y - Top > at->y;
        },
        Soon);
    EXPECT_TRUE(follows) << "the dialog stayed at " << at->x << ", " << at->y;
    weston.xdotool({"mouseup", "1"});
    // The pointer stays on the caption, clear of the lower part: moved away before weston has
    // taken the release, it would drag the dialog on.
    std::optional<port::Point> settled;
    EXPECT_TRUE(waytest::WaitFor(
        [&] {
            const std::optional<port::Point> now = Find(weston.screenshot(), lower);
            const bool still = now && now == settled;
            settled = now;
            return still;
        },
        Soon));
    const port::Point top = settled ? port::Point{settled->x, settled->y - Top} : *at;

    // The close box: at the caption's right end, 16 x 14.
    weston.xdotool({"mousemove", text(top.x + 402), text(top.y - 9), "click", "1"});
    EXPECT_EQ(dialog.waitForExit(Soon), 0);
    EXPECT_FALSE(std::filesystem::exists(sandbox.settingsFile()));
}

} // namespace
