// The Windows backend's windows, on the real window manager (Wine under Xvfb in CI).
#ifdef _WIN32
#include "tests/unit/present_cases.h"
#include "tests/unit/win32_test_support.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace win32_test;
using port::Image;
using port::Point;
using port::Rect;
using port::Size;
using port::Win32Platform;
using port::WindowKind;

// A WindowId carries the HWND's own value, so the tests can ask the system about a window directly
// instead of relying on the platform's answers.
HWND Handle(WindowId window) {
    return reinterpret_cast<HWND>(window);
}

// Gives the outer rectangle in screen coordinates, with frame and caption included, unlike
// platform.clientSize. It stays all zero when the system call fails.
RECT WindowRect(WindowId window) {
    RECT rect{};
    GetWindowRect(Handle(window), &rect);
    return rect;
}

// The window's client area as it is on the screen, read back through GDI.
Image ReadClientArea(WindowId window, Size size) {
    // The pixels take the path window, memory bitmap, Image: BitBlt copies the client area into a
    // bitmap whose memory this process can read directly.
    Image read(size.width, size.height);
    const HDC screen = GetDC(Handle(window));
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = size.width;
    // The negative height makes the bitmap top-down, so its first row is the top one, as in Image.
    // At 32 bits a pixel the rows have no padding, and a single index can walk both buffers.
    info.bmiHeader.biHeight = -size.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, size.width, size.height, screen, 0, 0, SRCCOPY);
    // GDI may batch its calls, so the blit has to be flushed out before the bitmap's memory is
    // read.
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    // The top byte of a 32-bit BI_RGB pixel carries no colour and may hold anything. Masking it
    // leaves 0xRRGGBB, which can be compared exactly.
    for (std::size_t i = 0; i < read.pixels.size(); ++i) read.pixels[i] = pixels[i] & 0xFFFFFFu;
    // The old bitmap goes back in first, because a bitmap should not be deleted while it is
    // selected into a device context.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(Handle(window), screen);
    return read;
}

// The shared table, through present and through presentRects.
TEST(Win32Present, PutsTheClippedSourceOntoTheClientArea) {
    using namespace present_cases;
    // Each case is drawn over black, read back from the window and compared pixel by pixel with
    // what Expected works out for it.
    Win32Platform platform;
    RecordingProc proc;
    const WindowId window =
        platform.createWindow(RequestFor(WindowKind::Borderless, {10, 10}, ClientSize), proc);
    platform.showWindow(window, port::ShowCommand::Show);
    // Lets the messages from showing the window pass before anything is drawn. The proc only
    // records, so it paints nothing over the pictures presented later.
    Drain(platform);
    const Image image = present_cases::Numbered();
    const Image black(ClientSize.width, ClientSize.height, 0);
    for (const Case& c : Cases) {
        for (const bool rects : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (rects ? ", presentRects" : ", present"));
            // A case for which OffsetOf gives nothing cannot be put as a source rectangle plus an
            // offset, so it runs through present alone.
            const std::optional<Point> offset = OffsetOf(c);
            if (rects && !offset) continue;
            // Wipes what the previous round left, so that old pixels cannot pass for this round's
            // and a pixel drawn outside the clipped area shows up.
            platform.present(window, black, black.bounds(), {});
            if (rects)
                platform.presentRects(window, image, {&c.source, 1}, *offset);
            else
                platform.present(window, image, c.source, c.dest);
            const Image shown = ReadClientArea(window, ClientSize);
            // ASSERT rather than EXPECT: the first wrong pixel ends the test instead of reporting
            // thousands of them.
            for (int y = 0; y < ClientSize.height; ++y)
                for (int x = 0; x < ClientSize.width; ++x)
                    ASSERT_EQ(shown.at(x, y), Expected(c, image, x, y))
                        << std::hex << "at " << x << "," << y;
        }
    }
    // The image claims 4 x 4, which is 16 pixels, but holds 3. Both calls must refuse it by
    // throwing, and presentRects must do so even when its list of rectangles is empty and nothing
    // would be drawn.
    Image broken(4, 4);
    broken.pixels.resize(3);
    EXPECT_THROW(platform.present(window, broken, broken.bounds(), {}), std::invalid_argument);
    EXPECT_THROW(platform.presentRects(window, broken, {}, {}), std::invalid_argument);
}

// A frame's scattered changes, however they are gathered into puts: the window shows the
// changed frame, each change at its own place moved by the offset, clipped to the image and to
// the client area, and nothing of the frame lands anywhere else.
TEST(Win32Present, PutsAFramesScatteredChangesAtTheirPlaces) {
    using namespace present_cases;
    const Image frame = ChangesFrame(), changed = Changed(frame);
    Win32Platform platform;
    RecordingProc proc;
    const WindowId window =
        platform.createWindow(RequestFor(WindowKind::Borderless, {10, 10}, ChangesClient), proc);
    platform.showWindow(window, port::ShowCommand::Show);
    Drain(platform);
    const Image black(ChangesClient.width, ChangesClient.height, 0);
    for (const Point offset : ChangesOffsets) {
        SCOPED_TRACE("offset " + std::to_string(offset.x) + "," + std::to_string(offset.y));
        // The order matters: black clears the previous offset's picture where the moved frame does
        // not reach, the whole frame goes on top, and then only the changed rectangles are put
        // from the changed image.
        platform.present(window, black, black.bounds(), {});
        platform.present(window, frame, frame.bounds(), offset);
        platform.presentRects(window, changed, Changes, offset);
        const Image shown = ReadClientArea(window, ChangesClient);
        for (int y = 0; y < ChangesClient.height; ++y)
            for (int x = 0; x < ChangesClient.width; ++x)
                ASSERT_EQ(shown.at(x, y), ShownAfterChanges(changed, offset, x, y))
                    << std::hex << "at " << x << "," << y;
    }
}

// A window's position names the corner of its outer frame, while its size names the client area.
// This holds both at creation and in setWindowBounds.
TEST(Win32Windows, DialogPlacesItsFrameAndSizesItsClientArea) {
    Win32Platform platform;
    RecordingProc proc;
    const WindowId dialog =
        platform.createWindow(RequestFor(WindowKind::Dialog, {30, 40}, {200, 100}), proc);
    // Creating a window does not show it; that takes a showWindow call.
    EXPECT_FALSE(IsWindowVisible(Handle(dialog)));
    EXPECT_EQ(platform.clientSize(dialog), (Size{200, 100}));
    EXPECT_EQ(WindowRect(dialog).left, 30);
    EXPECT_EQ(WindowRect(dialog).top, 40);
    EXPECT_GT(WindowRect(dialog).bottom - WindowRect(dialog).top, 100); // it has a caption

    // The bounds are left, top, right, bottom: 350 - 50 = 300 wide and 210 - 60 = 150 high. That
    // size goes to the client area, while 50, 60 places the frame.
    platform.setWindowBounds(dialog, {50, 60, 350, 210});
    EXPECT_EQ(platform.clientSize(dialog), (Size{300, 150}));
    EXPECT_EQ(WindowRect(dialog).left, 50);
    EXPECT_EQ(WindowRect(dialog).top, 60);

    // Without a frame the client area and the window coincide, so a window at 0 that is 64 wide
    // ends at 64.
    const WindowId saver =
        platform.createWindow(RequestFor(WindowKind::Borderless, {0, 0}, {64, 48}), proc);
    EXPECT_EQ(platform.clientSize(saver), (Size{64, 48}));
    EXPECT_EQ(WindowRect(saver).right, 64);
}

TEST(Win32Windows, ShowingPaintsOnceAndHidingHides) {
    Win32Platform platform;
    RecordingProc proc;
    const WindowId window =
        platform.createWindow(RequestFor(WindowKind::Dialog, {20, 20}, {120, 80}), proc);
    Drain(platform);
    EXPECT_EQ(proc.count(msg::Paint), 0u); // hidden windows are not painted

    platform.showWindow(window, port::ShowCommand::Show);
    // The window is visible as soon as showWindow returns, before any message has been pumped.
    EXPECT_TRUE(IsWindowVisible(Handle(window)));
    EXPECT_TRUE(PumpUntil(platform, [&] { return proc.count(msg::Paint) > 0; }));
    // The first paint ends the wait above at once. This drain gives a second, unwanted one about
    // 100 ms to turn up before the count is checked.
    Drain(platform);
    EXPECT_EQ(proc.count(msg::Paint), 1u);

    platform.showWindow(window, port::ShowCommand::Minimise);
    EXPECT_TRUE(platform.isIconic(window));
    platform.showWindow(window, port::ShowCommand::Restore);
    EXPECT_FALSE(platform.isIconic(window));
    platform.showWindow(window, port::ShowCommand::Hide);
    EXPECT_FALSE(IsWindowVisible(Handle(window)));
}

TEST(Win32Windows, CaptionsAndFindingTheProgramsWindows) {
    Win32Platform platform;
    RecordingProc proc;
    // The search covers windows of other processes too, so a fixed caption could match one from a
    // parallel run.
    const std::string caption = UniqueCaption("Velorin find");
    const WindowId application =
        platform.createWindow(RequestFor(WindowKind::Application, {}, {}, caption), proc);
    EXPECT_EQ(platform.windowText(application), caption);
    EXPECT_EQ(platform.findProgramWindow(caption), application);
    // The whole caption has to match: a longer text that merely begins with it finds nothing, and
    // the result is then 0.
    EXPECT_EQ(platform.findProgramWindow(caption + " not"), 0u);

    // The search goes by the present caption, so after a rename the old one finds nothing.
    platform.setWindowText(application, caption + " renamed");
    EXPECT_EQ(platform.windowText(application), caption + " renamed");
    EXPECT_EQ(platform.findProgramWindow(caption), 0u);

    // A window of another class with the caption is not one of ours.
    const HWND stranger = CreateWindowExA(0, "STATIC", caption.c_str(), WS_POPUP, 0, 0, 10, 10,
                                          nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(stranger, nullptr);
    EXPECT_EQ(platform.findProgramWindow(caption), 0u);
    DestroyWindow(stranger);

    // Destruction takes effect within the call, with no pumping needed. The search below uses the
    // renamed caption, the last one the window had, since the old one would find nothing in any
    // case.
    platform.destroyWindow(application);
    EXPECT_FALSE(IsWindow(Handle(application)));
    EXPECT_EQ(platform.findProgramWindow(caption + " renamed"), 0u);
}

// The hand-over between two copies, played by one: restoring or raising the application
// window leaves it hidden and without size, and asks its proc instead.
TEST(Win32ApplicationWindow, RestoreAndRaiseBecomeRequests) {
    Win32Platform platform;
    RecordingProc applicationProc, mainProc;
    const WindowId application = platform.createWindow(
        RequestFor(WindowKind::Application, {}, {}, UniqueCaption("App")), applicationProc);
    const WindowId main =
        platform.createWindow(RequestFor(WindowKind::Dialog, {40, 40}, {100, 60}), mainProc);
    // Ties the two windows together: from here on the application window reports the main window's
    // minimised state, as the end of this test checks.
    platform.setApplicationMainWindow(application, main);
    // Neither creating the window nor tying it to the main one may reach the application proc, so
    // the counts below start from zero.
    Drain(platform);
    EXPECT_TRUE(applicationProc.received.empty());

    platform.showWindow(application, port::ShowCommand::Restore);
    EXPECT_TRUE(
        PumpUntil(platform, [&] { return applicationProc.count(msg::RestoreRequest) == 1; }));
    platform.bringToTop(application);
    EXPECT_TRUE(PumpUntil(platform, [&] { return applicationProc.count(msg::RaiseRequest) == 1; }));
    EXPECT_FALSE(IsWindowVisible(Handle(application)));
    // It has no width either, so restoring it has not given it a size.
    EXPECT_EQ(WindowRect(application).right - WindowRect(application).left, 0);
    EXPECT_EQ(applicationProc.last(msg::RestoreRequest)->window, application);

    // The application window answers for the main one.
    platform.showWindow(main, port::ShowCommand::Minimise);
    EXPECT_TRUE(platform.isIconic(application));
    platform.showWindow(main, port::ShowCommand::Restore);
    EXPECT_FALSE(platform.isIconic(application));
}

// The second copy of the hand-over below: started by it with the window to act on in its
// environment, and skipped in any other run.
TEST(Win32SecondCopy, RestoresAndRaisesTheFirstCopy) {
    // The variable carries the first copy's unique caption, which is the only thing this process
    // needs to find that window.
    const char* caption = std::getenv("VELORIN_TEST_FIRST_COPY");
    if (caption == nullptr) GTEST_SKIP() << "runs only when started as the second copy";
    Win32Platform platform;
    // The raw command line, split by the program's own rule: the quoted path is item 0.
    EXPECT_EQ(platform.firstArgument(), "/c:1234");
    // The window found belongs to the other process, so this id can be used across the process
    // border.
    const WindowId found = platform.findProgramWindow(caption);
    ASSERT_NE(found, 0u);
    EXPECT_TRUE(platform.isIconic(found)); // the first copy's main window is minimised
    EXPECT_EQ(platform.windowText(found), caption);
    // The first copy counts exactly one restore request and one raise request, so each call is
    // made once.
    platform.showWindow(found, port::ShowCommand::Restore);
    platform.bringToTop(found);
}

TEST(Win32ApplicationWindow, AnotherProcessRestoresAndRaisesThroughIt) {
    Win32Platform platform;
    RecordingProc applicationProc, mainProc;
    const std::string caption = UniqueCaption("Velorin first copy");
    const WindowId application = platform.createWindow(
        RequestFor(WindowKind::Application, {}, {}, caption), applicationProc);
    const WindowId main =
        platform.createWindow(RequestFor(WindowKind::Dialog, {40, 40}, {100, 60}), mainProc);
    platform.setApplicationMainWindow(application, main);
    // The main window must already be minimised when the second copy starts, because that copy
    // checks isIconic through the application window.
    platform.showWindow(main, port::ShowCommand::Show);
    platform.showWindow(main, port::ShowCommand::Minimise);
    Drain(platform);

    // The child is started with a null environment block and so inherits this process's variables,
    // this one included.
    ASSERT_TRUE(SetEnvironmentVariableA("VELORIN_TEST_FIRST_COPY", caption.c_str()));
    // The path is quoted because it may contain spaces. /c:1234 comes right after it so that
    // firstArgument gives it, and the filter limits the child to the single test written for it.
    std::string commandLine =
        "\"" + platform.programPath() +
        "\" /c:1234 --gtest_filter=Win32SecondCopy.RestoresAndRaisesTheFirstCopy --gtest_brief=1";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &startup, &process);
    // The child received its own copy at creation. Clearing the variable before the check below
    // means that even a failed start leaves nothing behind for later tests.
    SetEnvironmentVariableA("VELORIN_TEST_FIRST_COPY", nullptr);
    ASSERT_TRUE(started);
    // The second copy's calls wait for this thread to handle them: keep pumping meanwhile.
    EXPECT_TRUE(PumpUntil(
        platform, [&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; },
        30000));
    // Starts as a failure, so a query that fails counts against the test. A child still running at
    // the deadline gives STILL_ACTIVE, which is not 0 either.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(exitCode, 0u) << "the second copy's checks failed";

    // The child's exit does not show that its requests have been dispatched here, so pumping goes
    // on until both have been counted.
    EXPECT_TRUE(PumpUntil(platform, [&] {
        return applicationProc.count(msg::RestoreRequest) == 1 &&
               applicationProc.count(msg::RaiseRequest) == 1;
    }));
    EXPECT_FALSE(IsWindowVisible(Handle(application)));
}

TEST(Win32Screen, CursorCounterAndScreen) {
    Win32Platform platform;
    const Size screen = platform.screenSize();
    EXPECT_GT(screen.width, 0);
    EXPECT_GT(screen.height, 0);
    // showCursor gives the counter after the change, so start already includes this first step up.
    const int start = platform.showCursor(true);
    EXPECT_EQ(platform.showCursor(false), start - 1);
    EXPECT_EQ(platform.showCursor(false), start - 2);
    EXPECT_EQ(platform.showCursor(true), start - 1);
    EXPECT_EQ(platform.showCursor(true), start);
    // Takes back the first step up, which leaves the counter where the test found it.
    platform.showCursor(false);

    ASSERT_TRUE(SetCursorPos(7, 9));
    EXPECT_EQ(platform.cursorPos(), (Point{7, 9}));

    // The watch that ends the saver: GetCursorPos against where it started, both axes.
    platform.startPointerWatch();
    EXPECT_FALSE(platform.pointerMovedInBothAxes());
    // Only x differs from the start at 7, 9. The next position, 7, 50, differs from this one in
    // both axes but from the start only in y, so it shows that the start is what counts, not the
    // previous position.
    ASSERT_TRUE(SetCursorPos(50, 9));
    EXPECT_FALSE(platform.pointerMovedInBothAxes());
    ASSERT_TRUE(SetCursorPos(7, 50));
    EXPECT_FALSE(platform.pointerMovedInBothAxes());
    // One pixel in each axis is enough: there is no threshold.
    ASSERT_TRUE(SetCursorPos(8, 10));
    EXPECT_TRUE(platform.pointerMovedInBothAxes());
}

} // namespace
#endif
