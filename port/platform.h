#pragma once
#include "core/timeofday.h"
#include "port/geometry.h"
#include "port/image.h"
#include "port/messages.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The operating-system boundary: exactly what the program needs of a system, shaped after the
// Windows calls it was designed around, so that the Win32 backend is a thin pass-through and the
// other backends implement the same meaning. Where such a call assumes a desktop that another
// system does not give a program (a global pointer position, another process's window), the
// interface asks for what the program means to do instead.
namespace port {

using ProfileValues = std::vector<std::pair<std::string, std::string>>; // key, value

enum class WindowKind {
    Application, // zero size, never shown: carries the program's title for other copies to find
    Borderless,  // no caption bar or frame (the saver)
    Dialog,      // fixed-size frame with a caption and a close box, no minimise or maximise box
};

struct WindowRequest {
    WindowKind kind = WindowKind::Dialog;
    std::string caption{};
    Point position{};  // top-left of the whole window on the screen
    Size clientSize{}; // the drawable area inside the frame
};

enum class ShowCommand {
    Hide,
    Show,     // show and activate
    Restore,  // out of the minimised state, shown and activated
    Minimise, // iconify; tests use it to exercise restoring
};

// Receives the messages dispatched or sent to a window.
class WindowProc {
public:
    virtual void handleMessage(const Message& message) = 0;

protected:
    ~WindowProc() = default;
};

struct Font {
    std::string face;         // "System", "MS Sans Serif": a backend picks its substitute
    std::int32_t height = 13; // character height in pixels (the em, without internal leading)
    bool bold = false;
    friend bool operator==(const Font&, const Font&) = default;
};

namespace mb {
constexpr std::uint32_t Ok = 0x0000;
constexpr std::uint32_t IconStop = 0x0010;
constexpr std::uint32_t TaskModal = 0x2000;
constexpr std::int32_t IdOk = 1;
} // namespace mb

using LockHandle = std::uintptr_t; // 0 is none

class Platform {
public:
    virtual ~Platform() = default;

    // The size of the screen the saver covers and windows are placed on, its top-left (0, 0):
    // with several monitors the primary one, the others blacked out by the backend while the
    // saver window shows.
    virtual Size screenSize() = 0;

    // The pointer, by what the saver asks of it rather than where it is on a desktop that a
    // system may not show: the watch starts where the pointer is when the saver starts (or
    // where the system first reports it), and the check says whether it has since moved in
    // both axes, not just one.
    virtual void startPointerWatch() = 0;
    virtual bool pointerMovedInBothAxes() = 0;
    // Adds one to (show) or takes one from the display counter; the cursor shows at 0 and
    // above. Returns the new counter.
    virtual int showCursor(bool show) = 0;

    // Top-level windows. A window belongs to the proc it was created with until destroyed.
    virtual WindowId createWindow(const WindowRequest& request, WindowProc& proc) = 0;
    virtual void destroyWindow(WindowId window) = 0;
    virtual void showWindow(WindowId window, ShowCommand command) = 0;
    virtual void setWindowBounds(WindowId window, const Rect& bounds) = 0;
    virtual Size clientSize(WindowId window) = 0;
    virtual std::string windowText(WindowId window) = 0;
    virtual void setWindowText(WindowId window, std::string_view text) = 0;
    // To the top of the stacking order, as far as the system lets a program raise its own.
    virtual void bringToTop(WindowId window) = 0;
    // Tells the backend which window the application window stands for, so that another copy
    // handing over to this one brings that window forward.
    virtual void setApplicationMainWindow(WindowId application, WindowId main) = 0;
    // This copy found the instance lock taken: bring the running copy forward (out of the
    // minimised state when it is minimised, else to the top), as far as the system allows.
    // title is the application title both copies carry. Where the running copy is found by
    // its caption, this copy's own application window, which carries it too, loses it on the
    // way (its caption becomes empty). This copy runs on until its loop takes the quit the
    // caller posts.
    virtual void handOverToRunningCopy(std::string_view title) = 0;
    // Puts pixels of image (source, clipped to the image) onto the window's client area at dest.
    virtual void present(WindowId window, const Image& image, const Rect& source, Point dest) = 0;
    // Puts each of the rectangles of image as present would, at its own place moved by offset:
    // the changed parts of a frame in one call, so that a backend can send them together. A
    // backend may put the pixels between rectangles near one another with them, so there the
    // image must hold what the window shows already, as a frame does outside its changes.
    virtual void presentRects(WindowId window, const Image& image, std::span<const Rect> rects,
                              Point offset);

    // The event queue of the one thread.
    virtual bool peekMessage(Message& message) = 0;           // takes one without waiting
    virtual void dispatchMessage(const Message& message) = 0; // translates and hands it on
    virtual void waitMessage() = 0;                           // sleeps until a message is waiting
    virtual void postQuit(int exitCode) = 0;
    virtual void postMessage(const Message& message) = 0;
    // Timer messages come to the window with key = id, about every interval milliseconds.
    virtual bool setTimer(WindowId window, std::uint32_t id, std::uint32_t intervalMs) = 0;
    virtual void killTimer(WindowId window, std::uint32_t id) = 0;

    // Clock.
    virtual std::uint32_t tickCount() = 0; // milliseconds, as the timers count them
    virtual core::TimeOfDay utcTimeOfDay() = 0;

    // Text into images: monochrome glyphs so that every text pixel is exactly its colour.
    virtual Size measureText(const Font& font, std::string_view text) = 0;
    // The text's cell has its top-left at origin; with opaque, the cell is filled with
    // background first. Pixels outside the image are left alone.
    virtual void drawText(Image& image, Point origin, const Font& font, std::string_view text,
                          Colour colour, bool opaque, Colour background) = 0;

    // Modal message box; returns the button pressed (mb::IdOk).
    virtual std::int32_t messageBox(WindowId owner, std::string_view text, std::string_view caption,
                                    std::uint32_t flags) = 0;

    // The program.
    virtual std::string programPath() = 0;     // for the title rule
    virtual std::string programFileName() = 0; // the program file's name without its folder
    virtual std::string firstArgument() = 0;
    virtual std::string applicationTitle(std::string_view programPath) = 0;

    // A system-wide named lock marking a running copy; never waited on. Returns 0 when it
    // cannot be had; alreadyExisted tells that another live process holds it.
    virtual LockHandle createNamedLock(std::string_view name, bool& alreadyExisted) = 0;
    virtual void closeLock(LockHandle lock) = 0;

    // Profile (INI) files. A bare file name lives in the Windows directory.
    virtual std::string getProfileString(std::string_view section, std::string_view key,
                                         std::string_view fallback, std::size_t bufferSize,
                                         std::string_view file) = 0;
    virtual bool writeProfileString(std::string_view section, std::string_view key,
                                    std::string_view value, std::string_view file) = 0;
    // Several keys of one section, in order. A system that can write them in one step writes
    // all or none; this one writes each by itself and stops at the first refusal.
    virtual bool writeProfileStrings(std::string_view section, const ProfileValues& values,
                                     std::string_view file);
    // The Windows directory, as the system reports it with room for room characters.
    virtual std::string windowsDirectory(std::size_t room) = 0;
    virtual char directorySeparator() = 0;
    virtual bool fileExists(std::string_view path) = 0; // a folder does not count
};

// The platform the program runs on; set once by the entry point (or a test) before any use.
Platform& Current();
void SetCurrent(Platform* platform);

} // namespace port
