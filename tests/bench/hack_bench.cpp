// The hack's real loop on the X display, on the root window with -delay 0, so as fast as the
// machine allows: its frames counted for a few seconds in each layout, made from what changed
// and, as the reference, by whole copies, one after the other in the same run. Prints frames
// per second.
//
// The pointer is hidden over the root meanwhile, as the daemon hides it over the window it
// gives a hack. A server that draws its pointer in software (Xvfb) otherwise tracks every
// request's damage around it, which costs the server a quarter of the hack's frame rate once
// the pointer has been shown.
//
//   velorin_hack_bench [SECONDS [AMOUNT]]   (DISPLAY=...)
//
#include "hack/hack_form.h"
#include "hack/hack_options.h"
#include "hack/hack_run.h"
#include "port/native.h"
#include "saver/saver_form.h"
#include "vcl/application.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Frames per second of one run of the hack; nothing when it cannot start.
std::optional<double> RunHackFor(const std::vector<std::string>& arguments, double seconds,
                                 FrameMaking way) {
    std::string error;
    const auto options = hack::ParseHackOptions(arguments, std::nullopt, error);
    if (!options) {
        std::fprintf(stderr, "velorin_hack_bench: %s\n", error.c_str());
        return std::nullopt;
    }
    std::vector<std::string> argv{"velorin"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::unique_ptr<port::Platform> platform;
    try {
        platform = port::CreateNativePlatform(argv, options->window);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "velorin_hack_bench: %s\n", failure.what());
        return std::nullopt;
    }
    port::SetCurrent(platform.get());
    FrameWay = way;
    long frames = 0;
    double elapsed = 0;
    hack::StartHack(*options);
    {
        vcl::TApplication& application = *vcl::Application;
        const auto render = application.OnIdle;
        application.OnIdle = [&frames, render](bool& done) {
            render(done);
            ++frames; // with no delay every idle step is a frame
        };
        hack::HackForm->Show();
        // The window maps and the first frames go out before the count starts.
        const auto warm = Clock::now();
        while (!application.Terminated() && Clock::now() - warm < std::chrono::milliseconds(500))
            application.HandleMessage();
        frames = 0;
        const auto start = Clock::now();
        const auto budget = std::chrono::duration<double>(seconds);
        while (!application.Terminated() && Clock::now() - start < budget)
            application.HandleMessage();
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    delete vcl::Application;
    hack::HackForm = nullptr;
    FrameWay = FrameMaking::Changes;
    port::SetCurrent(nullptr);
    if (elapsed <= 0) return std::nullopt;
    return static_cast<double>(frames) / elapsed;
}

// Hides the pointer over the root window for as long as it lives.
class HiddenPointer {
public:
    HiddenPointer() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        const Window root = DefaultRootWindow(display_);
        const char none[1] = {0};
        const Pixmap empty = XCreateBitmapFromData(display_, root, none, 1, 1);
        XColor black{};
        cursor_ = XCreatePixmapCursor(display_, empty, empty, &black, &black, 0, 0);
        XFreePixmap(display_, empty);
        XDefineCursor(display_, root, cursor_);
        XSync(display_, False);
    }
    ~HiddenPointer() {
        if (!display_) return;
        XUndefineCursor(display_, DefaultRootWindow(display_));
        XFreeCursor(display_, cursor_);
        XCloseDisplay(display_);
    }
    HiddenPointer(const HiddenPointer&) = delete;
    HiddenPointer& operator=(const HiddenPointer&) = delete;

private:
    Display* display_;
    Cursor cursor_ = None;
};

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const std::string amount = argc > 2 ? argv[2] : "35";
    const HiddenPointer hidden;
    for (const char* layout : {"-full", "-windowed"}) {
        const std::vector<std::string> arguments{"-root", "-delay", "0", layout,    "-amount",
                                                 amount,  "-speed", "1", "-no-fps", "-back"};
        const auto changes = RunHackFor(arguments, seconds, FrameMaking::Changes);
        const auto whole = RunHackFor(arguments, seconds, FrameMaking::WholeCopies);
        if (!changes || !whole) return 1;
        std::printf("%-9s: %9.1f frames/s from what changed, %9.1f by whole copies (%.1fx)\n",
                    layout + 1, *changes, *whole, *changes / *whole);
        std::fflush(stdout);
    }
    return 0;
}
