#pragma once
// The saver started on the headless desktop, with a count of the frames it composes.
#include "saver/saver_form.h"
#include "tests/headless/program_fixture.h"
#include "vcl/application.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using port::HeadlessPlatform;

inline std::string Ini(int amount, int speed, bool full, bool fps, bool back) {
    auto yn = [](bool b) { return b ? "yes" : "no"; };
    return "[data]\namount=" + std::to_string(amount) + "\nspeed=" + std::to_string(speed) +
           "\nfull=" + yn(full) + "\nfps=" + yn(fps) + "\nback=" + yn(back) + "\n";
}

// FNV-1a over the pixels' bytes, least significant first: a checksum to pin a picture with.
inline std::uint64_t PixelHash(const port::Image& image) {
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (const std::uint32_t pixel : image.pixels)
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (pixel >> shift) & 0xFFu;
            hash *= 0x100000001B3ull;
        }
    return hash;
}

class SaverTest : public ::testing::Test {
protected:
    void TearDown() override {
        run.reset();
        platform = nullptr;
        session = nullptr;
        frames = 0;
    }

    // ini: velorin.ini's text ("" for no file); prepare runs before the program starts.
    void start(const std::string& ini, port::Size screen = {1024, 768},
               std::vector<std::string> arguments = {"/s"},
               std::function<void(HeadlessPlatform&)> prepare = {}) {
        TearDown();
        testing_program::ProgramOptions options;
        options.arguments = std::move(arguments);
        options.screen = screen;
        options.clock = clock;
        if (!ini.empty()) options.iniFile = ini;
        options.beforeStart = std::move(prepare);
        run = std::make_unique<testing_program::ProgramRun>(options);
        platform = &run->platform();
        session = &run->session();
        if (auto render = vcl::Application->OnIdle)
            vcl::Application->OnIdle = [this, render](bool& done) {
                ++frames;
                render(done);
            };
    }

    // Loop turns until n more frames are composed (or the program ends).
    void runFrames(int n) {
        const int target = frames + n;
        while (frames < target && !session->Ended()) session->Turn();
    }
    // Takes the messages that wait, without composing a frame.
    void takeMessages() { vcl::Application->ProcessMessages(); }

    const port::Image& screenOfForm1() { return platform->window(Form1->Handle()).surface; }

    core::TimeOfDay clock{10, 20, 30, 400}; // UTC when the program starts: seeds the stars
    std::unique_ptr<testing_program::ProgramRun> run;
    HeadlessPlatform* platform = nullptr;
    app::ProgramSession* session = nullptr;
    int frames = 0;
};
