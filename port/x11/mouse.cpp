// The pointer: where it is, the watch that ends the saver, and the Windows show/hide counter,
// which hides it by giving every window of ours an invisible cursor.
#include "port/x11/x11_impl.h"

namespace port {

Point X11Platform::cursorPos() {
    Window root = None;
    Window child = None;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned mask = 0;
    XQueryPointer(impl_->display(), impl_->x.root(), &root, &child, &rootX, &rootY, &windowX,
                  &windowY, &mask);
    return {rootX, rootY};
}

void X11Platform::startPointerWatch() {
    impl_->pointerStart = cursorPos();
}

bool X11Platform::pointerMovedInBothAxes() {
    const Point now = cursorPos();
    return now.x != impl_->pointerStart.x && now.y != impl_->pointerStart.y;
}

int X11Platform::showCursor(bool show) {
    const bool wasHidden = impl_->cursorHidden();
    impl_->cursorCounter += show ? 1 : -1;
    if (impl_->cursorHidden() != wasHidden) {
        impl_->applyCursorToAll();
        XFlush(impl_->display());
    }
    return impl_->cursorCounter;
}

Cursor X11Platform::Impl::hiddenCursor() {
    if (invisibleCursor == None) {
        // A one-pixel cursor whose mask shows nothing.
        static const char blank[1] = {0};
        const Pixmap bitmap = XCreateBitmapFromData(display(), x.root(), blank, 1, 1);
        XColor black{};
        invisibleCursor = XCreatePixmapCursor(display(), bitmap, bitmap, &black, &black, 0, 0);
        XFreePixmap(display(), bitmap);
    }
    return invisibleCursor;
}

// Windows made while the cursor is hidden take the invisible one when they are created.
void X11Platform::Impl::applyCursorToAll() {
    std::vector<Window> ours;
    for (const Blackout& blackout : blackouts) ours.push_back(blackout.window);
    for (const auto& entry : windows) {
        if (!entry.second.foreign()) ours.push_back(entry.first); // not another program's cursor
    }
    for (const Window window : ours) {
        if (cursorHidden()) {
            XDefineCursor(display(), window, hiddenCursor());
        } else {
            XUndefineCursor(display(), window);
        }
    }
}

void X11Platform::Impl::releaseCursor() {
    for (const auto& entry : windows) {
        if (!entry.second.foreign()) XUndefineCursor(display(), entry.first);
    }
    if (invisibleCursor != None) XFreeCursor(display(), invisibleCursor);
    invisibleCursor = None;
}

} // namespace port
