#include "tests/wayland/reference_frames.h"

#include "saver/saver_form.h"
#include "tests/headless/program_fixture.h"
#include "vcl/application.h"

namespace waytest {
namespace {

// How many pixels of shot differ from frame shown at scale; all when the sizes differ.
long Different(const port::Image& shot, const port::Image& frame, int scale) {
    if (shot.width != frame.width * scale || shot.height != frame.height * scale)
        return static_cast<long>(shot.pixels.size());
    long different = 0;
    for (int y = 0; y < shot.height; ++y) {
        const std::uint32_t* seen = shot.row(y);
        const std::uint32_t* want = frame.row(y / scale);
        for (int x = 0; x < shot.width; ++x) different += seen[x] != want[x / scale];
    }
    return different;
}

} // namespace

FrameMatch MatchSaverFrame(const port::Image& shot, port::Size screen, const std::string& ini,
                           const core::TimeOfDay& clock, int scale, int frames) {
    testing_program::ProgramOptions options;
    options.arguments = {"/s"};
    options.screen = screen;
    options.clock = clock;
    options.iniFile = ini;
    testing_program::ProgramRun run(options);
    int composed = 0;
    const auto render = vcl::Application->OnIdle;
    vcl::Application->OnIdle = [&](bool& done) {
        ++composed;
        render(done);
    };
    FrameMatch match;
    match.fewestDifferent = static_cast<long>(shot.pixels.size());
    for (int frame = 0; frame < frames; ++frame) {
        const int before = composed;
        while (composed == before) run.session().Turn();
        const long different =
            Different(shot, run.platform().window(Form1->Handle()).surface, scale);
        if (different == 0) {
            match.frame = frame;
            break;
        }
        match.fewestDifferent = std::min(match.fewestDifferent, different);
    }
    return match;
}

} // namespace waytest
