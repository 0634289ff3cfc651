#pragma once
// Handing over to a running copy on a desktop where one program may find and raise another's
// top-level window by its caption (Windows, X11, the headless desktop).
#include "port/platform.h"

#include <string_view>

namespace port::common {

// Desktop: findProgramWindow, setWindowText, isIconic, showWindow and bringToTop, as the
// backends have them.
template <class Desktop> void HandOverByCaption(Desktop& desktop, std::string_view title) {
    // Our own application window carries the title too and is found first: blank it, so the
    // second search finds the running copy's.
    if (const WindowId own = desktop.findProgramWindow(title)) desktop.setWindowText(own, "");
    if (const WindowId running = desktop.findProgramWindow(title)) {
        if (desktop.isIconic(running))
            desktop.showWindow(running, ShowCommand::Restore);
        else
            desktop.bringToTop(running);
    }
}

} // namespace port::common
