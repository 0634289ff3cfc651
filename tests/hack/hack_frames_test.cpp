// The hack's frames are the saver's: the same settings, screen and clock give the same pixels,
// frame after frame, counter and backdrop dots included. The hack's settings are its options,
// whatever velorin.ini says, and those not given are what the settings program shows for them:
// its description's defaults. Across a resize of its window, which the saver has no counterpart
// for, they are its own frames made by whole copies.
#include "hack/hack_form.h"
#include "hack/hack_run.h"
#include "saver/saver_form.h"
#include "tests/headless/program_fixture.h"
#include "vcl/application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int Frames = 70; // past the counter's first tick at 1 s
constexpr std::uint64_t FrameMs = 20;
constexpr core::TimeOfDay Clock{10, 20, 30, 400};

std::string Ini(bool full, bool fps, bool back) {
    auto yn = [](bool b) { return b ? "yes" : "no"; };
    return std::string("[data]\namount=200\nspeed=3\nfull=") + yn(full) + "\nfps=" + yn(fps) +
           "\nback=" + yn(back) + "\n";
}

// Frames composed through the idle handler, each followed by FrameMs of virtual time; before
// each one, beforeFrame with its number.
std::vector<port::Image> RunFrames(testing_program::ProgramRun& run,
                                   const std::function<port::WindowId()>& window,
                                   const std::function<void(int)>& beforeFrame = {}) {
    int composed = 0;
    const auto render = vcl::Application->OnIdle;
    vcl::Application->OnIdle = [&](bool& done) {
        ++composed;
        render(done);
    };
    std::vector<port::Image> frames;
    while (static_cast<int>(frames.size()) < Frames) {
        if (beforeFrame) beforeFrame(static_cast<int>(frames.size()));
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
    // The window resized before frame resizeAt; the hack's frames are then held against its
    // own made by whole copies, and saverIni is not read.
    std::optional<port::Size> resized{};
    int resizeAt = 0;
};

// The hack's frames, made the given way.
std::vector<port::Image> HackFrames(const Case& c, FrameMaking way) {
    testing_program::ProgramOptions hackOptions;
    hackOptions.arguments = {"-root"}; // no switch: the program makes no window of its own
    hackOptions.screen = c.screen;
    hackOptions.clock = Clock;
    if (!c.ini.empty()) hackOptions.iniFile = c.ini;
    testing_program::ProgramRun hack(hackOptions);
    std::string error;
    auto options = hack::ParseHackOptions(c.options, std::nullopt, error);
    EXPECT_TRUE(options) << error;
    if (!options) return {};
    options->delayMicroseconds = 0; // every idle step a frame, as the saver
    hack::StartHack(*options);
    FrameWay = way;
    hack::HackForm->Show();
    const auto resize = [&](int frame) {
        if (c.resized && frame == c.resizeAt)
            hack.platform().setWindowBounds(hack::HackForm->Handle(),
                                            {0, 0, c.resized->width, c.resized->height});
    };
    auto frames = RunFrames(
        hack, [] { return hack::HackForm->Handle(); }, resize);
    FrameWay = FrameMaking::Changes;
    delete hack::HackForm;
    hack::HackForm = nullptr;
    return frames;
}

// A default of the hack's settings description: the number with that id.
std::string DescriptionDefault(const std::string& id) {
    const char* source = std::getenv("VELORIN_SOURCE_DIR");
    std::ifstream file(std::string(source ? source : ".") + "/data/velorin.xml");
    std::stringstream text;
    text << file.rdbuf();
    std::smatch found;
    const std::string xml = text.str();
    const std::regex number("<number id=\"" + id + "\"[^>]*default=\"([0-9]+)\"");
    EXPECT_TRUE(std::regex_search(xml, found, number)) << id;
    return found.size() > 1 ? found[1].str() : "";
}

TEST(HackFrames, AreTheSaversFrames) {
    // All five unlike the built-in settings, which the hack must draw when given no options.
    const std::string otherIni = "[data]\namount=200\nspeed=3\nfull=yes\nfps=yes\nback=yes\n";
    // What the settings program shows when it passes none: its sliders' defaults, the first
    // layout, the boxes unticked.
    const std::string shownIni = "[data]\namount=" + DescriptionDefault("amount") +
                                 "\nspeed=" + DescriptionDefault("speed") +
                                 "\nfull=no\nfps=no\nback=no\n";
    const Case cases[] = {
        {"windowed",
         {800, 600},
         "",
         {"-amount", "200", "-speed", "3", "-fps", "-back"},
         Ini(false, true, true)},
        {"full",
         {640, 480},
         otherIni,
         {"-full", "--fps", "-back", "-amount", "200", "-speed", "3"},
         Ini(true, true, true)},
        {"options alone, whatever velorin.ini says",
         {640, 480},
         otherIni,
         {"--windowed", "--no-fps", "--amount", "200", "--speed", "3"},
         Ini(false, false, false)},
        {"no options: what the settings program shows", {640, 480}, otherIni, {}, shownIni},
        // The counter, in the label so far, comes into the backdrop after the resize.
        {"resized below the windowed inset",
         {800, 600},
         "",
         {"-amount", "200", "-speed", "3", "-fps", "-back"},
         "",
         port::Size{300, 200},
         30},
        // The counter is in the backdrop when the layout changes, and goes.
        {"resized from the full layout to the windowed",
         {300, 200},
         "",
         {"-amount", "200", "-speed", "3", "-fps", "-back"},
         "",
         port::Size{800, 600},
         55},
        {"resized within the full layout",
         {640, 480},
         "",
         {"-full", "-amount", "200", "-speed", "3", "-fps", "-back"},
         "",
         port::Size{700, 300},
         20},
    };
    for (const Case& c : cases) {
        std::vector<port::Image> expected;
        if (c.resized) {
            expected = HackFrames(c, FrameMaking::WholeCopies);
        } else {
            testing_program::ProgramOptions saverOptions;
            saverOptions.arguments = {"/s"};
            saverOptions.screen = c.screen;
            saverOptions.clock = Clock;
            if (!c.saverIni.empty()) saverOptions.iniFile = c.saverIni;
            testing_program::ProgramRun saver(saverOptions);
            expected = RunFrames(saver, [] { return Form1->Handle(); });
        }
        const auto hackFrames = HackFrames(c, FrameMaking::Changes);
        ASSERT_EQ(hackFrames.size(), expected.size()) << c.name;
        for (std::size_t i = 0; i < hackFrames.size(); ++i) {
            ASSERT_EQ(hackFrames[i].width, expected[i].width) << c.name << ", frame " << i;
            ASSERT_EQ(hackFrames[i].pixels, expected[i].pixels) << c.name << ", frame " << i;
        }
    }
}

} // namespace
