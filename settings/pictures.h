#pragma once
#include "port/geometry.h"
#include "port/image.h"

// The two pictures of the settings windows, drawn by code so that no image file ships.
namespace settings {

// The dialog's background picture fills its client area.
inline constexpr port::Size ConfigBackgroundSize{412, 273};
// The contact window's picture is a row taller than the picture control that shows it, and
// both are larger than the window's client area, which shows only their top-left part.
inline constexpr port::Size ContactPictureSize{320, 211};
inline constexpr port::Size ContactImageSize{320, 210};
inline constexpr port::Size ContactClientSize{312, 183};

// The dialog's background: black with about two thousand dim grey dots in a fixed pattern,
// none brighter than 0x808080.
port::Image ConfigBackground();

// The contact window's picture: who the program is and where to read and report, on a dark
// sky. Everything lies within the part the window's client area shows.
port::Image ContactPicture();

} // namespace settings
