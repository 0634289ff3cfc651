#pragma once
// Requests written straight into Xlib's output buffer, where Xlib's own call costs more than the
// work it carries: a frame's few hundred small puts. Private to port/x11/.
#include "port/image.h"
#include "port/present_clip.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <span>

namespace port::x11 {

// Whether rows of 32-bit pixels, as they are, make a PutImage of depth on this server.
bool TakesRowsAsTheyAre(Display* display, int depth);
// The most pixels a PutRows area may have: its request fits Xlib's buffer, however small.
inline constexpr std::int64_t LargestRowPut = 500;
// Each area of image, in the server's own layout already (see TakesRowsAsTheyAre), as one
// PutImage request each, all under one lock of the display.
void PutRows(Display* display, Drawable drawable, GC gc, int depth, const Image& image,
             std::span<const PresentArea> areas);
// Hands the requests made so far to the server. Unlike XFlush, it reads nothing back: the
// event loop reads before every message and the shared-memory waits read for themselves.
void SendRequests(Display* display);

} // namespace port::x11
