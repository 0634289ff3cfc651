#pragma once
// A case with velorin.scr of the Windows build under Wine on the suite's Xvfb. The saver's
// settings live in the prefix's Windows directory; each case starts and ends without them.
#include <gtest/gtest.h>

#include "tests/wine/wine_session.h"
#include "tests/x11/x_session.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace winetest {

// Wine's start is slower than a native one; the first program of a case also starts the
// wineserver and Wine's desktop process.
constexpr int WineSoon = 15000; // ms

inline std::string MissingBuild(const std::filesystem::path& file) {
    return "no Windows build: " + file.string() +
           " is missing (cmake --preset win32 && cmake --build --preset win32, or "
           "bash scripts/test.sh, builds it)";
}

// The parameter: with openbox, Wine's windows left to it, or on the bare X server.
class SaverUnderWine : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(saver)) GTEST_SKIP() << MissingBuild(saver);
        if (GetParam()) windowManager = std::make_unique<x11test::WindowManager>();
        session = std::make_unique<WineSession>(GetParam());
        std::filesystem::remove(settingsFile());
    }

    void TearDown() override {
        if (!session) return;
        std::filesystem::remove(settingsFile());
        session.reset();
        windowManager.reset();
    }

    std::filesystem::path settingsFile() const {
        return session->windowsDirectory() / "velorin.ini";
    }

    std::unique_ptr<WineProcess> start(std::vector<std::string> arguments) const {
        return std::make_unique<WineProcess>(*session, saver, std::move(arguments));
    }

    // The first viewable window of process that satisfies wanted, within WineSoon; 0 if none.
    template <typename Wanted> Window waitForWindow(WineProcess& process, Wanted wanted) {
        Window found = 0;
        x11test::WaitUntil(
            [&] {
                for (Window w : ViewableWindowsOf(probe.display(), process.pid()))
                    if (wanted(w)) found = w;
                return found != 0 || !process.running();
            },
            WineSoon);
        return found;
    }

    const std::filesystem::path saver = Win32BuildFile("app/velorin.scr");
    std::unique_ptr<x11test::WindowManager> windowManager;
    x11test::Probe probe;
    std::unique_ptr<WineSession> session;
};

inline std::string WindowManagerName(const ::testing::TestParamInfo<bool>& param) {
    return param.param ? "openbox" : "bare";
}

} // namespace winetest
