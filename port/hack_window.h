#pragma once
#include "port/geometry.h"

#include <cstdint>

namespace port {

// Where a screen-saver hack draws. A native platform made with one of these gives the first
// borderless window the program asks for as this window instead: another program's (the
// screen-saver daemon's, its settings program's preview), the root window, or a plain window
// of its own that the user may resize and close. The program then follows that window's size
// and never moves, sizes, maps or destroys a window that is not its own. The platform ends
// the program quietly (exit code 0) when that window is destroyed or the display goes away.
struct HackWindow {
    enum class Kind {
        Ordinary, // not a hack: windows as the program asks for them
        Own,      // a resizable top-level window of the program's own, ownSize at first
        Root,     // the screen's root window
        Foreign,  // the window named by foreign
    };
    Kind kind = Kind::Ordinary;
    std::uint64_t foreign = 0;
    Size ownSize{640, 480};
};

} // namespace port
