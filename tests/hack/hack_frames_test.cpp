// The hack's frames are the saver's: the same settings, screen and clock give the same pixels,
// frame after frame, counter and backdrop dots included, with velorin.ini alone or with the
// options over it.
#include "hack/hack_form.h"
#include "hack/hack_run.h"
#include "saver/saver_form.h"
#include "tests/headless/program_fixture.h"
#include "vcl/application.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Frames = 70; // past the counter's first tick at 1 s
constexpr std::uint64_t FrameMs = 20;

std::string Ini(bool full, bool fps, bool back) {
    auto yn = [](bool b) { return b ? "yes" : "no"; };
    return std::string("[data]\namount=200\nspeed=3\nfull=") + yn(full) + "\nfps=" + yn(fps) +
           "\nback=" + yn(back) + "\n";
}

// Frames composed through the idle handler, each followed by FrameMs of virtual time.
std::vector<port::Image> RunFrames(testing_program::ProgramRun& run,
                                   const std::function<port::WindowId()>& window) {
    int composed = 0;
    const auto render = vcl::Application->OnIdle;
    vcl::Application->OnIdle = [&](bool& done) {
        ++composed;
        render(done);
    };
    std::vector<port::Image> frames;
    while (static_cast<int>(frames.size()) < Frames) {
        const int before = composed;
        while (composed == before) run.session().Turn();
        frames.push_back(run.platform().window(window()).surface);
        run.advance(FrameMs);
    }
    return frames;
}

struct Case {
    const char* name;
    port::Size screen;
    std::string ini;
    std::vector<std::string> options;
    std::string saverIni; // the saver's settings that the hack's must come to
};

TEST(HackFrames, AreTheSaversFrames) {
    const Case cases[] = {
        {"windowed", {800, 600}, Ini(false, true, true), {}, Ini(false, true, true)},
        {"full", {640, 480}, Ini(true, true, true), {}, Ini(true, true, true)},
        {"options over the file",
         {640, 480},
         Ini(false, false, false),
         {"-full", "--fps", "-back", "-amount", "200"},
         Ini(true, true, true)},
        {"no file", {640, 480}, "", {"-windowed", "-no-fps"}, ""},
    };
    for (const Case& c : cases) {
        testing_program::ProgramOptions saverOptions;
        saverOptions.arguments = {"/s"};
        saverOptions.screen = c.screen;
        saverOptions.clock = {10, 20, 30, 400};
        if (!c.saverIni.empty()) saverOptions.iniFile = c.saverIni;
        std::vector<port::Image> saverFrames;
        {
            testing_program::ProgramRun saver(saverOptions);
            saverFrames = RunFrames(saver, [] { return Form1->Handle(); });
        }

        testing_program::ProgramOptions hackOptions;
        hackOptions.arguments = {"-root"}; // no switch: the program makes no window of its own
        hackOptions.screen = saverOptions.screen;
        hackOptions.clock = saverOptions.clock;
        if (!c.ini.empty()) hackOptions.iniFile = c.ini;
        testing_program::ProgramRun hack(hackOptions);
        std::string error;
        auto options = hack::ParseHackOptions(c.options, std::nullopt, error);
        ASSERT_TRUE(options) << error;
        options->delayMicroseconds = 0; // every idle step a frame, as the saver
        ASSERT_TRUE(hack::StartHack(*options, error)) << error;
        hack::HackForm->Show();
        const auto hackFrames = RunFrames(hack, [] { return hack::HackForm->Handle(); });
        for (int i = 0; i < Frames; ++i) {
            ASSERT_EQ(hackFrames[i].pixels, saverFrames[i].pixels) << c.name << ", frame " << i;
        }
        delete hack::HackForm;
        hack::HackForm = nullptr;
    }
}

} // namespace
