// The X11 backend's screen, windows, presenting and cursor, checked on a real X server.
#include "tests/unit/present_cases.h"
#include "tests/x11/x11_test_support.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace x11test {
namespace {

using port::WindowKind;

// Other tests build on this size: their savers are created 1024 by 768, and the clipping worked
// out below counts on 768 rows.
TEST_F(X11Test, ReportsTheSizeOfTheScreen) {
    EXPECT_EQ(platform.screenSize(), (port::Size{1024, 768}));
}

// Sets DISPLAY for one scope and puts the suite's back afterwards.
class DisplayOverride {
public:
    // DISPLAY must be set when this is built, because a std::string cannot be made from getenv's
    // null. The value is copied before the body runs, as setenv and unsetenv may invalidate the
    // pointer that getenv returned.
    explicit DisplayOverride(const char* value) : saved_(std::getenv("DISPLAY")) {
        if (value) {
            setenv("DISPLAY", value, 1);
        } else {
            // Null stands for no variable at all, which is a different case from an empty one.
            unsetenv("DISPLAY");
        }
    }
    // Setting is enough to restore, never unsetting, since the constructor needs a value to begin
    // with.
    ~DisplayOverride() { setenv("DISPLAY", saved_.c_str(), 1); }

private:
    std::string saved_;
};

TEST(X11Display, AMissingDisplayIsAClearError) {
    struct Case {
        const char* display;
        const char* message;
    };
    // An unset and an empty DISPLAY must read the same in the message: a pair of quotes with
    // nothing between them.
    const Case cases[] = {
        {":4093", "velorin: cannot open the X display \":4093\""},
        {nullptr, "velorin: cannot open the X display \"\""},
        {"", "velorin: cannot open the X display \"\""},
    };
    for (const Case& c : cases) {
        // Declared inside the loop and before the platform, so the platform goes first and the
        // suite's display is back before the next case saves it again.
        DisplayOverride display(c.display);
        try {
            port::X11Platform platform({"velorin"});
            // Reached only when the constructor did not throw. An exception of another type is not
            // caught here and fails the test as well.
            ADD_FAILURE() << "opened " << (c.display ? c.display : "(unset)");
        } catch (const port::NoDisplayError& error) {
            // rfind with position 0 can match only at the very start, so this is a prefix test:
            // the error may say more after the expected words.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
}

TEST_F(X11Test, ABorderlessWindowCoversTheScreenAboveTheRest) {
    // Mapped before the saver, so that the stacking comparison below has a rival window to be
    // above.
    const Window other = probe.createForeignWindow("Other", "in the way", true);
    const auto saver = static_cast<Window>(createSaverWindow());
    EXPECT_TRUE(probe.viewable(saver));
    EXPECT_TRUE(probe.overrideRedirect(saver)); // with nobody to manage it
    const Geometry geometry = probe.geometry(saver);
    EXPECT_EQ(geometry.x, 0);
    EXPECT_EQ(geometry.y, 0);
    EXPECT_EQ(geometry.width, 1024);
    EXPECT_EQ(geometry.height, 768);
    EXPECT_GT(probe.stackingIndex(saver), probe.stackingIndex(other));
    EXPECT_EQ(probe.focus(), saver);
}

TEST_F(X11Test, ABorderlessWindowIsFullScreenUnderAWindowManager) {
    // Started before the saver is created, because the platform's choice between managing the
    // window itself and leaving it to the manager shows in override-redirect, checked below.
    WindowManager manager;
    const auto saver = static_cast<Window>(createSaverWindow());
    EXPECT_FALSE(probe.overrideRedirect(saver));
    // Polled rather than checked once: the manager is a client of its own and resizes the window
    // in its own time.
    const auto coversScreen = [&] {
        const Geometry geometry = probe.geometry(saver);
        return probe.viewable(saver) && geometry.x == 0 && geometry.y == 0 &&
               geometry.width == 1024 && geometry.height == 768;
    };
    EXPECT_TRUE(WaitUntil(coversScreen));
    // The property is a list of atoms and may hold further states, so the full-screen one is
    // searched for instead of comparing the whole list.
    const auto states = probe.longsProperty(saver, "_NET_WM_STATE");
    EXPECT_NE(std::find(states.begin(), states.end(),
                        static_cast<long>(probe.atom("_NET_WM_STATE_FULLSCREEN"))),
              states.end());
    // Moving it keeps it full-screen.
    platform.setWindowBounds(saver, {0, 0, 1024, 768});
    Sync(platform);
    EXPECT_TRUE(WaitUntil(coversScreen));
}

TEST_F(X11Test, WindowsCarryTheProgramsIdentity) {
    const auto dialog = static_cast<Window>(
        platform.createWindow({WindowKind::Dialog, "Velorin Setup", {40, 50}, {300, 200}}, proc));
    Sync(platform);
    EXPECT_EQ(probe.resourceClass(dialog), "Velorin");
    EXPECT_EQ(probe.textProperty(dialog, "WM_NAME"), "Velorin Setup");
    EXPECT_EQ(probe.textProperty(dialog, "_NET_WM_NAME"), "Velorin Setup");
    EXPECT_EQ(probe.longsProperty(dialog, "_NET_WM_PID"), std::vector<long>{getpid()});
    const auto protocols = probe.longsProperty(dialog, "WM_PROTOCOLS");
    // The whole list is compared, so announcing any further protocol makes this fail.
    EXPECT_EQ(protocols, std::vector<long>{static_cast<long>(probe.atom("WM_DELETE_WINDOW"))});
    EXPECT_FALSE(probe.viewable(dialog)); // created hidden
    EXPECT_EQ(platform.clientSize(dialog), (port::Size{300, 200}));

    // A dialog is fixed-size: its minimum and maximum are its size, and follow a resize.
    platform.setWindowBounds(dialog, {40, 50, 360, 290});
    Sync(platform);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(probe.display(), dialog, &hints, &supplied));
    // Masked to the two flags that matter here, so other hints may be set without failing the
    // test.
    EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ(hints.min_width, 320);
    EXPECT_EQ(hints.max_width, 320);
    EXPECT_EQ(hints.min_height, 240);
    EXPECT_EQ(hints.max_height, 240);
    EXPECT_EQ(platform.clientSize(dialog), (port::Size{320, 240}));

    // The en dash is not in Latin-1, so the title comes back whole only if both properties are
    // written in an encoding that can carry it.
    platform.setWindowText(dialog, "Velorin – Einstellungen");
    Sync(platform);
    EXPECT_EQ(platform.windowText(dialog), "Velorin – Einstellungen");
    EXPECT_EQ(probe.textProperty(dialog, "_NET_WM_NAME"), "Velorin – Einstellungen");
    EXPECT_EQ(probe.textProperty(dialog, "WM_NAME"), "Velorin – Einstellungen");

    // The application window is never shown, whatever it is told.
    const auto application = static_cast<Window>(
        platform.createWindow({WindowKind::Application, "velorin", {0, 0}, {0, 0}}, proc));
    platform.showWindow(application, port::ShowCommand::Show);
    Sync(platform);
    EXPECT_FALSE(probe.viewable(application));
    EXPECT_EQ(probe.textProperty(application, "WM_NAME"), "velorin");
    // X has no windows of zero width or height, so the platform must report the size it was asked
    // for and not the one the X window really has.
    EXPECT_EQ(platform.clientSize(application), (port::Size{0, 0}));
}

TEST_F(X11Test, ShowingAndHidingUnderAWindowManager) {
    WindowManager manager;
    const auto dialog = static_cast<Window>(
        createShown(WindowKind::Dialog, {100, 100}, {200, 150}, "Velorin managed"));
    EXPECT_TRUE(WaitUntil([&] { return probe.viewable(dialog); }));
    // A manager that frames a window makes it a child of the frame, so the top level found from
    // the dialog is then another window.
    EXPECT_NE(probe.topLevelOf(dialog), dialog); // framed
    EXPECT_TRUE(WaitUntil([&] { return probe.focus() == dialog; }));

    platform.showWindow(dialog, port::ShowCommand::Minimise);
    EXPECT_TRUE(WaitUntil([&] { return platform.isIconic(dialog); }));
    platform.showWindow(dialog, port::ShowCommand::Restore);
    // Both are needed: the window must have left the iconic state and be mapped again, and the two
    // may not change at the same moment.
    EXPECT_TRUE(WaitUntil([&] { return !platform.isIconic(dialog) && probe.viewable(dialog); }));

    platform.showWindow(dialog, port::ShowCommand::Hide);
    EXPECT_TRUE(WaitUntil([&] { return !probe.viewable(dialog); }));
    platform.showWindow(dialog, port::ShowCommand::Show);
    EXPECT_TRUE(WaitUntil([&] { return probe.viewable(dialog); }));
}

// Present goes through shared memory by default and through XPutImage with VELORIN_NO_SHM=1;
// both must put the same pixels on the screen.
// Each test twice: through shared memory, and with it turned off.
class PresentTest : public ::testing::TestWithParam<bool> {
protected:
    // Runs before the test body. These tests create their own platform there, after the variable
    // is set, so that the platform starts under the chosen path.
    void SetUp() override {
        if (GetParam())
            unsetenv("VELORIN_NO_SHM");
        else
            setenv("VELORIN_NO_SHM", "1", 1);
    }
    // Cleared after either path, so that later tests in this process are back on the default.
    void TearDown() override { unsetenv("VELORIN_NO_SHM"); }
    // Red follows the column, green the row and blue both, so a shifted or swapped picture does
    // not match; salt tells one frame from another. With salt 99, the pixel at 10,20 has red 70 +
    // 99 = 169, green 60 and blue 30 + 99 = 129, which is 0xA93C81. Values wrap at 256.
    static port::Image Pattern(int width, int height, std::uint32_t salt) {
        port::Image image(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                image.row(y)[x] = ((static_cast<std::uint32_t>(x) * 7u + salt) & 0xFF) << 16 |
                                  ((static_cast<std::uint32_t>(y) * 3u) & 0xFF) << 8 |
                                  ((static_cast<std::uint32_t>(x + y) + salt) & 0xFF);
            }
        }
        return image;
    }
};

TEST_P(PresentTest, PutsTheImagesPixelsOnTheWindow) {
    port::X11Platform platform({"velorin"});
    Probe probe;
    RecordingProc proc;
    const auto window = static_cast<Window>(platform.createWindow(
        {WindowKind::Borderless, "Velorin saver", {0, 0}, {1024, 768}}, proc));
    platform.showWindow(window, port::ShowCommand::Show);

    const port::Image frame = Pattern(1024, 768, 0);
    platform.present(window, frame, frame.bounds(), {0, 0});
    Sync(platform);
    // The expected pixels go through probe.shown as well, so that both sides are compared as the
    // window's depth can show them.
    EXPECT_EQ(probe.pixels(window, frame.bounds()),
              probe.shown(window, {frame.pixels.begin(), frame.pixels.end()}));

    // Several frames in a row through the same buffer: the last one is what shows.
    for (std::uint32_t salt = 1; salt <= 5; ++salt) {
        // The salts run 40, 80, 120, 160, 200, so the last frame equals the Pattern with salt 200
        // that is compared below.
        const port::Image next = Pattern(1024, 768, salt * 40);
        platform.present(window, next, next.bounds(), {0, 0});
    }
    Sync(platform);
    const port::Image last = Pattern(1024, 768, 200);
    EXPECT_EQ(probe.pixels(window, {0, 0, 1024, 768}),
              probe.shown(window, {last.pixels.begin(), last.pixels.end()}));

    // A part of a small image, clipped by the image and by the window's left and bottom edges.
    const port::Image patch = Pattern(60, 40, 99);
    // The destination belongs to the source's corner before clipping. Cutting 10 columns off the
    // left therefore moves the first visible column from -5 to 5, while the rows start at 750
    // unmoved.
    platform.present(window, patch, {-10, 20, 50, 80}, {-5, 750});
    Sync(platform);
    // Source x -10..50 clips to 0..50, y 20..80 to 20..40: it lands at x 5..55, y 750..770,
    // of which 750..768 is on the window.
    const std::vector<std::uint32_t> shown = probe.pixels(window, {0, 740, 70, 768});
    const port::Image before = Pattern(1024, 768, 200);
    // White as the window shows it serves as a mask of the colour bits its depth keeps. Each
    // expected pixel is cut down with it before comparing.
    const std::uint32_t kept = probe.shown(window, 0xFFFFFF);
    for (int y = 740; y < 768; ++y) {
        for (int x = 0; x < 70; ++x) {
            const bool patched = x >= 5 && x < 55 && y >= 750;
            // Undoes the move: window column 5 shows the patch's column 0, and window row 750 its
            // row 20. The last visible row, 767, shows row 37. Around the patch the previous frame
            // must still stand.
            const std::uint32_t expected =
                patched ? patch.at(x - 5, y - 750 + 20) : before.at(x, y);
            ASSERT_EQ(shown[static_cast<std::size_t>((y - 740) * 70 + x)], expected & kept)
                << "at " << x << "," << y;
        }
    }
}

// A frame's scattered changes, small ones of one colour filled and the other small ones written
// as requests of our own (those near the one before them put as one box), large ones put as a
// whole frame is: the window shows the changed frame, each change at its own place moved by the
// offset, clipped to the image and to the window, and nothing of the frame anywhere else.
TEST_P(PresentTest, PutsAFramesScatteredChangesAtTheirPlaces) {
    using namespace present_cases;
    port::X11Platform platform({"velorin"});
    Probe probe;
    RecordingProc proc;
    const auto window = static_cast<Window>(
        platform.createWindow({WindowKind::Dialog, "changes", {0, 0}, ChangesClient}, proc));
    platform.showWindow(window, port::ShowCommand::Show);
    const port::Image frame = ChangesFrame();
    const port::Image black(ChangesClient.width, ChangesClient.height, 0);
    for (const auto& [name, changed] :
         {std::pair{"inverted", Changed(frame)}, std::pair{"painted", Painted(frame)}})
        for (const port::Point offset : ChangesOffsets) {
            SCOPED_TRACE(std::string(name) + ", offset " + std::to_string(offset.x) + "," +
                         std::to_string(offset.y));
            // Each round starts from black, since the window still holds the round before. The
            // frame then goes down first, and the changes on top of it, so a change that is missed
            // leaves the old frame's pixels to be found.
            platform.present(window, black, black.bounds(), {});
            platform.present(window, frame, frame.bounds(), offset);
            platform.presentRects(window, changed, Changes, offset);
            Sync(platform);
            std::vector<std::uint32_t> expected;
            for (int y = 0; y < ChangesClient.height; ++y)
                for (int x = 0; x < ChangesClient.width; ++x)
                    expected.push_back(ShownAfterChanges(changed, offset, x, y));
            expected = probe.shown(window, expected);
            const std::vector<std::uint32_t> shown =
                probe.pixels(window, {0, 0, ChangesClient.width, ChangesClient.height});
            for (int y = 0; y < ChangesClient.height; ++y)
                for (int x = 0; x < ChangesClient.width; ++x) {
                    // Both lists are row by row from the top left, so one index serves for the
                    // two.
                    const auto at = static_cast<std::size_t>(y * ChangesClient.width + x);
                    ASSERT_EQ(shown[at], expected[at]) << std::hex << "at " << x << "," << y;
                }
        }
}

// Frames that come faster than the connection's pace go out together, yet each reaches the
// screen while the program goes on: its loop turning is enough, with no round trip or wait.
TEST_F(X11Test, FramesReachTheScreenWhileTheLoopTurns) {
    const auto window =
        static_cast<Window>(createShown(port::WindowKind::Dialog, {0, 0}, {64, 64}));
    Sync(platform);
    const port::Image frame(64, 64, 0x00FF8040);
    // Sixteen pixels, one for each of a 4 by 4 square.
    const std::vector<std::uint32_t> dot =
        probe.shown(window, std::vector<std::uint32_t>(16, 0x00FF8040));
    // The second one follows the first within the pace, so it waits to go out.
    platform.presentRects(window, frame, std::vector<port::Rect>{{0, 0, 4, 4}}, {});
    platform.presentRects(window, frame, std::vector<port::Rect>{{10, 10, 14, 14}}, {});
    port::Message message;
    EXPECT_TRUE(WaitUntil([&] {
        // Called for its side effect alone; neither the result nor the message is used. Nothing
        // else is asked of the platform while waiting, so a held request that the turning loop did
        // not send would let this run out of time.
        platform.peekMessage(message);
        return probe.pixels(window, {10, 10, 14, 14}) == dot;
    }));
    // No second wait: this square was presented first, so it must be there once the later one is.
    EXPECT_EQ(probe.pixels(window, {0, 0, 4, 4}), dot);
}

INSTANTIATE_TEST_SUITE_P(Paths, PresentTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& path) {
                             // GoogleTest appends this to the test's name, so it must be unique
                             // for each value and made of letters and digits.
                             return path.param ? "SharedMemory" : "PutImage";
                         });

// The shared table, through present and through presentRects.
TEST_F(X11Test, PutsTheClippedSourceOntoTheClientArea) {
    using namespace present_cases;
    const auto window = createShown(WindowKind::Dialog, {0, 0}, ClientSize);
    const port::Image image = Numbered();
    const port::Image black(ClientSize.width, ClientSize.height, 0);
    // The mask of colour bits the window's depth keeps, applied to each expected pixel below.
    const std::uint32_t kept = probe.shown(static_cast<Window>(window), 0xFFFFFF);
    for (const Case& c : Cases) {
        for (const bool rects : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (rects ? ", presentRects" : ", present"));
            const std::optional<port::Point> offset = OffsetOf(c);
            // presentRects takes one offset for the image instead of a source and a destination,
            // so a case without such an offset runs through present only.
            if (rects && !offset) continue;
            platform.present(window, black, black.bounds(), {});
            // The single source rectangle is passed as a list of one, so both calls must give the
            // same picture for the same case.
            if (rects)
                platform.presentRects(window, image, {&c.source, 1}, *offset);
            else
                platform.present(window, image, c.source, c.dest);
            Sync(platform);
            const std::vector<std::uint32_t> shown =
                probe.pixels(static_cast<Window>(window), black.bounds());
            for (int y = 0; y < ClientSize.height; ++y)
                for (int x = 0; x < ClientSize.width; ++x)
                    ASSERT_EQ(shown[static_cast<std::size_t>(y * ClientSize.width + x)],
                              Expected(c, image, x, y) & kept)
                        << std::hex << "at " << x << "," << y;
        }
    }
}

TEST_F(X11Test, PresentingTooLargeOrOutsideIsHarmless) {
    const auto window = createShown(WindowKind::Dialog, {0, 0}, {100, 80});
    const port::Image image(300, 300, 0x123456);
    // The source is cut to the image's 0..300. Its uncut corner -50 lands at -100, so the image's
    // column 0 lands at -50 and the image spans -50..250 both ways, which covers the whole 100 by
    // 80 window.
    platform.present(window, image, {-50, -50, 400, 400}, {-100, -100});
    platform.present(window, image, image.bounds(), {500, 500}); // nothing lands
    // An empty source rectangle: nothing to copy.
    platform.present(window, image, {}, {0, 0});
    platform.present(0xDEAD, image, image.bounds(), {0, 0}); // no such window
    Sync(platform);
    // The colour of the first present must still fill the window, which shows that the three calls
    // after it drew nothing there.
    const auto pixels = probe.pixels(static_cast<Window>(window), {0, 0, 100, 80});
    EXPECT_EQ(pixels, std::vector<std::uint32_t>(
                          100 * 80, probe.shown(static_cast<Window>(window), 0x123456)));
}

TEST_F(X11Test, TheCursorCounterHidesTheCursorBelowZero) {
    const auto saver = createSaverWindow();
    ASSERT_EQ(Shell("xdotool mousemove --sync 500 400"), 0);
    // The call returns the new count. It starts at 0, each hide takes one off and each show adds
    // one.
    EXPECT_EQ(platform.showCursor(false), -1);
    EXPECT_EQ(platform.showCursor(false), -2);
    // A window made while the cursor is hidden hides it too.
    const auto during = createShown(WindowKind::Dialog, {10, 10}, {50, 50});
    // The new window spans 10..60 both ways, so the pointer at 30,30 is over it and not over the
    // saver.
    ASSERT_EQ(Shell("xdotool mousemove --sync 30 30"), 0);
#ifdef VELORIN_HAVE_XFIXES
    Sync(platform);
    EXPECT_FALSE(CursorVisible(probe.display()));
#endif
    // Two hides need two shows: at -1 the cursor is still hidden, and only 0 brings it back.
    EXPECT_EQ(platform.showCursor(true), -1);
    EXPECT_EQ(platform.showCursor(true), 0);
#ifdef VELORIN_HAVE_XFIXES
    Sync(platform);
    EXPECT_TRUE(CursorVisible(probe.display()));
#endif
    // The count may rise above 0, and then one hide only takes it back to 0, where the cursor
    // still shows.
    EXPECT_EQ(platform.showCursor(true), 1);
    EXPECT_EQ(platform.showCursor(false), 0);
    platform.destroyWindow(during);
    platform.destroyWindow(saver);
}

#ifdef VELORIN_HAVE_XFIXES
TEST(X11Cursor, ComesBackWhenThePlatformGoes) {
    // Outlives the platform's block, so that the cursor can still be looked at once the platform
    // is gone.
    Probe probe;
    {
        port::X11Platform platform({"velorin"});
        RecordingProc proc;
        const auto saver = platform.createWindow(
            {WindowKind::Borderless, "Velorin saver", {0, 0}, {1024, 768}}, proc);
        platform.showWindow(saver, port::ShowCommand::Show);
        ASSERT_EQ(Shell("xdotool mousemove --sync 200 200"), 0);
        // Never matched by a show: the platform is destroyed with its count at -1 and the saver
        // still open.
        platform.showCursor(false);
        Sync(platform);
        EXPECT_FALSE(CursorVisible(probe.display()));
    }
    // Polled, because the server may take a moment to act on the platform's end.
    EXPECT_TRUE(WaitUntil([&] { return CursorVisible(probe.display()); }));
}
#endif

} // namespace
} // namespace x11test
