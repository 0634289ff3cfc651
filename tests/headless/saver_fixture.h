#pragma once
// The real program started with a switch on a headless desktop, its settings file in a folder
// of the test's own.
#include "app/program.h"
#include "port/headless/headless_platform.h"
#include "saver/saver_form.h"
#include "vcl/application.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

using port::HeadlessPlatform;

inline std::string Ini(int amount, int speed, bool full, bool fps, bool back) {
    auto yn = [](bool b) { return b ? "yes" : "no"; };
    return "[data]\namount=" + std::to_string(amount) + "\nspeed=" + std::to_string(speed) +
           "\nfull=" + yn(full) + "\nfps=" + yn(fps) + "\nback=" + yn(back) + "\n";
}

class SaverTest : public ::testing::Test {
protected:
    void TearDown() override {
        session.reset();
        port::SetCurrent(nullptr);
        platform.reset();
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }

    // prepare runs on the platform before the program starts (another copy's windows, locks).
    void start(const std::string& ini, port::Size screen = {1024, 768},
               std::vector<std::string> arguments = {"/s"},
               const std::function<void(HeadlessPlatform&)>& prepare = {}) {
        folder = std::filesystem::temp_directory_path() /
                 ("velorin-saver-test-" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        if (!ini.empty()) std::ofstream(folder / "velorin.ini") << ini;
        HeadlessPlatform::Options options;
        options.screen = screen;
        options.clock = {10, 20, 30, 400};
        options.arguments = std::move(arguments);
        options.windowsDirectory = folder.string();
        platform = std::make_unique<HeadlessPlatform>(options);
        port::SetCurrent(platform.get());
        app::ResetProcessState();
        if (prepare) prepare(*platform);
        session = std::make_unique<app::ProgramSession>(*platform);
        if (!session->Start()) return;
        auto render = vcl::Application->OnIdle;
        if (render)
            vcl::Application->OnIdle = [this, render](bool& done) {
                ++frames;
                render(done);
            };
        session->ShowMainWindow();
    }

    // Loop turns until n more frames are composed (or the program ends).
    void runFrames(int n) {
        const int target = frames + n;
        while (frames < target && !session->Ended()) session->Turn();
    }
    // Loop turns while messages wait, without composing a frame.
    void takeMessages() { vcl::Application->ProcessMessages(); }

    const port::Image& screenOfForm1() { return platform->window(Form1->Handle()).surface; }

    std::filesystem::path folder;
    std::unique_ptr<HeadlessPlatform> platform;
    std::unique_ptr<app::ProgramSession> session;
    int frames = 0;
};
