// Windows as records: where they are, how they stack and what was last presented into them.
#include "port/common/hand_over.h"
#include "port/headless/headless_platform.h"
#include "port/present_clip.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace port {
namespace {

// Guards the row copies, which trust width and height and would read past the end of a short pixel
// buffer. Surplus pixels are accepted.
void CheckPixels(const Image& image) {
    if (image.pixels.size() <
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        throw std::invalid_argument("headless: the image has fewer pixels than its size says");
    }
}

// Copies what lands of a present into to. Every frame of the saver comes through here, most of
// it as rows of a star's few pixels, so it goes inline into the present's loop.
[[gnu::always_inline]] inline void CopyArea(const Image& from, const PresentArea& area, Image& to) {
    // An empty area may have no valid row to point at, so it must leave before the row pointers
    // are formed.
    if (area.empty()) return;
    CopyRows(to.row(area.at.y) + area.at.x, static_cast<std::size_t>(to.width),
             from.row(area.source.top) + area.source.left, static_cast<std::size_t>(from.width),
             static_cast<std::size_t>(area.source.width()), area.source.height());
}

// Copies source (clipped to from) into to with its top-left at dest; what falls outside to is
// dropped.
void CopyClipped(const Image& from, const Rect& source, Image& to, Point dest) {
    CheckPixels(from);
    CopyArea(from, ClipPresent({from.width, from.height}, source, dest, {to.width, to.height}), to);
}

// Takes 64-bit values so that callers can subtract 32-bit edges without overflow: left -2147483648
// and right 2147483647 make 4294967295, which is refused here instead of wrapping. Zero is a valid
// size.
Size CheckedSize(std::int64_t width, std::int64_t height) {
    constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
    if (width < 0 || height < 0 || width > largest || height > largest) {
        throw std::invalid_argument("headless: a window's client size must not be negative (" +
                                    std::to_string(width) + "x" + std::to_string(height) + ")");
    }
    return {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

} // namespace

// The pointer leads into a map node: it survives other windows being created or destroyed, but not
// the erasing of its own window.
HeadlessPlatform::WindowRecord* HeadlessPlatform::find(WindowId id) {
    const auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : &found->second;
}

const HeadlessPlatform::WindowRecord* HeadlessPlatform::find(WindowId id) const {
    const auto found = windows_.find(id);
    return found == windows_.end() ? nullptr : &found->second;
}

// What a person sees of a window, and what can take input.
bool HeadlessPlatform::displayed(const WindowRecord& record) const {
    return record.visible && !record.iconic && record.kind != WindowKind::Application;
}

Size HeadlessPlatform::screenSize() {
    return screen_;
}

// Changes only what screenSize and screenshot use; windows keep their places and no message is
// queued.
void HeadlessPlatform::setScreenSize(Size size) {
    screen_ = CheckedSize(size.width, size.height);
}

WindowId HeadlessPlatform::createWindow(const WindowRequest& request, WindowProc& proc) {
    WindowRecord record;
    // Checked before an id is taken or a record stored, so a refused size leaves the desktop as it
    // was.
    record.clientSize = CheckedSize(request.clientSize.width, request.clientSize.height);
    record.id = newWindowId();
    record.kind = request.kind;
    record.caption = request.caption;
    record.position = request.position;
    // Only the address is kept, so the proc must outlive the window or at least the last message
    // dispatched to it.
    record.proc = &proc;
    // The surface has the client size from the start, and setWindowBounds keeps the two equal.
    record.surface = Image(record.clientSize.width, record.clientSize.height);
    // A new window goes on top of the stack although it is still hidden; showing it raises it
    // again.
    raise(record);
    const WindowId id = record.id;
    windows_.emplace(id, std::move(record));
    return id;
}

// The record keeps a null proc, so code that would call a proc must test foreign first, as
// dispatchMessage does. The window starts hidden, like one of the program's own.
WindowId HeadlessPlatform::addForeignWindow(std::string caption, bool ofThisProgram,
                                            WindowKind kind) {
    WindowRecord record;
    record.id = newWindowId();
    record.kind = kind;
    record.caption = std::move(caption);
    record.foreign = true;
    record.ofThisProgram = ofThisProgram;
    raise(record);
    const WindowId id = record.id;
    windows_.emplace(id, std::move(record));
    return id;
}

void HeadlessPlatform::destroyWindow(WindowId window) {
    if (find(window)) forget(window);
}

// Everything that refers to a window goes with it; messages already queued for it stay and
// are dropped when dispatched.
void HeadlessPlatform::forget(WindowId window) {
    windows_.erase(window);
    queue_.forgetPaintsAndTimers(window);
    // A window can stand on either side of a pair. A leftover entry would make isIconic look up a
    // main window that is gone.
    std::erase_if(applicationMain_, [window](const auto& entry) {
        return entry.first == window || entry.second == window;
    });
    // buttonsHeld_ is left alone: with the capture at 0, mouse input goes nowhere until the held
    // buttons are released, instead of jumping to the window beneath.
    if (capture_ == window) capture_ = 0;
    if (focusOverride_ == window) focusOverride_ = 0;
}

void HeadlessPlatform::showWindow(WindowId window, ShowCommand command) {
    WindowRecord* record = find(window);
    if (!record) return;
    // Another copy restores the program through its application window.
    if (record->kind == WindowKind::Application && command == ShowCommand::Restore) {
        // The record is not touched here: the request is posted, and the restoring is left to
        // whoever handles it.
        deliver(MessageFor(window, msg::RestoreRequest));
        return;
    }
    // Taken before the switch so that only a change from not displayed to displayed queues a
    // Paint. Showing a window twice paints it once; the second call just raises it.
    const bool wasDisplayed = displayed(*record);
    switch (command) {
    case ShowCommand::Hide:
        record->visible = false;
        break;
    case ShowCommand::Show:
        // iconic stays as it is, so Show on a minimised window raises it without displaying it,
        // and no Paint follows. Restore is what clears iconic.
        record->visible = true;
        raise(*record);
        break;
    case ShowCommand::Restore:
        record->visible = true;
        record->iconic = false;
        raise(*record);
        break;
    case ShowCommand::Minimise:
        // A minimised window counts as visible, so topWindow can still return it, while displayed
        // keeps it out of input and screenshots. Its stacking is unchanged.
        record->visible = true;
        record->iconic = true;
        break;
    }
    if (!wasDisplayed && displayed(*record)) queuePaint(window);
}

void HeadlessPlatform::setWindowBounds(WindowId window, const Rect& bounds) {
    WindowRecord* record = find(window);
    if (!record) return;
    // Worked out before the record is changed, so bounds that are refused leave both position and
    // size alone.
    const Size size = CheckedSize(std::int64_t{bounds.right} - bounds.left,
                                  std::int64_t{bounds.bottom} - bounds.top);
    record->position = {bounds.left, bounds.top};
    // A plain move ends here: the surface still fits and no Paint is queued.
    if (size == record->clientSize) return;
    Image resized(size.width, size.height);
    // Keeps the overlap, anchored at the top left: going from 100x80 to 120x60 carries over 100x60
    // pixels.
    CopyClipped(record->surface, record->surface.bounds(), resized, {});
    record->surface = std::move(resized);
    record->clientSize = size;
    // A window that is not displayed needs no Paint now, since showWindow queues one when it
    // appears.
    if (displayed(*record)) queuePaint(window);
}

Size HeadlessPlatform::clientSize(WindowId window) {
    const WindowRecord* record = find(window);
    return record ? record->clientSize : Size{};
}

std::string HeadlessPlatform::windowText(WindowId window) {
    const WindowRecord* record = find(window);
    return record ? record->caption : std::string();
}

void HeadlessPlatform::setWindowText(WindowId window, std::string_view text) {
    if (WindowRecord* record = find(window)) record->caption = text;
}

bool HeadlessPlatform::isIconic(WindowId window) {
    const auto main = applicationMain_.find(window);
    // An application window is asked through its main window; an id without such an entry is
    // looked up directly. An unknown window counts as not minimised.
    const WindowRecord* record = find(main != applicationMain_.end() ? main->second : window);
    return record && record->iconic;
}

void HeadlessPlatform::bringToTop(WindowId window) {
    WindowRecord* record = find(window);
    if (!record) return;
    if (record->kind == WindowKind::Application) {
        // As with Restore in showWindow, the application window gets a request and its own
        // stacking does not change.
        deliver(MessageFor(window, msg::RaiseRequest));
        return;
    }
    raise(*record);
}

void HeadlessPlatform::handOverToRunningCopy(std::string_view title) {
    common::HandOverByCaption(*this, title);
}

// Hidden windows and those of other processes count too. The caption must match exactly, and among
// equal captions the highest stacking wins.
WindowId HeadlessPlatform::findProgramWindow(std::string_view caption) {
    const WindowRecord* best = nullptr;
    for (const auto& [id, record] : windows_) {
        if (!record.ofThisProgram || record.caption != caption) continue;
        if (!best || record.stacking > best->stacking) best = &record;
    }
    return best ? best->id : 0;
}

// A main of 0 removes the link. Neither id is checked against the windows, so the caller must pass
// ones that exist.
void HeadlessPlatform::setApplicationMainWindow(WindowId application, WindowId main) {
    if (main == 0) {
        applicationMain_.erase(application);
    } else {
        applicationMain_[application] = main;
    }
}

// Writes into the surface whether or not the window is displayed, so a hidden window already has
// its picture when shown. Windows without a record and foreign ones are skipped before the image
// is checked.
void HeadlessPlatform::present(WindowId window, const Image& image, const Rect& source,
                               Point dest) {
    WindowRecord* record = find(window);
    if (!record || record->foreign) return;
    CopyClipped(image, source, record->surface, dest);
}

void HeadlessPlatform::presentRects(WindowId window, const Image& image,
                                    std::span<const Rect> rects, Point offset) {
    WindowRecord* record = find(window);
    if (!record || record->foreign) return;
    // Once for the whole batch, because CopyArea does not check the pixel count itself.
    CheckPixels(image);
    Image& surface = record->surface;
    const PresentParts parts({image.width, image.height}, offset, {surface.width, surface.height});
    for (const Rect& rect : rects) CopyArea(image, parts.part(rect), surface);
}

std::vector<WindowId> HeadlessPlatform::windows() const {
    std::vector<WindowId> ids;
    ids.reserve(windows_.size());
    for (const auto& entry : windows_) ids.push_back(entry.first);
    return ids;
}

// The reference is to the live record: it shows later changes and dangles once the window is
// destroyed.
const HeadlessPlatform::WindowRecord& HeadlessPlatform::window(WindowId id) const {
    const WindowRecord* record = find(id);
    if (!record) throw std::out_of_range("headless: there is no window " + std::to_string(id));
    return *record;
}

WindowId HeadlessPlatform::topWindow() const {
    const WindowRecord* top = nullptr;
    for (const auto& entry : windows_) {
        const WindowRecord& record = entry.second;
        // Tests visible rather than displayed, so minimised and Application windows count here,
        // and the result can differ from focusedWindow.
        if (record.visible && (!top || record.stacking > top->stacking)) top = &record;
    }
    return top ? top->id : 0;
}

Image HeadlessPlatform::screenshot() const {
    std::vector<const WindowRecord*> shown;
    for (const auto& entry : windows_) {
        if (displayed(entry.second)) shown.push_back(&entry.second);
    }
    // Lowest first, so that higher windows paint over lower ones. Each raise hands out a new
    // stacking value, so there are no ties to settle.
    std::sort(shown.begin(), shown.end(), [](const WindowRecord* a, const WindowRecord* b) {
        return a->stacking < b->stacking;
    });
    Image screen(screen_.width, screen_.height);
    for (const WindowRecord* record : shown) {
        // The position may be negative or past the edge; the copy is clipped to the screen.
        CopyClipped(record->surface, record->surface.bounds(), screen, record->position);
    }
    return screen;
}

} // namespace port
