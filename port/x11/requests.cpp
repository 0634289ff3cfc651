#include "port/x11/requests.h"

#include <X11/Xlibint.h>
#include <X11/Xproto.h>
// Xlibint.h's own, which clash with the standard library's.
#undef min
#undef max

#include <cstring>

namespace port::x11 {

bool TakesRowsAsTheyAre(Display* display, int depth) {
    // Rows of whole 32-bit words are padded enough for any scanline pad up to 32 bits.
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool fits = false;
    for (int i = 0; i < count; ++i) {
        if (formats[i].depth == depth)
            fits = formats[i].bits_per_pixel == 32 && formats[i].scanline_pad <= 32;
    }
    if (formats) XFree(formats);
    return fits;
}

// Xlib's buffer is never smaller than BUFSIZE, whatever XLIBBUFFERSIZE asks for.
static_assert(sz_xPutImageReq + 4 * LargestRowPut <= BUFSIZE);

void PutRows(Display* display, Drawable drawable, GC gc, int depth, const Image& image,
             std::span<const PresentArea> areas) {
    if (areas.empty()) return;
    Display* dpy = display; // the name Xlib's request macros use
    LockDisplay(dpy);
    FlushGC(dpy, gc);
    for (const PresentArea& area : areas) {
        const Rect& source = area.source;
        const auto width = static_cast<std::size_t>(source.width());
        xPutImageReq* req = nullptr;
        GetReqExtra(PutImage, 4 * width * static_cast<std::size_t>(source.height()), req);
        if (!req) break; // cannot be, as it fits the buffer; Xlib has said why on stderr
        req->format = ZPixmap;
        req->drawable = static_cast<CARD32>(drawable); // resource ids are 29 bits
        req->gc = static_cast<CARD32>(XGContextFromGC(gc));
        req->width = static_cast<CARD16>(width);
        req->height = static_cast<CARD16>(source.height());
        req->dstX = static_cast<INT16>(area.at.x);
        req->dstY = static_cast<INT16>(area.at.y);
        req->leftPad = 0;
        req->depth = static_cast<CARD8>(depth);
        auto* out = reinterpret_cast<std::uint32_t*>(req + 1);
        for (std::int32_t y = source.top; y < source.bottom; ++y, out += width)
            std::memcpy(out, image.row(y) + source.left, 4 * width);
    }
    UnlockDisplay(dpy);
    SyncHandle();
}

void SendRequests(Display* display) {
    Display* dpy = display;
    LockDisplay(dpy);
    _XSend(dpy, nullptr, 0);
    UnlockDisplay(dpy);
}

} // namespace port::x11
