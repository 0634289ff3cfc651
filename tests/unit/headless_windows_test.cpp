/*
 * Checks the headless platform's windows as the rest of a program would see them: pixels presented
 * and composed into a screenshot, stacking and visibility, windows of other copies, and small
 * services such as locks and profile files. A surface is filled by present or presentRects, and
 * screenshot then joins the surfaces of the shown windows from bottom to top. Requests to an
 * application window become messages, which land in the platform's own queue or, for another
 * copy's window, in foreignMessages. Each test has a platform of its own, so locks, message boxes
 * and stacking do not carry over from one to the next.
 */
#include "tests/unit/headless_desktop.h"
#include "tests/unit/present_cases.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace headless_test;

// ---- Surfaces ----

// The shared table, through present and through presentRects.
TEST(HeadlessPresent, CopiesTheClippedSourceIntoTheClientArea) {
    using namespace present_cases;
    const port::Image image = Numbered();
    for (const Case& c : Cases) {
        for (const bool rects : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (rects ? ", presentRects" : ", present"));
            const std::optional<Point> offset = OffsetOf(c);
            // presentRects takes one offset for its whole list, so a case for which OffsetOf gives
            // none runs through present alone.
            if (rects && !offset) continue;
            // A fresh platform for each run, so pixels left by one case cannot pass for those of
            // another. The window is never shown: presenting works on hidden ones too.
            HeadlessPlatform platform;
            Recorder proc;
            const WindowId window = platform.createWindow(SizedRequest(ClientSize), proc);
            if (rects)
                platform.presentRects(window, image, {&c.source, 1}, *offset);
            else
                platform.present(window, image, c.source, c.dest);
            // The whole client area is compared, not just the target, so a stray write outside it
            // is caught as well.
            const port::Image& surface = platform.window(window).surface;
            for (int y = 0; y < ClientSize.height; ++y)
                for (int x = 0; x < ClientSize.width; ++x)
                    ASSERT_EQ(surface.at(x, y), Expected(c, image, x, y)) << "at " << x << "," << y;
        }
    }
}

TEST(HeadlessPresent, AnImageShortOfPixelsIsRefused) {
    HeadlessPlatform platform;
    Recorder proc;
    const WindowId window = platform.createWindow(SizedRequest({8, 6}), proc);
    port::Image broken(4, 4);
    // The image still says 4x4, which needs 16 pixels, but holds 3. A copy that trusted the stated
    // size would read past the end of the vector.
    broken.pixels.resize(3);
    EXPECT_THROW(platform.present(window, broken, broken.bounds(), {}), std::invalid_argument);
}

TEST_F(HeadlessDesktop, ResizingKeepsTheOverlapAndBlackensTheRest) {
    platform.present(a, port::Image(100, 100, 0x123456), {0, 0, 100, 100}, {});
    // The rectangle is left, top, right, bottom, so this is 120x50 at (5,6): wider than before and
    // lower, which tests growing and shrinking in one call.
    platform.setWindowBounds(a, {5, 6, 5 + 120, 6 + 50});
    const HeadlessPlatform::WindowRecord& record = platform.window(a);
    EXPECT_EQ(record.position, (Point{5, 6}));
    EXPECT_EQ(platform.clientSize(a), (port::Size{120, 50}));
    // The overlap is 100x50, so (99,49) is its last pixel and (100,0) lies in the first new
    // column.
    EXPECT_EQ(record.surface.at(99, 49), 0x123456u);
    EXPECT_EQ(record.surface.at(100, 0), 0u);
    // Moving and resizing together ask for one paint, and present asks for none.
    EXPECT_EQ(SeenOf(Drain(platform)), (std::vector<Seen>{{a, msg::Paint, 0}}));
    // A right edge left of the left edge, 0 against 10, is refused.
    EXPECT_THROW(platform.setWindowBounds(a, {10, 0, 0, 10}), std::invalid_argument);
}

TEST_F(HeadlessDesktop, ScreenshotDrawsShownWindowsBottomToTop) {
    platform.present(a, port::Image(100, 100, 0xAA0000), {0, 0, 100, 100}, {});
    platform.present(b, port::Image(100, 100, 0x00BB00), {0, 0, 100, 100}, {});

    port::Image shot = platform.screenshot();
    ASSERT_EQ((port::Size{shot.width, shot.height}), (port::Size{1024, 768}));
    // Screen (10,10) is covered by a alone, (60,60) by both windows and (200,200) by neither,
    // which leaves it black.
    EXPECT_EQ(shot.at(10, 10), 0xAA0000u);
    EXPECT_EQ(shot.at(60, 60), 0x00BB00u); // b on top
    EXPECT_EQ(shot.at(200, 200), 0u);

    platform.bringToTop(a);
    EXPECT_EQ(platform.topWindow(), a);
    EXPECT_EQ(platform.screenshot().at(60, 60), 0xAA0000u);

    platform.showWindow(a, port::ShowCommand::Minimise);
    // Minimising takes a out of the picture though it is the top window, so b shows again where
    // they overlap.
    EXPECT_EQ(platform.screenshot().at(60, 60), 0x00BB00u);
    EXPECT_EQ(platform.screenshot().at(10, 10), 0u);
    platform.showWindow(b, port::ShowCommand::Hide);
    EXPECT_EQ(platform.screenshot().at(60, 60), 0u);

    // The size stays 100x100, so the surface keeps its colour while the window is moved minimised.
    platform.setWindowBounds(a, {1000, 750, 1100, 850}); // partly off the screen
    platform.showWindow(a, port::ShowCommand::Restore);
    shot = platform.screenshot();
    // The last pixel of the screen is (23,17) within a. The composition has to clip there, as the
    // window runs on to 1100 and 850. Column 999 is just left of the window.
    EXPECT_EQ(shot.at(1023, 767), 0xAA0000u);
    EXPECT_EQ(shot.at(999, 767), 0u);
}

TEST(HeadlessWindows, ShowingPaintsAndRaisesWhileWindowsStartHidden) {
    HeadlessPlatform platform;
    Recorder proc;
    const WindowId first = platform.createWindow(SizedRequest({10, 10}), proc);
    const WindowId second = platform.createWindow(SizedRequest({10, 10}), proc);
    // With no window shown there is no top window, and the answer is 0.
    EXPECT_EQ(platform.topWindow(), 0u);
    EXPECT_FALSE(platform.window(first).visible);
    platform.showWindow(second, port::ShowCommand::Show);
    platform.showWindow(first, port::ShowCommand::Show);
    platform.showWindow(first, port::ShowCommand::Show); // already shown: no second paint
    EXPECT_EQ(platform.topWindow(), first);
    EXPECT_EQ(platform.windows(), (std::vector<WindowId>{first, second}));
    // Paints come in the order they were asked for: second was shown first, although first was
    // created earlier and is now on top.
    EXPECT_EQ(SeenOf(Drain(platform)),
              (std::vector<Seen>{{second, msg::Paint, 0}, {first, msg::Paint, 0}}));
    platform.destroyWindow(first);
    // A destroyed id throws rather than giving an old or empty record.
    EXPECT_THROW(platform.window(first), std::out_of_range);
    EXPECT_EQ(platform.windows(), (std::vector<WindowId>{second}));
}

// ---- Other copies and other programs ----

TEST_F(HeadlessDesktop, FindProgramWindowTakesTheTopmostOfThisProgram) {
    const WindowId otherCopy = platform.addForeignWindow("Velorin", true);
    platform.addForeignWindow("Velorin", false); // an unrelated program's, newer
    // The newer window has the same caption, but belongs to another program and is passed over.
    EXPECT_EQ(platform.findProgramWindow("Velorin"), otherCopy);

    Recorder proc;
    const WindowId ours = platform.createWindow({port::WindowKind::Application, "Velorin", {}, {}},
                                                proc); // hidden still counts
    // This one is newer than the other copy's, so it is found first.
    EXPECT_EQ(platform.findProgramWindow("Velorin"), ours);
    // Captions are compared with their case, and 0 means nothing was found.
    EXPECT_EQ(platform.findProgramWindow("velorin"), 0u);
}

TEST_F(HeadlessDesktop, AnotherCopysApplicationWindowGetsRequestsAndKeepsItsRecord) {
    const WindowId otherApp = platform.addForeignWindow("Velorin", true);
    const WindowId otherMain =
        platform.addForeignWindow("Velorin Setup", true, port::WindowKind::Dialog);
    // From here on otherApp stands for otherMain: its iconic state is read from that window,
    // though otherApp was never minimised itself.
    platform.setApplicationMainWindow(otherApp, otherMain);
    platform.showWindow(otherMain, port::ShowCommand::Minimise);
    // Kept to show below that the raise does not touch otherApp's place in the stack.
    const std::uint64_t stacking = platform.window(otherApp).stacking;

    EXPECT_TRUE(platform.isIconic(otherApp)); // answered for its main window
    platform.showWindow(otherApp, port::ShowCommand::Restore);
    platform.bringToTop(otherApp);
    post(otherApp, msg::Close);
    platform.dispatchMessage(To(otherApp, msg::Paint));

    // Restoring and raising turn into request messages. Posted and dispatched messages end in the
    // same list, in the order of the calls. Minimising otherMain left no entry, since it is not an
    // application window.
    EXPECT_EQ(SeenOf(platform.foreignMessages()),
              (std::vector<Seen>{{otherApp, msg::RestoreRequest, 0},
                                 {otherApp, msg::RaiseRequest, 0},
                                 {otherApp, msg::Close, 0},
                                 {otherApp, msg::Paint, 0}}));
    EXPECT_TRUE(Drain(platform).empty());
    EXPECT_EQ(platform.window(otherApp).stacking, stacking);
    EXPECT_EQ(platform.windowText(otherApp), "Velorin");
    // Unlike the raise, a new caption is written straight into the record.
    platform.setWindowText(otherApp, "Velorin (closing)");
    EXPECT_EQ(platform.window(otherApp).caption, "Velorin (closing)");
}

TEST_F(HeadlessDesktop, OurApplicationWindowQueuesRequestsForItself) {
    Recorder proc;
    const WindowId app =
        platform.createWindow({port::WindowKind::Application, "Velorin", {}, {}}, proc);
    platform.setApplicationMainWindow(app, a);
    EXPECT_FALSE(platform.isIconic(app));
    platform.showWindow(a, port::ShowCommand::Minimise);
    EXPECT_TRUE(platform.isIconic(app));
    platform.showWindow(app, port::ShowCommand::Restore);
    platform.bringToTop(app);
    // The same two requests as for another copy's window, but in this platform's own queue, where
    // app's proc can be handed them.
    EXPECT_EQ(SeenOf(Drain(platform)),
              (std::vector<Seen>{{app, msg::RestoreRequest, 0}, {app, msg::RaiseRequest, 0}}));
    EXPECT_TRUE(platform.foreignMessages().empty());
}

// ---- Message boxes, cursor, locks, the program ----

TEST(HeadlessSystem, MessageBoxesAreAnsweredAtOnceAndRecorded) {
    HeadlessPlatform platform;
    // Owner 5 names no window here; it is recorded as given. The answer comes without anyone to
    // press a button, so a test cannot hang on a box.
    EXPECT_EQ(platform.messageBox(5, "Not enough timers available", "Velorin",
                                  port::mb::IconStop | port::mb::TaskModal),
              port::mb::IdOk);
    ASSERT_EQ(platform.messageBoxes().size(), 1u);
    // Refers into the platform's list, so it must not be used after clearMessageBoxes.
    const HeadlessPlatform::MessageBoxRecord& box = platform.messageBoxes()[0];
    EXPECT_EQ(box.owner, 5u);
    EXPECT_EQ(box.text, "Not enough timers available");
    EXPECT_EQ(box.caption, "Velorin");
    EXPECT_EQ(box.flags, port::mb::IconStop | port::mb::TaskModal);
    platform.clearMessageBoxes();
    EXPECT_TRUE(platform.messageBoxes().empty());
}

TEST(HeadlessSystem, ShowCursorIsACounter) {
    HeadlessPlatform platform;
    // The count starts at 0 and each call returns the new value, so two hides need two shows to
    // undo them.
    EXPECT_EQ(platform.showCursor(false), -1);
    EXPECT_EQ(platform.showCursor(false), -2);
    EXPECT_EQ(platform.showCursor(true), -1);
    EXPECT_EQ(platform.cursorCounter(), -1);
}

TEST(HeadlessSystem, ALockNameStaysTakenWhileAnyHandleToItIsOpen) {
    HeadlessPlatform platform;
    // Starts as true so that the false expected below has to be written by the call.
    bool existed = true;
    const port::LockHandle first = platform.createNamedLock("velorin", existed);
    EXPECT_NE(first, 0u);
    EXPECT_FALSE(existed);
    const port::LockHandle second = platform.createNamedLock("velorin", existed);
    EXPECT_NE(second, 0u);
    EXPECT_TRUE(existed);
    platform.createNamedLock("other", existed);
    EXPECT_FALSE(existed);
    platform.closeLock(first);
    // This opens a third handle that is not kept, so the name is still taken here even after
    // second is closed.
    platform.createNamedLock("velorin", existed);
    EXPECT_TRUE(existed); // second is still open
    platform.closeLock(second);

    HeadlessPlatform fresh; // another instance knows nothing of these
    fresh.createNamedLock("velorin", existed);
    EXPECT_FALSE(existed);
    fresh.holdLockForAnotherCopy("held");
    fresh.createNamedLock("held", existed);
    EXPECT_TRUE(existed);
    fresh.setLockFails(true);
    // The failure gives handle 0 and also sets existed to false, which was true from the call
    // before. A caller must look at the handle first, as false alone does not mean the lock was
    // taken.
    EXPECT_EQ(fresh.createNamedLock("new", existed), 0u);
    EXPECT_FALSE(existed);
}

TEST(HeadlessSystem, TheProgramIsWhatTheOptionsSay) {
    // The first argument is empty on purpose: firstArgument passes over it and gives the next.
    HeadlessPlatform platform(
        {.programPath = "C:\\Saver\\Velorin.SCR", .arguments = {"", "/c:1234", "/s"}});
    EXPECT_EQ(platform.programPath(), "C:\\Saver\\Velorin.SCR");
    EXPECT_EQ(platform.programFileName(), "Velorin.SCR");
    EXPECT_EQ(platform.firstArgument(), "/c:1234");
    // The folder and the extension go, and a name in capitals keeps just its first one.
    // Backslashes and slashes both count as separators in these checks.
    EXPECT_EQ(platform.applicationTitle("/opt/velorin/VELORIN.scr"), "Velorin");
    EXPECT_EQ(HeadlessPlatform({.programPath = "bin/velorin"}).programFileName(), "velorin");
}

TEST(HeadlessSystem, ProfileFilesLandInTheGivenWindowsDirectory) {
    // The clock's count makes the name differ between runs, and create_directory returns false if
    // the folder is already there, which stops the test before it writes into or removes someone
    // else's.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("velorin-headless-" +
         std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    {
        // The platform is gone at the end of this block, so what is read afterwards has to be in
        // the file by then.
        HeadlessPlatform platform({.windowsDirectory = folder.string()});
        // The limit counts the terminating null, as a C buffer size does: 4 leaves room for three
        // characters, and 0 for none.
        EXPECT_EQ(platform.windowsDirectory(4), folder.string().substr(0, 3));
        EXPECT_EQ(platform.windowsDirectory(0), "");
        ASSERT_TRUE(platform.writeProfileString("Screen Saver", "Speed", "7", "velorin.ini"));
        EXPECT_EQ(platform.getProfileString("Screen Saver", "Speed", "", 80, "velorin.ini"), "7");
    }
    std::ifstream file(folder / "velorin.ini", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    EXPECT_NE(text.find("Speed=7"), std::string::npos) << text;
    // Closed before the folder is removed, because Windows does not delete a file that is open.
    file.close();
    std::filesystem::remove_all(folder);
}

} // namespace
