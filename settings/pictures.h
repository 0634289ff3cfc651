#pragma once
#include "port/image.h"

// The two pictures of the settings windows, drawn by code so that no image file ships.
namespace settings {

// The dialog's background, 412 x 273: black with about two thousand dim grey dots in a fixed
// pattern, none brighter than 0x808080.
port::Image ConfigBackground();

// The contact window's picture, 320 x 211: who the program is and where to read and report,
// on a dark sky. Everything lies within the top-left 312 x 183, which is what the window shows.
port::Image ContactPicture();

} // namespace settings
