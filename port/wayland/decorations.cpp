// Client-side decorations: where the compositor draws no frame (no xdg-decoration, or it asks
// us to), the window gets ours. Dragging the caption bar asks the compositor to move the
// window; the close box is the system's close. The client area keeps the size the program gave.
#include "port/wayland/decorations.h"

#include "port/wayland/wayland_impl.h"

#include <linux/input-event-codes.h>

#include <algorithm>

namespace port {
namespace {

using wayland::OwnWindow;

// Draws the frame, caption bar and close box into the window's own picture, and turns the
// pointer's presses and motion on them into a compositor move or a posted Close. paintCaption
// redraws the whole frame from the window's state, while captionButton and captionMotion change
// that state and call it. They share closeHeld and closeHot: a press on the box sets both, motion
// updates closeHot, and the release clears closeHeld. Painting and hit testing both take the box
// from wayland::CloseBox, so what is drawn and what answers stay the same.
const Font captionFont{"System", 13, true};
constexpr Colour Face = 0xC0C0C0;
constexpr Colour Black = 0x000000;
constexpr Colour White = 0xFFFFFF;
constexpr Colour Shadow = 0x808080;
constexpr Colour CaptionBar = 0x000080;

// Clipping to the image first keeps the row pointers inside its pixels. Right and bottom are
// exclusive: {0, 0, 3, 1} paints three pixels of one row.
void Fill(Image& image, const Rect& rect, Colour colour) {
    const Rect clipped = Intersect(rect, image.bounds());
    for (std::int32_t y = clipped.top; y < clipped.bottom; ++y) {
        std::fill(image.row(y) + clipped.left, image.row(y) + clipped.right, colour);
    }
}

// A raised bevel (sunken when held): light top and left, dark bottom and right.
void Bevel(Image& image, const Rect& rect, bool sunken) {
    const Colour lit = sunken ? Black : White;
    const Colour dark = sunken ? White : Black;
    Fill(image, rect, Face);
    // The light lines stop one pixel short, so the top right and bottom left corners belong to the
    // dark edges.
    Fill(image, {rect.left, rect.top, rect.right - 1, rect.top + 1}, lit);
    Fill(image, {rect.left, rect.top, rect.left + 1, rect.bottom - 1}, lit);
    Fill(image, {rect.left, rect.bottom - 1, rect.right, rect.bottom}, dark);
    Fill(image, {rect.right - 1, rect.top, rect.right, rect.bottom}, dark);
    if (!sunken) {
        Fill(image, {rect.left + 1, rect.bottom - 2, rect.right - 1, rect.bottom - 1}, Shadow);
        Fill(image, {rect.right - 2, rect.top + 1, rect.right - 1, rect.bottom - 1}, Shadow);
    }
}

void PaintCloseBox(Image& image, const Rect& box, bool held) {
    Bevel(image, box, held);
    // The X moves one pixel right and down with the sunken bevel, so that the box looks pushed in.
    const std::int32_t shift = held ? 1 : 0;
    // An X of two-pixel strokes, 8 x 7, in the middle of the box.
    const std::int32_t left = box.left + 4 + shift;
    const std::int32_t top = box.top + 3 + shift;
    // Row 0 paints columns 0, 1, 6 and 7, row 3 just 3 and 4 where the strokes cross, and row 6
    // the outer four again. These writes bypass Fill, hence the bounds test.
    for (std::int32_t i = 0; i < 7; ++i) {
        for (const std::int32_t x : {left + i, left + i + 1, left + 7 - i, left + 6 - i}) {
            if (image.contains(x, top + i)) image.row(top + i)[x] = Black;
        }
    }
}

} // namespace

void WaylandPlatform::Impl::paintCaption(OwnWindow& window) {
    if (!window.pixels) return;
    Image& image = window.pixels->picture();
    const Rect all = image.bounds();
    // A 100 x 50 client area gives {3, 21, 103, 71}. Nothing below paints inside it, so the
    // program's own pixels survive a repaint of the frame.
    const Rect client{wayland::CaptionClientOrigin.x, wayland::CaptionClientOrigin.y,
                      wayland::CaptionClientOrigin.x + window.client.width,
                      wayland::CaptionClientOrigin.y + window.client.height};
    // The frame round the client area, then the bar.
    Fill(image, {0, 0, all.right, client.top}, Face);
    Fill(image, {0, client.top, client.left, all.bottom}, Face);
    Fill(image, {client.right, client.top, all.right, all.bottom}, Face);
    Fill(image, {client.left, client.bottom, client.right, all.bottom}, Face);
    Fill(image, {0, 1, 1, all.bottom - 1}, Face);
    // The white lines sit one pixel in, behind an outer line of Face, and end before the Shadow
    // lines' corners.
    Fill(image, {1, 1, all.right - 2, 2}, White);
    Fill(image, {1, 1, 2, all.bottom - 2}, White);
    Fill(image, {0, all.bottom - 1, all.right, all.bottom}, Black);
    Fill(image, {all.right - 1, 0, all.right, all.bottom}, Black);
    Fill(image, {1, all.bottom - 2, all.right - 1, all.bottom - 1}, Shadow);
    Fill(image, {all.right - 2, 1, all.right - 1, all.bottom - 1}, Shadow);
    const std::int32_t edge = wayland::CaptionFrameWidth;
    const Rect bar{edge, edge, all.right - edge, edge + wayland::CaptionBarHeight};
    Fill(image, bar, CaptionBar);
    const Rect box = wayland::CloseBox(all.right);
    // The title stops short of the close box.
    Image title(std::max(box.left - 2 - (bar.left + 3), 0), bar.height(), CaptionBar);
    const Size text = platform.measureText(captionFont, window.caption);
    platform.drawText(title, {0, (bar.height() - text.height) / 2}, captionFont, window.caption,
                      White, false, CaptionBar);
    // Copying title.width pixels a row keeps a long caption off the box. On a surface 106 wide the
    // box starts at 85, so the title gets 85 - 2 - 6 = 77 pixels from x 6. Where there is no room
    // the width is 0 and nothing is copied.
    for (std::int32_t y = 0; y < title.height; ++y) {
        std::copy(title.row(y), title.row(y) + title.width, image.row(bar.top + y) + bar.left + 3);
    }
    PaintCloseBox(image, box, window.closeHeld && window.closeHot);
    // The same four strips as the Face fills, with bar and box inside the first; the client area
    // is not marked as changed.
    window.pixels->touch({0, 0, all.right, client.top});
    window.pixels->touch({0, client.top, client.left, all.bottom});
    window.pixels->touch({client.right, client.top, all.right, all.bottom});
    window.pixels->touch({client.left, client.bottom, client.right, all.bottom});
}

// Returns true when the frame has used the button and false when it is the client area's. While
// the close box is held, a release over the client area is still taken here, or the box would stay
// held.
bool WaylandPlatform::Impl::captionButton(OwnWindow& window, Point local, std::uint32_t button,
                                          bool press) {
    const Point origin = window.clientOrigin();
    const Rect client{origin.x, origin.y, origin.x + window.client.width,
                      origin.y + window.client.height};
    if (!window.ownCaption || (client.contains(local) && !window.closeHeld)) return false;
    if (button != BTN_LEFT) return true;
    const Size size = window.surfaceSize();
    const bool onClose = wayland::CloseBox(size.width).contains(local);
    if (press) {
        if (onClose) {
            window.closeHeld = true;
            window.closeHot = true;
            paintCaption(window);
        } else if (local.y < origin.y && window.shell.toplevel && seat) {
            // Reached from the bar and the frame above the client area, not from the sides or
            // bottom. The compositor ties the move to the press through its serial.
            xdg_toplevel_move(window.shell.toplevel, seat, inputSerial);
        }
    } else if (window.closeHeld) {
        // Cleared before painting, so the box is drawn raised again. Close is posted if the
        // release is on the box; sliding off first cancels it.
        window.closeHeld = false;
        paintCaption(window);
        if (onClose) post({.window = window.id, .message = msg::Close});
    }
    return true;
}

void WaylandPlatform::Impl::captionMotion(OwnWindow& window, Point local) {
    if (!window.closeHeld) return;
    const bool hot = wayland::CloseBox(window.surfaceSize().width).contains(local);
    // Repaints just when the pointer crosses the box's edge, not on each motion while the button
    // is held.
    if (hot == window.closeHot) return;
    window.closeHot = hot;
    paintCaption(window);
}

} // namespace port
