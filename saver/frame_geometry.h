#pragma once
#include "port/geometry.h"

#include <cstdint>

// Where the frame goes in each layout: the whole screen, or an inset of (W - 360) x (H - 190)
// at (180, 100) whose backdrop is magnified from a smaller area of the backdrop picture.
struct FrameGeometry {
    port::Size frame;
    long double viewDistance;
    std::int32_t centreX, centreY;
    port::Rect copyDest, copySource;
    port::Point onWindow;
};

inline FrameGeometry FrameGeometryFor(bool fullScreen, port::Size screen) {
    const std::int32_t w = screen.width, h = screen.height;
    if (fullScreen) return {{w, h}, 300.0L, w / 2, h / 2, {0, 0, w, h}, {0, 0, w, h}, {0, 0}};
    return {
        {w - 360, h - 190},           400.0L,    w / 2 - 180, h / 2 - 80, {0, 0, w - 360, h - 190},
        {180, 100, w - 360, h - 190}, {180, 100}};
}
