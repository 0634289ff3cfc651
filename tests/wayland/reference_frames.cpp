#include "tests/wayland/reference_frames.h"

#include "saver/saver_form.h"
#include "tests/headless/program_fixture.h"
#include "vcl/application.h"

namespace waytest {
namespace {

// The points of shot that are not black: the stars, the dots, the counter, few of them.
std::vector<port::Point> LitPoints(const port::Image& shot) {
    std::vector<port::Point> lit;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            if (shot.at(x, y) != 0) lit.push_back({x, y});
    return lit;
}

// How many pixels of shot differ from frame shown at scale; all when the sizes differ. A frame
// that differs where shot is lit is counted there alone (a frame of the wrong stars
// is told at its first star).
long Different(const port::Image& shot, const std::vector<port::Point>& lit,
               const port::Image& frame, int scale) {
    if (shot.width != frame.width * scale || shot.height != frame.height * scale)
        return static_cast<long>(shot.pixels.size());
    long wrongLit = 0;
    for (const port::Point p : lit)
        wrongLit += shot.at(p.x, p.y) != frame.at(p.x / scale, p.y / scale);
    if (wrongLit > 0) return wrongLit;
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
    const std::vector<port::Point> lit = LitPoints(shot);
    for (int frame = 0; frame < frames; ++frame) {
        const int before = composed;
        while (composed == before) run.session().Turn();
        const long different =
            Different(shot, lit, run.platform().window(Form1->Handle()).surface, scale);
        if (different == 0) {
            match.frame = frame;
            break;
        }
        match.fewestDifferent = std::min(match.fewestDifferent, different);
    }
    return match;
}

} // namespace waytest
