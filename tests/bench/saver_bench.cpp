// The saver's real loop on the native display: the program started with "/s", its frames
// counted for a few seconds in each layout, made from what changed and, as the reference, by
// whole copies, one after the other in the same run. Prints frames per second.
//
//   velorin_saver_bench /s [SECONDS [AMOUNT]]   (on X11: DISPLAY=...; on Windows: under Wine)
//
// The settings go into a velorin.ini of the bench's own (on Linux in a temporary
// XDG_CONFIG_HOME; on Windows in the Windows directory, so run it in a Wine prefix of its own).
#include "app/program.h"
#include "port/platform.h"
#include "saver/saver_form.h"
#include "vcl/application.h"

#if __has_include("port/native.h")
#include "port/native.h"
#elif defined(_WIN32)
#include "port/win32/win32_platform.h"
#else
#include "port/x11/x11_platform.h"
#endif
#if __has_include("saver/frame_damage.h")
#define VELORIN_BENCH_BOTH_WAYS 1
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<port::Platform> NativePlatform(std::vector<std::string> arguments) {
#if __has_include("port/native.h")
    return port::CreateNativePlatform(std::move(arguments));
#elif defined(_WIN32)
    return std::make_unique<port::Win32Platform>(std::move(arguments));
#else
    return std::make_unique<port::X11Platform>(std::move(arguments));
#endif
}

void WriteSettings(port::Platform& platform, bool full, const std::string& amount) {
    const char* file = "velorin.ini";
    platform.writeProfileString("data", "amount", amount, file);
    platform.writeProfileString("data", "speed", "1", file);
    platform.writeProfileString("data", "full", full ? "yes" : "no", file);
    platform.writeProfileString("data", "fps", "no", file);
    platform.writeProfileString("data", "back", "yes", file);
}

// Frames per second of one run of the program.
double RunSaver(port::Platform& platform, double seconds, bool whole) {
    app::ResetProcessState();
    long frames = 0;
    double elapsed = 0;
    {
        app::ProgramSession session(platform);
        if (!session.Start()) return 0;
#ifdef VELORIN_BENCH_BOTH_WAYS
        FrameWay = whole ? FrameMaking::WholeCopies : FrameMaking::Changes;
#else
        (void)whole;
#endif
        auto render = vcl::Application->OnIdle;
        if (!render) return 0;
        vcl::Application->OnIdle = [&frames, render](bool& done) {
            render(done);
            ++frames;
        };
        session.ShowMainWindow();
        // The window maps and the first frames go out before the count starts.
        const auto warm = Clock::now();
        while (!session.Ended() && Clock::now() - warm < std::chrono::milliseconds(500))
            session.Turn();
        frames = 0;
        const auto start = Clock::now();
        const auto budget = std::chrono::duration<double>(seconds);
        while (!session.Ended() && Clock::now() - start < budget) session.Turn();
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }
    return static_cast<double>(frames) / elapsed;
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    const std::string amount = argc > 3 ? argv[3] : "35";
#ifndef _WIN32
    const auto folder = std::filesystem::temp_directory_path() / "velorin-saver-bench";
    std::filesystem::create_directories(folder);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
#endif
    std::unique_ptr<port::Platform> platform;
    try {
        platform = NativePlatform(std::vector<std::string>(argv, argv + argc));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    port::SetCurrent(platform.get());
    const port::Size screen = platform->screenSize();
    for (const bool full : {true, false}) {
        WriteSettings(*platform, full, amount);
        const char* layout = full ? "full screen" : "windowed";
#ifdef VELORIN_BENCH_BOTH_WAYS
        const double changes = RunSaver(*platform, seconds, false);
        const double whole = RunSaver(*platform, seconds, true);
        std::printf("%-11s %dx%d: %9.1f frames/s from what changed, %9.1f by whole copies "
                    "(%.1fx)\n",
                    layout, screen.width, screen.height, changes, whole, changes / whole);
#else
        const double frames = RunSaver(*platform, seconds, true);
        std::printf("%-11s %dx%d: %9.1f frames/s\n", layout, screen.width, screen.height, frames);
#endif
        std::fflush(stdout);
    }
    port::SetCurrent(nullptr);
    return 0;
}
