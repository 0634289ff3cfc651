// Presenting frames. The saver presents the few small rectangles its stars changed every frame,
// as fast as the machine goes: those go out as fills of one colour where they are, else as plain
// PutImage requests, which cost the server little and neither side waits on. A large area (the
// first frame, an exposure) goes through shared memory: rows are copied once into a segment and the
// server reads them from there, taking two segments in turn so that our copy and the server's
// overlap; a write into a segment waits until the server has finished the last put from it, so that
// no frame is ever shown torn.
#include "port/x11/framebuffer.h"

#include "port/x11/display.h"
#include "port/x11/requests.h"
#include "port/x11/x11_impl.h"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <chrono>
#include <iterator>

namespace port::x11 {
namespace {

constexpr int NativeByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

// From this many pixels on, an area goes through shared memory. Measured on Xvfb (the threshold
// lines of velorin_present_bench), one put a flush: below 32 x 32 a plain put costs less, at
// 64 x 64 the two are even, beyond it the segment wins by up to half. In a frame the plain puts
// share one flush, while a shared put makes the next put from its segment wait on the server,
// so the line is drawn at 64 x 64.
constexpr std::int64_t SharedMemoryPixels = 64 * 64;
// A larger area goes in tiles of at most this size, so that the two shared images stay 4 MB
// each rather than the size of the largest present, which is a whole screen once.
constexpr Size SharedTile{2048, 512};
static_assert(LargestRowPut < SharedMemoryPixels); // what PutRows takes is never shared

// What a small put costs the server and us together, in pixels carried: for the request, and
// for each row. Measured on Xvfb (PutImage requests of many sizes, both sides' processor time):
// a request costs as much as some 60 pixels, a row 2 or 3.
constexpr std::int64_t PutCost = 60;
constexpr std::int64_t RowCost = 3;

std::int64_t CostOf(const Rect& area) {
    return PutCostOf(area, PutCost, RowCost);
}

// Puts last and area as one box of both where that costs less. The pixels between them are the
// frame's as the screen shows them already (presentRects' contract), and the box lands moved by
// offset as each of them does.
bool Joins(PresentArea& last, const PresentArea& area, Point offset) {
    const Rect both = Union(last.source, area.source);
    if (std::int64_t{both.width()} * both.height() > LargestRowPut ||
        CostOf(both) >= CostOf(last.source) + CostOf(area.source))
        return false;
    last = {both, {both.left + offset.x, both.top + offset.y}};
    return true;
}

// How long a put may take before we stop waiting for its completion and sync instead.
constexpr auto CompletionPatience = std::chrono::milliseconds(1000);

} // namespace

Framebuffer::Framebuffer(Display* display, const ScreenVisual& visual, bool useSharedMemory)
    : display_(display), visual_(visual.visual), depth_(visual.depth), format_(display, visual) {
    // A GC serves drawables of its own depth only, which need not be the root's.
    const Pixmap sample =
        XCreatePixmap(display_, DefaultRootWindow(display_), 1, 1, static_cast<unsigned>(depth_));
    gc_ = XCreateGC(display_, sample, 0, nullptr);
    XFreePixmap(display_, sample);
    XSetGraphicsExposures(display_, gc_, False);

    rowsAsTheyAre_ = format_.native() && TakesRowsAsTheyAre(display_, depth_);
    if (useSharedMemory && XShmQueryExtension(display_)) {
        sharedMemory_ = true;
        completionType_ = XShmGetEventBase(display_) + ShmCompletion;
    }
}

Framebuffer::~Framebuffer() {
    for (SharedBuffer& buffer : buffers_) releaseSharedImage(buffer);
    XFreeGC(display_, gc_);
}

// Copies source of image into target's top-left corner, converting when the layouts differ.
void Framebuffer::copyRows(const Image& image, const Rect& source, XImage& target) const {
    const auto width = static_cast<std::size_t>(source.width());
    for (std::int32_t y = 0; y < source.height(); ++y) {
        format_.convertRow(image.row(source.top + y) + source.left, width, target, y);
    }
}

bool Framebuffer::isCompletion(const XEvent& event) const {
    return sharedMemory_ && event.type == completionType_;
}

void Framebuffer::present(Window window, Size windowSize, const Image& image, const Rect& source,
                          Point dest) {
    put(window, windowSize, image,
        ClipPresent({image.width, image.height}, source, dest, windowSize));
    sendRequests();
}

// A frame's changed rectangles are a few hundred dots, each a few pixels. Most are of one colour
// (a star's dot, or the backdrop where it was): those are filled, all of a colour in one request,
// since the server spends far longer on a request than on a rectangle in it. The others go out
// together as requests of our own making (see requests.h), the larger ones as put would send them.
// A small one joins the one before it where one put of both costs less. Every rectangle carries
// the frame's own pixels, so the order they land in does not matter where they overlap.
void Framebuffer::presentRects(Window window, Size windowSize, const Image& image,
                               std::span<const Rect> rects, Point offset) {
    releaseOutgrown(windowSize);
    small_.clear();
    for (std::size_t i = 0; i < fillCount_; ++i) fills_[i].rects.clear();
    fillCount_ = 0;
    const PresentParts parts({image.width, image.height}, offset, windowSize);
    for (const Rect& rect : rects) {
        const PresentArea area = parts.part(rect);
        if (area.empty()) continue;
        const bool small =
            std::int64_t{area.source.width()} * area.source.height() <= LargestRowPut;
        if (small && addFill(image, area)) continue;
        if (!small || !rowsAsTheyAre_) {
            put(window, windowSize, image, area);
            continue;
        }
        if (!small_.empty() && Joins(small_.back(), area, offset)) continue;
        small_.push_back(area);
    }
    for (std::size_t i = 0; i < fillCount_; ++i) {
        XSetForeground(display_, gc_, format_.pixelOf(fills_[i].colour));
        XFillRectangles(display_, window, gc_, fills_[i].rects.data(),
                        static_cast<int>(fills_[i].rects.size()));
    }
    PutRows(display_, window, gc_, depth_, image, small_);
    sendRequests();
}

// Takes area among the fills when its pixels are all one colour and that colour has a fill, or
// one is left for it.
bool Framebuffer::addFill(const Image& image, const PresentArea& area) {
    const Rect& source = area.source;
    const std::uint32_t colour = image.row(source.top)[source.left];
    for (std::int32_t y = source.top; y < source.bottom; ++y) {
        const std::uint32_t* row = image.row(y);
        for (std::int32_t x = source.left; x < source.right; ++x)
            if (row[x] != colour) return false;
    }
    std::size_t i = 0;
    while (i < fillCount_ && fills_[i].colour != colour) ++i;
    if (i == fillCount_) {
        if (fillCount_ == std::size(fills_)) return false;
        fills_[fillCount_++].colour = colour;
    }
    // Within the window, whose sizes are 16-bit.
    fills_[i].rects.push_back({static_cast<short>(area.at.x), static_cast<short>(area.at.y),
                               static_cast<unsigned short>(source.width()),
                               static_cast<unsigned short>(source.height())});
    return true;
}

void Framebuffer::sendRequests() {
    const auto now = std::chrono::steady_clock::now();
    if (now - sent_ < ConnectionPace) return;
    sent_ = now;
    SendRequests(display_);
}

// A shared image larger than the window it goes into is more than any put needs now: a window
// that shrank gives its memory back.
void Framebuffer::releaseOutgrown(Size windowSize) {
    for (SharedBuffer& buffer : buffers_) {
        if (buffer.image &&
            (buffer.image->width > windowSize.width || buffer.image->height > windowSize.height))
            releaseSharedImage(buffer);
    }
}

void Framebuffer::put(Window window, Size windowSize, const Image& image, const PresentArea& area) {
    releaseOutgrown(windowSize);
    if (area.empty()) return;
    const std::int64_t pixels = std::int64_t{area.source.width()} * area.source.height();
    if (sharedMemory_ && pixels >= SharedMemoryPixels) {
        const Rect& source = area.source;
        for (std::int32_t top = source.top; top < source.bottom; top += SharedTile.height) {
            for (std::int32_t left = source.left; left < source.right; left += SharedTile.width) {
                const Rect tile{left, top, std::min(source.right, left + SharedTile.width),
                                std::min(source.bottom, top + SharedTile.height)};
                const Point at{area.at.x + left - source.left, area.at.y + top - source.top};
                // Attaching may fail, which turns shared memory off for good: plain puts then.
                if (!sharedMemory_ || !presentShared(window, image, tile, at))
                    presentPlain(window, image, tile, at);
            }
        }
        return;
    }
    presentPlain(window, image, area.source, area.at);
}

bool Framebuffer::presentShared(Window window, const Image& image, const Rect& source, Point at) {
    SharedBuffer& buffer = buffers_[nextBuffer_];
    waitForCompletion(buffer);
    if (!ensureSharedImage(buffer, {source.width(), source.height()})) return false;
    copyRows(image, source, *buffer.image);
    buffer.putSerial = NextRequest(display_);
    XShmPutImage(display_, window, gc_, buffer.image, 0, 0, at.x, at.y,
                 static_cast<unsigned>(source.width()), static_cast<unsigned>(source.height()),
                 True);
    buffer.putPending = true;
    nextBuffer_ = 1 - nextBuffer_;
    return true;
}

void Framebuffer::presentPlain(Window window, const Image& image, const Rect& source, Point at) {
    const auto width = static_cast<unsigned>(source.width());
    const auto height = static_cast<unsigned>(source.height());
    if (format_.native()) {
        // Our pixels are already what the server wants: describe the image in place, with no
        // allocation, since a frame puts many small rectangles; the description is kept while
        // the same pixels are put, as the rectangles of one frame are.
        if (!describes(image)) {
            XImage frame{};
            frame.width = image.width;
            frame.height = image.height;
            frame.format = ZPixmap;
            frame.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(image.pixels.data()));
            frame.byte_order = NativeByteOrder;
            frame.bitmap_unit = 32;
            frame.bitmap_bit_order = NativeByteOrder;
            frame.bitmap_pad = 32;
            frame.depth = depth_;
            frame.bytes_per_line = image.width * 4;
            frame.bits_per_pixel = 32;
            frame.red_mask = 0xFF0000;
            frame.green_mask = 0x00FF00;
            frame.blue_mask = 0x0000FF;
            if (!XInitImage(&frame)) return;
            described_ = frame;
        }
        XPutImage(display_, window, gc_, &described_, source.left, source.top, at.x, at.y, width,
                  height);
        return;
    }
    XImage* frame = XCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap, 0,
                                 nullptr, width, height, 32, 0);
    if (!frame) return;
    conversion_.resize(static_cast<std::size_t>(frame->bytes_per_line) * height);
    frame->data = conversion_.data();
    copyRows(image, source, *frame);
    XPutImage(display_, window, gc_, frame, 0, 0, at.x, at.y, width, height);
    frame->data = nullptr; // not Xlib's to free
    XDestroyImage(frame);
}

bool Framebuffer::describes(const Image& image) const {
    return described_.data == reinterpret_cast<const char*>(image.pixels.data()) &&
           described_.width == image.width && described_.height == image.height;
}

// A shared image grows to the largest size presented so far and is then kept, but never
// outgrows the window it is put into (see put).
bool Framebuffer::ensureSharedImage(SharedBuffer& buffer, Size size) {
    if (buffer.image && buffer.image->width >= size.width && buffer.image->height >= size.height) {
        return true;
    }
    Size wanted = size;
    if (buffer.image) {
        wanted.width = std::max(wanted.width, buffer.image->width);
        wanted.height = std::max(wanted.height, buffer.image->height);
    }
    releaseSharedImage(buffer);

    XShmSegmentInfo& segment = buffer.segment;
    XImage* image = XShmCreateImage(display_, visual_, static_cast<unsigned>(depth_), ZPixmap,
                                    nullptr, &segment, static_cast<unsigned>(wanted.width),
                                    static_cast<unsigned>(wanted.height));
    if (!image) {
        sharedMemory_ = false;
        return false;
    }
    const auto bytes =
        static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height);
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* const failed = reinterpret_cast<void*>(-1);
    void* memory = segment.shmid < 0 ? failed : shmat(segment.shmid, nullptr, 0);
    bool attached = false;
    if (memory != failed) {
        segment.shmaddr = image->data = static_cast<char*>(memory);
        segment.readOnly = False;
        // A refused attach is reported asynchronously: sync under a trap to hear of it.
        ErrorTrap trap(display_);
        const Bool requested = XShmAttach(display_, &segment);
        attached = trap.finish() == Success && requested;
    }
    // Marked for removal now, the segment goes away with the last detach even if we crash.
    if (segment.shmid >= 0) shmctl(segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (memory != failed) shmdt(memory);
        image->data = nullptr;
        XDestroyImage(image);
        segment = {};
        sharedMemory_ = false;
        return false;
    }
    buffer.image = image;
    return true;
}

void Framebuffer::releaseSharedImage(SharedBuffer& buffer) {
    if (!buffer.image) return;
    waitForCompletion(buffer);
    XShmDetach(display_, &buffer.segment);
    XSync(display_, False);
    shmdt(buffer.segment.shmaddr);
    buffer.image->data = nullptr;
    XDestroyImage(buffer.image);
    buffer.image = nullptr;
    buffer.segment = {};
}

// Every reply, event or error carries the serial of the last request the server handled, so
// the put is done once anything at or past its serial has come back: its completion event, or
// its error should the window have gone.
void Framebuffer::waitForCompletion(SharedBuffer& buffer) {
    if (!buffer.putPending) return;
    buffer.putPending = false;
    const auto deadline = std::chrono::steady_clock::now() + CompletionPatience;
    struct Wanted {
        int type;
        unsigned long serial;
    } wanted{completionType_, buffer.putSerial};
    const auto isOurs = [](Display*, XEvent* event, XPointer argument) -> Bool {
        const auto* what = reinterpret_cast<const Wanted*>(argument);
        return event->type == what->type && event->xany.serial >= what->serial;
    };
    XEvent event;
    while (LastKnownRequestProcessed(display_) < buffer.putSerial) {
        // Reads what has arrived and flushes; takes our completion off the queue.
        if (XCheckIfEvent(display_, &event, isOurs, reinterpret_cast<XPointer>(&wanted))) return;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            XSync(display_, False);
            return;
        }
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()));
    }
}

} // namespace port::x11

namespace port {

void X11Platform::present(WindowId window, const Image& image, const Rect& source, Point dest) {
    // Our windows' sizes come with their ConfigureNotify events; another's costs a round trip.
    const OwnWindow* record = impl_->own(window);
    const Size size = record ? record->size : clientSize(window);
    impl_->framebuffer.present(static_cast<Window>(window), size, image, source, dest);
}

void X11Platform::presentRects(WindowId window, const Image& image, std::span<const Rect> rects,
                               Point offset) {
    const OwnWindow* record = impl_->own(window);
    const Size size = record ? record->size : clientSize(window);
    impl_->framebuffer.presentRects(static_cast<Window>(window), size, image, rects, offset);
}

} // namespace port
