#pragma once
// Putting port::Image pixels on a window: small areas through plain PutImage requests, large ones
// through a shared-memory image where the server offers MIT-SHM. Private to port/x11/.
#include "port/geometry.h"
#include "port/image.h"
#include "port/present_clip.h"
#include "port/x11/pixel_format.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace port::x11 {

class Framebuffer {
public:
    // visual: what our windows are made with. useSharedMemory: whether to try MIT-SHM at all
    // (not for a remote display, nor when the user turned it off).
    Framebuffer(Display* display, const ScreenVisual& visual, bool useSharedMemory);
    ~Framebuffer();
    Framebuffer(const Framebuffer&) = delete;
    Framebuffer& operator=(const Framebuffer&) = delete;

    // Puts source (clipped to the image) at dest of a window of windowSize; what falls
    // outside the window is dropped.
    void present(Window window, Size windowSize, const Image& image, const Rect& source,
                 Point dest);
    // The same for each of rects, at its own place moved by offset, in one flush.
    void presentRects(Window window, Size windowSize, const Image& image,
                      std::span<const Rect> rects, Point offset);
    // The completion events our shared-memory puts ask for; the event loop drops them.
    bool isCompletion(const XEvent& event) const;
    // The server's pixel for colour, as a window's background wants it.
    unsigned long pixelOf(Colour colour) const { return format_.pixelOf(colour); }

private:
    void copyRows(const Image& image, const Rect& source, XImage& target) const;

    // A shared-memory image and the put last made from it.
    struct SharedBuffer {
        XShmSegmentInfo segment{};
        XImage* image = nullptr;
        bool putPending = false;
        unsigned long putSerial = 0;
    };
    bool ensureSharedImage(SharedBuffer& buffer, Size size);
    void releaseSharedImage(SharedBuffer& buffer);
    void waitForCompletion(SharedBuffer& buffer);
    void releaseOutgrown(Size windowSize);
    void put(Window window, Size windowSize, const Image& image, const PresentArea& area);
    bool presentShared(Window window, const Image& image, const Rect& source, Point at);
    void presentPlain(Window window, const Image& image, const Rect& source, Point at);

    Display* display_;
    Visual* visual_;
    int depth_;
    GC gc_;
    PixelFormat format_;

    bool sharedMemory_ = false;
    int completionType_ = -1;
    // Two buffers taken in turn: the next frame is copied into one while the server is still
    // reading the last one from the other.
    SharedBuffer buffers_[2];
    int nextBuffer_ = 0;

    // Our pixels are the server's as they are, so that rows make a PutImage with no conversion.
    bool rowsAsTheyAre_ = false;
    std::vector<PresentArea> small_; // presentRects' areas for PutRows, kept from frame to frame
    // presentRects' areas of one colour, a list for each of a frame's few colours (the stars' two,
    // the backdrop's black); a frame of more colours puts the rest.
    struct Fill {
        std::uint32_t colour = 0;
        std::vector<XRectangle> rects;
    };
    Fill fills_[6];
    std::size_t fillCount_ = 0;
    bool addFill(const Image& image, const PresentArea& area);

    // The last time requests went out from here (see ConnectionPace).
    std::chrono::steady_clock::time_point sent_{};
    void sendRequests();

    std::vector<char> conversion_; // the plain path's buffer when the layout is not native
    // The native layout's description of the image put last, pointing at its pixels.
    XImage described_{};
    bool describes(const Image& image) const;
};

} // namespace port::x11
