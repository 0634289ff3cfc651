#pragma once
#include "core/timeofday.h"
#include "port/common/message_queue.h"
#include "port/host.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace port {

// An in-process desktop: windows are records with a surface, input is scripted and time is
// virtual, so that tests can check pixels and timing exactly and frames can be rendered without
// a display. Nothing here waits or reads a real clock.
class HeadlessPlatform : public HostPlatform {
public:
    // Every member has an initializer, so that designated initializers may leave any out.
    struct Options {
        Size screen{1024, 768};
        core::TimeOfDay clock{}; // UTC time of day at virtual time 0
        std::string programPath = "velorin";
        std::vector<std::string> arguments{}; // after the program, e.g. {"/s"}
        std::string windowsDirectory{};       // folder for profile files; empty: the host's own
    };

    enum class Button { Left, Right, Middle };

    struct WindowRecord {
        WindowId id = 0;
        WindowKind kind = WindowKind::Dialog;
        std::string caption;
        Point position; // of the client area: no frames are drawn
        Size clientSize;
        bool visible = false;
        bool iconic = false;
        bool foreign = false;       // another process's window: no proc, messages are recorded
        bool ofThisProgram = true;  // what findProgramWindow looks for
        std::uint64_t stacking = 0; // higher is nearer the top
        WindowProc* proc = nullptr;
        Image surface; // the client area as last presented
    };

    struct MessageBoxRecord {
        WindowId owner = 0;
        std::string text;
        std::string caption;
        std::uint32_t flags = 0;
    };

    HeadlessPlatform();
    explicit HeadlessPlatform(Options options);

    // Screen and cursor.
    Size screenSize() override;
    void startPointerWatch() override;
    bool pointerMovedInBothAxes() override;
    int showCursor(bool show) override;

    // Windows. They are created hidden; becoming shown (or restored) and being resized while
    // shown each queue a Paint, as an exposure would.
    WindowId createWindow(const WindowRequest& request, WindowProc& proc) override;
    void destroyWindow(WindowId window) override;
    void showWindow(WindowId window, ShowCommand command) override;
    void setWindowBounds(WindowId window, const Rect& bounds) override;
    Size clientSize(WindowId window) override;
    std::string windowText(WindowId window) override;
    void setWindowText(WindowId window, std::string_view text) override;
    void bringToTop(WindowId window) override;
    void setApplicationMainWindow(WindowId application, WindowId main) override;
    // Done as on Windows, with the calls below: find the title's window and blank its caption
    // (this copy's own), find it again (the running copy's), then restore it if it is
    // minimised, else raise it.
    void handOverToRunningCopy(std::string_view title) override;
    // The topmost top-level window of this program (any process) whose caption equals caption.
    WindowId findProgramWindow(std::string_view caption);
    // An application window answers for the main window it stands for.
    bool isIconic(WindowId window);
    void present(WindowId window, const Image& image, const Rect& source, Point dest) override;
    void presentRects(WindowId window, const Image& image, std::span<const Rect> rects,
                      Point offset) override;

    // Event queue. Quit carries its exit code in key. Timer intervals below 10 ms count as
    // 10 ms, as they do on Windows.
    bool peekMessage(Message& message) override;
    void dispatchMessage(const Message& message) override;
    void waitMessage() override;
    void postQuit(int exitCode) override;
    void postMessage(const Message& message) override;
    bool setTimer(WindowId window, std::uint32_t id, std::uint32_t intervalMs) override;
    void killTimer(WindowId window, std::uint32_t id) override;

    // Virtual clock.
    std::uint32_t tickCount() override;
    core::TimeOfDay utcTimeOfDay() override;

    std::int32_t messageBox(WindowId owner, std::string_view text, std::string_view caption,
                            std::uint32_t flags) override;

    // The program as the options describe it.
    std::string programPath() override;
    std::string programFileName() override;
    std::string firstArgument() override;
    std::string applicationTitle(std::string_view programPath) override;

    // In-process locks, private to this instance.
    LockHandle createNamedLock(std::string_view name, bool& alreadyExisted) override;
    void closeLock(LockHandle lock) override;

    std::string windowsDirectory(std::size_t room) override;

    // ---- Test controls ----

    // Screen. The cursor counter starts at 0; the cursor shows while it is 0 or more.
    void setScreenSize(Size size);
    void setCursorPos(Point screen); // moves the cursor without queueing input
    Point cursorPos() const { return cursor_; }
    int cursorCounter() const { return cursorCounter_; }

    // Time moves only through advance and waitMessage.
    void advance(std::uint64_t milliseconds);
    std::uint64_t waitCount() const { return waitCount_; }
    void setTimersAvailable(bool available) { timersAvailable_ = available; }

    // Windows, as the program left them. window() throws std::out_of_range for an id that is
    // not (or no longer) there.
    std::vector<WindowId> windows() const; // in creation order
    const WindowRecord& window(WindowId id) const;
    WindowId topWindow() const; // the topmost visible window, 0 when none
    // The screen as a person would see it: black, with the surface of every visible, restored,
    // non-Application window drawn at its position, bottom to top.
    Image screenshot() const;

    // A window of another process: another copy of the program (ofThisProgram) or an unrelated
    // program. It has no proc; what is posted, dispatched or typed to it lands in
    // foreignMessages(), and caption, show and raise calls only change its record (except the
    // restore and raise of an Application window, which post their requests to it).
    WindowId addForeignWindow(std::string caption, bool ofThisProgram,
                              WindowKind kind = WindowKind::Application);
    const std::vector<Message>& foreignMessages() const { return foreignMessages_; }

    // Scripted input, queued as a system would queue it. Keys go to the focused window: the one
    // set by setFocusWindow (0: automatic), else the topmost visible, restored non-Application
    // window. Alt+F4 also asks that window to close.
    void setFocusWindow(WindowId window) { focusOverride_ = window; }
    WindowId focusedWindow() const;
    void pressKey(std::uint32_t virtualKey, std::uint32_t modifiers = 0);
    void releaseKey(std::uint32_t virtualKey, std::uint32_t modifiers = 0);
    // Mouse input goes to the window under the cursor, or while a button is held to the window
    // that got the press, in its client coordinates.
    void moveCursor(Point screen);
    void pressButton(Button button);
    void releaseButton(Button button);
    void click(Point screen, Button button = Button::Left);
    void closeWindow(WindowId window); // the close box

    // Message boxes are answered at once with OK and recorded.
    const std::vector<MessageBoxRecord>& messageBoxes() const { return messageBoxes_; }
    void clearMessageBoxes() { messageBoxes_.clear(); }

    // Locks: a name held by another copy reports alreadyExisted; with setLockFails no lock can
    // be had at all.
    void holdLockForAnotherCopy(std::string name) { heldByOtherCopies_.insert(std::move(name)); }
    void setLockFails(bool fails) { lockFails_ = fails; }

private:
    static Message MessageFor(WindowId window, std::uint32_t message, std::uint32_t key = 0);
    WindowRecord* find(WindowId id);
    const WindowRecord* find(WindowId id) const;
    WindowId newWindowId() { return nextWindowId_++; }
    void raise(WindowRecord& record) { record.stacking = ++stackingCounter_; }
    bool displayed(const WindowRecord& record) const;
    // Posts a message as the system routes it: to another process, to the paint set, or queued.
    void deliver(const Message& message);
    void queueInput(WindowId window, std::uint32_t message, std::uint32_t key,
                    std::uint32_t modifiers, Point point = {});
    void queueMouse(WindowId window, std::uint32_t message);
    void queuePaint(WindowId window);
    WindowId windowAt(Point screen) const;
    void forget(WindowId window);

    Options options_;

    Size screen_;
    Point cursor_;
    Point pointerStart_;
    int cursorCounter_ = 0;

    std::map<WindowId, WindowRecord> windows_; // ids grow, so this is creation order
    WindowId nextWindowId_ = 1;
    std::uint64_t stackingCounter_ = 0;
    std::map<WindowId, WindowId> applicationMain_;
    std::vector<Message> foreignMessages_;

    common::MessageQueue queue_; // counts time by tickCount()
    bool timersAvailable_ = true;
    std::uint64_t nowMs_ = 0;
    std::uint64_t waitCount_ = 0;

    WindowId focusOverride_ = 0;
    WindowId capture_ = 0;
    unsigned buttonsHeld_ = 0; // bit per Button

    std::vector<MessageBoxRecord> messageBoxes_;

    std::map<LockHandle, std::string> openLocks_;
    std::set<std::string> heldByOtherCopies_;
    LockHandle nextLock_ = 1;
    bool lockFails_ = false;
};

} // namespace port
