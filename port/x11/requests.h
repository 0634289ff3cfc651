#pragma once
// Requests written straight into Xlib's output buffer, where Xlib's own call costs more than the
// work it carries: a frame's few hundred small puts. Private to port/x11/.
#include "port/image.h"
#include "port/present_clip.h"

#include <X11/Xlib.h>

#include <chrono>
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
// event loop reads for itself, and so do the shared-memory waits.
void SendRequests(Display* display);

// While frames come as fast as the machine goes, requests go out and events are read at most
// once in this long: each time costs a system call on our side and often a wake-up on the
// server's, which at thousands of frames a second took a tenth of the frame rate and more.
// What waits goes out with the next present or read after this long, as Xlib's buffer fills,
// or as the event loop is about to sleep: a frame reaches the server this soon while the
// program runs on.
inline constexpr std::chrono::microseconds ConnectionPace{1000};

} // namespace port::x11
