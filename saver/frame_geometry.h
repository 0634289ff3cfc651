#pragma once
#include "port/geometry.h"

#include <cstdint>

// Where the frame goes in each layout: the whole screen, or an inset of (W - 360) x (H - 190)
// at (180, 100) whose backdrop is magnified from a smaller area of the backdrop picture, from
// (180, 100) to (W - 360, H - 190). On a screen narrower than 540 or lower than 290 that area
// runs backwards, and the frame shows it mirrored.
struct FrameGeometry {
    port::Size frame;
    long double viewDistance;
    std::int32_t centreX, centreY;
    port::Rect copyDest, copySource;
    port::Point onWindow;
};

inline FrameGeometry FrameGeometryFor(bool fullScreen, port::Size screen) {
    const std::int32_t w = screen.width, h = screen.height;
    if (fullScreen)
        return {.frame = {w, h},
                .viewDistance = 300.0L,
                .centreX = w / 2,
                .centreY = h / 2,
                .copyDest = {.left = 0, .top = 0, .right = w, .bottom = h},
                .copySource = {.left = 0, .top = 0, .right = w, .bottom = h},
                .onWindow = {0, 0}};
    return {.frame = {w - 360, h - 190},
            .viewDistance = 400.0L,
            .centreX = w / 2 - 180,
            .centreY = h / 2 - 80, // 15 below the frame's middle
            .copyDest = {.left = 0, .top = 0, .right = w - 360, .bottom = h - 190},
            .copySource = {.left = 180, .top = 100, .right = w - 360, .bottom = h - 190},
            .onWindow = {180, 100}};
}
