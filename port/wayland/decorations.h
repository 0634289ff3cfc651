#pragma once
// Our own frame and caption bar, for compositors that draw none: the look the message box has
// without a window manager, with a close box. Private to port/wayland/.
#include "port/geometry.h"

namespace port::wayland {

constexpr std::int32_t CaptionFrameWidth = 3;
constexpr std::int32_t CaptionBarHeight = 18;
// Where the client area starts in the surface, and what the frame adds to its size.
constexpr Point CaptionClientOrigin{CaptionFrameWidth, CaptionFrameWidth + CaptionBarHeight};
constexpr Size CaptionFrame{2 * CaptionFrameWidth, 2 * CaptionFrameWidth + CaptionBarHeight};

// The close box on a surface of the given width.
constexpr Rect CloseBox(std::int32_t surfaceWidth) {
    const std::int32_t right = surfaceWidth - CaptionFrameWidth - 2;
    return {right - 16, CaptionFrameWidth + 2, right, CaptionFrameWidth + 2 + 14};
}

} // namespace port::wayland
