// The saver on the headless desktop: frames, layouts, the backdrop, the tick and the input watch.
#include "core/settings.h"
#include "port/headless/headless_platform.h"
#include "saver/saver_form.h"
#include "starfield/starfield.h"
#include "tests/headless/saver_fixture.h"
#include "vcl/application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Plays whole runs of the saver on a headless desktop and reads the outcome from pixels, captions
// and global state. A test starts the saver with a settings text, draws with runFrames, and for
// the once-a-second count moves the virtual clock with advance before takeMessages delivers the
// tick. CountColour counts exact matches in a rectangle whose right and bottom edges lie outside
// it. Tests that start several times end each round with TearDown. The last two tests go without
// the fixture: they build a platform, make it current, reset the process state and call
// RunProgram.
int CountColour(const port::Image& image, const port::Rect& area, std::uint32_t colour) {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) count += image.at(x, y) == colour;
    return count;
}

TEST_F(SaverTest, FramesComeOnlyFromTheIdleStepAndTheLoopNeverWaits) {
    start("");
    EXPECT_EQ(FrameCount, 0); // nothing is drawn before the loop runs
    runFrames(50);
    EXPECT_EQ(FrameCount, 50);
    // The loop goes straight on to the next frame when no message is pending, so 50 frames pass
    // without one blocking wait.
    EXPECT_EQ(platform->waitCount(), 0u);
    EXPECT_EQ(platform->cursorCounter(), -1); // hidden while the saver runs
    // The built-in 36 stars are placed and 18 drawn, turning from angle 0.
    EXPECT_EQ(starfield::AngleXZ, 50);
    // The windowed frame is 664 x 578 at (180, 100) and so ends at (844, 678): 180 pixels are left
    // on either side, but 100 above and 90 below.
    const port::Rect frameArea{180, 100, 180 + 664, 100 + 578};
    EXPECT_GT(CountColour(screenOfForm1(), frameArea, starfield::White) +
                  CountColour(screenOfForm1(), frameArea, starfield::Grey),
              0);
}

TEST_F(SaverTest, LayoutGeometry) {
    // In the window the view centre is halfway across (332 of 664) but 15 rows below the middle
    // (304, not 289); in full screen it is the exact middle.
    struct Case {
        bool full;
        port::Size frame;
        std::int32_t centreX, centreY;
        long double viewDistance;
        port::Point at;
    } cases[] = {{false, {664, 578}, 332, 304, 400.0L, {180, 100}},
                 {true, {1024, 768}, 512, 384, 300.0L, {0, 0}}};
    for (const auto& c : cases) {
        start(Ini(35, 1, c.full, false, false));
        runFrames(1);
        ASSERT_TRUE(FrameImage);
        EXPECT_EQ(FrameImage->Width(), c.frame.width);
        EXPECT_EQ(FrameImage->Height(), c.frame.height);
        EXPECT_EQ(starfield::CentreX, c.centreX);
        EXPECT_EQ(starfield::CentreY, c.centreY);
        EXPECT_EQ(static_cast<long double>(starfield::ViewDistance), c.viewDistance);
        // The window covers the screen and shows the frame at its corner, pixel for pixel.
        const auto& window = platform->window(Form1->Handle());
        EXPECT_EQ(window.position, (port::Point{0, 0}));
        EXPECT_EQ(window.clientSize, (port::Size{1024, 768}));
        // Steps of 7 and 5 sample the frame: 83 rows of 133 pixels in the windowed case. The
        // assertion stops at the first mismatch instead of reporting thousands.
        for (int y = 0; y < c.frame.height; y += 7)
            for (int x = 0; x < c.frame.width; x += 5)
                ASSERT_EQ(window.surface.at(c.at.x + x, c.at.y + y), FrameImage->Image().at(x, y));
        // Ends this round so that the next start finds no saver running. The test framework calls
        // TearDown once more after the body, so it has to bear a second call.
        TearDown();
    }
}

TEST_F(SaverTest, BackdropDotsAreTheSameOnEveryRun) {
    // The generator's first state gives the first dot at (1, 25) and 1992 grey pixels in all:
    // 500 dots of 2 x 2, some overlapping or cut by the edge, none in row 0 or column 0.
    for (int pass = 0; pass < 2; ++pass) { // the first run's stars seed the generator
        start(Ini(35, 1, true, false, true));
        const port::Image& backdrop = Form1->Image1->Picture().Image();
        // The hash covers the whole backdrop; the counts after it show what kind of difference
        // there is when it fails. Without overlaps and cuts, 500 dots would give 2000 grey pixels,
        // so 8 are lost.
        EXPECT_EQ(PixelHash(backdrop), 0xECE8222BEB0B9E25u) << "start " << pass;
        EXPECT_EQ(CountColour(backdrop, backdrop.bounds(), 0x808080), 1992) << "start " << pass;
        // Right and bottom are exclusive, so this rectangle is exactly the 2 x 2 dot at (1, 25).
        EXPECT_EQ(CountColour(backdrop, {1, 25, 3, 27}, 0x808080), 4) << "start " << pass;
        EXPECT_EQ(CountColour(backdrop, {0, 0, 1024, 1}, 0x808080), 0) << "start " << pass;
        EXPECT_EQ(CountColour(backdrop, {0, 0, 1, 768}, 0x808080), 0) << "start " << pass;
        // Full screen copies it one to one: the frame is the backdrop but for the 18 stars'
        // dots.
        runFrames(1);
        const port::Image& screen = screenOfForm1();
        int starPixels = 0;
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
                if (screen.at(x, y) != backdrop.at(x, y)) {
                    ASSERT_TRUE(screen.at(x, y) == starfield::White ||
                                screen.at(x, y) == starfield::Grey)
                        << "(" << x << ", " << y << ") holds " << std::hex << screen.at(x, y);
                    ++starPixels;
                }
        // An upper bound of 72, not an exact count: dots may overlap, and a star over a pixel of
        // its own colour makes no difference to find.
        EXPECT_LE(starPixels, 18 * 4) << "start " << pass;
        TearDown();
    }
}

TEST_F(SaverTest, NoStarLeavesATrailOnScreensTooSmallForTheWindowedBackdrop) {
    // Below 540 x 290 the windowed copy reads the backdrop backwards; it must still wipe the
    // whole frame. One star is drawn (-256 keeps 0 in its low 8 bits), so a frame holds at
    // most its one 2 x 2 dot.
    for (const port::Size screen :
         {port::Size{400, 300}, port::Size{600, 250}, port::Size{450, 240}}) {
        // The screens fall short in width only (400 < 540), in height only (250 < 290), and in
        // both.
        start(Ini(-256, 151, false, false, false), screen);
        // Sums the star pixels of the six frames. Without it the test would also pass if no star
        // were ever drawn.
        int seen = 0;
        for (int frame = 0; frame < 6; ++frame) {
            runFrames(1);
            ASSERT_TRUE(FrameImage);
            const port::Image& image = FrameImage->Image();
            // Counts pixels, not stars. The backdrop's dots are off, so white and grey come from
            // the star alone; a dot left over from the frame before could raise the count from 4
            // to 8.
            const int stars = CountColour(image, image.bounds(), starfield::White) +
                              CountColour(image, image.bounds(), starfield::Grey);
            EXPECT_LE(stars, 4) << screen.width << "x" << screen.height << ", frame " << frame;
            seen += stars;
        }
        EXPECT_GT(seen, 0) << screen.width << "x" << screen.height << ": no star to leave a trail";
        TearDown();
    }
}

TEST_F(SaverTest, NoBackdropDotsWhenSwitchedOff) {
    start(Ini(35, 1, true, false, false));
    EXPECT_EQ(CountColour(Form1->Image1->Picture().Image(), {0, 0, 1024, 768}, 0), 1024 * 768);
}

TEST_F(SaverTest, WindowedTickShowsTheCountInTheLabel) {
    start(Ini(35, 1, false, true, false));
    EXPECT_EQ(Form1->Label1->Caption(), "");
    runFrames(123);
    // Advancing the clock only makes the tick due; takeMessages then delivers it without drawing a
    // frame, which is why the count can be read as 0 just after.
    platform->advance(1000);
    takeMessages();
    EXPECT_EQ(Form1->Label1->Caption(), "123");
    // The tick starts the count afresh, so the second one below shows 45 and not 168.
    EXPECT_EQ(FrameCount, 0);
    const port::Rect label = Form1->Label1->BoundsOnForm();
    EXPECT_EQ(label.left, 8);
    EXPECT_EQ(label.top, 8);
    EXPECT_GT(CountColour(screenOfForm1(), label, 0xFFFFFF), 0);
    // Keeps the three-digit bounds, since the label shrinks with its caption and the strip it
    // gives up is searched below.
    const port::Rect wide = label;
    runFrames(45);
    platform->advance(1000);
    takeMessages();
    EXPECT_EQ(Form1->Label1->Caption(), "45");
    // Nothing of the third digit remains right of the shorter caption.
    const port::Rect now = Form1->Label1->BoundsOnForm();
    // Has to hold for the next check to mean anything: if the label had not shrunk, the strip
    // would be empty and hold no white in any case.
    EXPECT_LT(now.right, wide.right);
    EXPECT_EQ(
        CountColour(screenOfForm1(), {now.right, wide.top, wide.right, wide.bottom}, 0xFFFFFF), 0);
    // An idle second shows 0.
    platform->advance(1000);
    takeMessages();
    EXPECT_EQ(Form1->Label1->Caption(), "0");
}

TEST_F(SaverTest, FullScreenTickWritesTheCountIntoTheBackdrop) {
    // With the dots off, the number is the only white on the backdrop.
    start(Ini(0, 0, true, true, false));
    runFrames(123);
    platform->advance(1000);
    takeMessages();
    // A reference to the live picture, so the checks after the second tick see the 45 written over
    // the 123.
    const port::Image& backdrop = Form1->Image1->Picture().Image();
    // The same font and size as the program writes with; other values would put the searched
    // rectangles in the wrong place.
    const port::Size three = platform->measureText({"MS Sans Serif", 11, false}, "123");
    const port::Size two = platform->measureText({"MS Sans Serif", 11, false}, "45");
    EXPECT_GT(CountColour(backdrop, {20, 20, 20 + three.width, 20 + three.height}, 0xFFFFFF), 0);
    EXPECT_EQ(CountColour(backdrop, {0, 0, 1024, 20}, 0xFFFFFF), 0);
    runFrames(45);
    platform->advance(1000);
    takeMessages();
    EXPECT_GT(CountColour(backdrop, {20, 20, 20 + two.width, 20 + two.height}, 0xFFFFFF), 0);
    // This strip held the third digit of 123. It is blank only if the tick wipes the old number
    // before writing the shorter one.
    EXPECT_EQ(
        CountColour(backdrop, {20 + two.width, 20, 20 + three.width, 20 + three.height}, 0xFFFFFF),
        0);
    // The next frame carries the number to the screen at (20, 20).
    runFrames(1);
    for (int y = 20; y < 20 + two.height; ++y)
        for (int x = 20; x < 20 + two.width; ++x)
            if (backdrop.at(x, y) == 0xFFFFFF) {
                EXPECT_EQ(screenOfForm1().at(x, y), 0xFFFFFFu);
            }
}

TEST_F(SaverTest, NoCountIsShownWithTheCounterOff) {
    for (bool full : {false, true}) {
        start(Ini(0, 0, full, false, false));
        runFrames(30);
        platform->advance(1000);
        takeMessages();
        // The tick takes the 30 frames off the count even with the counter off; only the showing
        // is left out.
        EXPECT_EQ(FrameCount, 0);
        EXPECT_EQ(Form1->Label1->Caption(), "");
        EXPECT_EQ(CountColour(Form1->Image1->Picture().Image(), {0, 0, 1024, 768}, 0xFFFFFF), 0);
        TearDown();
    }
}

TEST_F(SaverTest, InputWatch) {
    using Button = HeadlessPlatform::Button;
    // Plain keys and the left and right buttons end the saver. Alt, Alt with a letter and F10,
    // which Windows sends as system keys, do not, nor does a key release.
    struct Case {
        const char* what;
        std::function<void(HeadlessPlatform&)> input;
        bool ends;
    } cases[] = {
        {"a key", [](HeadlessPlatform& p) { p.pressKey('A'); }, true},
        {"Escape", [](HeadlessPlatform& p) { p.pressKey(port::vk::Escape); }, true},
        {"left button", [](HeadlessPlatform& p) { p.pressButton(Button::Left); }, true},
        {"right button", [](HeadlessPlatform& p) { p.pressButton(Button::Right); }, true},
        {"middle button", [](HeadlessPlatform& p) { p.pressButton(Button::Middle); }, false},
        {"Alt", [](HeadlessPlatform& p) { p.pressKey(port::vk::Menu, port::mod::Alt); }, false},
        {"Alt+X", [](HeadlessPlatform& p) { p.pressKey('X', port::mod::Alt); }, false},
        {"F10", [](HeadlessPlatform& p) { p.pressKey(port::vk::F10); }, false},
        {"a release", [](HeadlessPlatform& p) { p.releaseKey('A'); }, false},
        {"across only",
         [](HeadlessPlatform& p) {
             // The cursor starts at (500, 300), so this moves 200 across and 0 down; one changed
             // axis is not enough.
             p.moveCursor({700, 300});
         },
         false},
        {"down only",
         [](HeadlessPlatform& p) {
             p.moveCursor({500, 600});
         },
         false},
        {"both axes",
         [](HeadlessPlatform& p) {
             // One pixel is enough when both axes change.
             p.moveCursor({501, 301});
         },
         true},
    };
    for (const auto& c : cases) {
        // The saver's start begins the watch where the cursor is.
        start("", {1024, 768}, {"/s"}, [](HeadlessPlatform& p) { p.setCursorPos({500, 300}); });
        runFrames(3);
        c.input(*platform);
        // Gives the loop turns in which to handle the input; until then the saver cannot have
        // ended.
        runFrames(3);
        EXPECT_EQ(session->Ended(), c.ends) << c.what;
        EXPECT_EQ(platform->cursorCounter(), c.ends ? 0 : -1) << c.what;
        EXPECT_EQ(FrameImage == nullptr, c.ends) << c.what;
        TearDown();
    }
}

TEST_F(SaverTest, APressWithAMovedCursorEndsOnceAndNoFrameFollows) {
    start("", {1024, 768}, {"/s"}, [](HeadlessPlatform& p) { p.setCursorPos({10, 10}); });
    runFrames(2);
    platform->setCursorPos({40, 40}); // moved in both axes, no move message yet
    // The button, the key and the moved cursor would each end the saver alone. Were the ending
    // done twice, the cursor counter would go from -1 to 1 instead of 0.
    platform->pressButton(HeadlessPlatform::Button::Left);
    platform->pressKey('Q');
    const int before = frames;
    while (!session->Ended()) session->Turn();
    EXPECT_EQ(frames, before); // the pending messages and then the quit, no idle step between
    EXPECT_EQ(platform->cursorCounter(), 0); // shown once: back to where it started
    EXPECT_EQ(FrameImage, nullptr);
}

TEST_F(SaverTest, ABadSettingsValueIsReportedAndEndsTheSaverWithTheCursorShown) {
    start("[data]\namount=lots\nspeed=2\nfull=no\nfps=no\nback=no\n");
    // Must stop the test on failure, because the next lines index the first box.
    ASSERT_EQ(platform->messageBoxes().size(), 1u);
    EXPECT_EQ(platform->messageBoxes()[0].text, "'lots' is not a valid integer value.");
    EXPECT_EQ(platform->messageBoxes()[0].caption, "velorin");
    EXPECT_EQ(settings::speed, 2); // the speed converted first and stays
    EXPECT_EQ(settings::amount, 35);
    while (!session->Ended()) session->Turn();
    // However many turns the ending takes, none of them draws a frame.
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(platform->cursorCounter(), 0);
}

} // namespace

namespace {

TEST(ProgramShell, AWindowThatCannotBeBuiltGetsTheLastResortReportAndExitCode1) {
    port::HeadlessPlatform::Options options;
    // The report gives the file name with both its dots, while the lock is looked for below under
    // the part before the first dot, Night.
    options.programPath = "/opt/velorin/Night.Sky.scr";
    options.arguments = {"/s"};
    testing_program::TemporaryFolder folder;
    options.windowsDirectory = folder.path();
    port::HeadlessPlatform platform(options);
    // Makes the start fail while the window is being built, so the exception reaches RunProgram's
    // own handler.
    platform.setTimersAvailable(false);
    // The platform has to be current, and the state of earlier runs in this process cleared,
    // before the program starts.
    port::SetCurrent(&platform);
    app::ResetProcessState();
    EXPECT_EQ(app::RunProgram(platform), 1);
    ASSERT_EQ(platform.messageBoxes().size(), 1u);
    const auto& box = platform.messageBoxes()[0];
    EXPECT_EQ(box.caption, "Application Error");
    EXPECT_EQ(box.flags, port::mb::IconStop | port::mb::TaskModal);
    const std::string text = box.text;
    // rfind from position 0 asks whether the text begins this way; what follows "at " is not
    // compared.
    EXPECT_EQ(text.rfind("Exception Exception in module Night.Sky.scr at ", 0), 0u) << text;
    // From the first line break on, the text must match to its end, so nothing may follow the
    // message.
    EXPECT_EQ(text.substr(text.find('\n')), "\nNot enough timers available.");
    // The lock was given back: a new start is a first copy again.
    bool existed = true;
    // existed starts as true, so the check below passes only if the call itself reports that
    // nobody held the lock.
    const port::LockHandle lock = platform.createNamedLock("Night", existed);
    EXPECT_NE(lock, 0u);
    EXPECT_FALSE(existed);
    EXPECT_TRUE(platform.windows().empty());
    // The platform is a local object, so the global pointer has to be cleared before it goes out
    // of scope.
    port::SetCurrent(nullptr);
}

TEST(ProgramShell, NoSwitchMakesNoWindowButTakesAndGivesBackTheLock) {
    // The switch is matched exactly: a capital S or anything after /s makes it no switch at all,
    // and the program ends with code 0.
    for (const char* argument : {"", "/S", "/s:1", "x", "/p"}) {
        port::HeadlessPlatform::Options options;
        // The empty string stands for a start with no arguments, not for one empty argument.
        if (*argument) options.arguments = {argument};
        port::HeadlessPlatform platform(options);
        port::SetCurrent(&platform);
        app::ResetProcessState();
        EXPECT_EQ(app::RunProgram(platform), 0) << argument;
        EXPECT_TRUE(platform.windows().empty()) << argument;
        EXPECT_TRUE(platform.messageBoxes().empty()) << argument;
        bool existed = true;
        EXPECT_NE(platform.createNamedLock("velorin", existed), 0u);
        EXPECT_FALSE(existed) << argument;
        port::SetCurrent(nullptr);
    }
}

} // namespace
