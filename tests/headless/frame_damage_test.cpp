// What a frame made from what changed presents, and such frames against frames made by whole
// copies: after every frame the two ways leave the same pixels on the screen, through ticks of
// the counter, a restore of the window and a change of the screen's size.
#include "saver/frame_damage.h"
#include "saver/saver_form.h"
#include "tests/headless/saver_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <functional>
#include <ostream>
#include <random>
#include <span>
#include <string_view>
#include <vector>

namespace {

// ---- What a frame presents ----

// Frames of 6 x 5, and the pixels that the boxes of one cover.
constexpr int Width = 6, Height = 5;
using Pixels = std::bitset<Width * Height>;

Pixels Covered(std::span<const port::Rect> boxes) {
    Pixels covered;
    for (const port::Rect& box : boxes)
        for (int y = std::max(box.top, 0); y < std::min(box.bottom, Height); ++y)
            for (int x = std::max(box.left, 0); x < std::min(box.right, Width); ++x)
                covered.set(static_cast<std::size_t>(y * Width + x));
    return covered;
}

// The pixels of a star's dot from (x, y) that lie in the frame.
Pixels DotAt(port::Point at) {
    return Covered(std::vector<port::Rect>{{at.x, at.y, at.x + 2, at.y + 2}});
}

// Runs of dots anywhere from two pixels off the frame to past its far edges, for three frames
// in a row: every clipping of a square, its star's last dot touching it or not, and stars
// that come or go. Each frame presents every pixel a dot left or took, and beyond those only
// pixels of the box of a star's last dot and its new one.
TEST(FrameDamage, PresentsEveryPixelADotLeftOrTookAndNoneFarFromThem) {
    const FrameGeometry g = FrameGeometryFor(true, {Width, Height});
    vcl::TBitmap frame, backdrop;
    for (vcl::TBitmap* bitmap : {&frame, &backdrop}) {
        bitmap->SetWidth(Width);
        bitmap->SetHeight(Height);
    }
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        FrameDamage damage;
        damage.CopyBackdrop(frame, backdrop, g);
        ASSERT_EQ(Covered(damage.Changed()), Pixels().set()); // the first frame goes out whole
        std::vector<port::Point> last;
        for (int step = 0; step < 3; ++step) {
            std::vector<port::Point> dots(random() % 4);
            for (port::Point& d : dots)
                d = {static_cast<int>(random() % 10) - 2, static_cast<int>(random() % 9) - 2};
            damage.CopyBackdrop(frame, backdrop, g);
            Pixels must, may;
            for (std::size_t k = 0; k < std::max(dots.size(), last.size()); ++k) {
                const Pixels was = k < last.size() ? DotAt(last[k]) : Pixels();
                const Pixels is = k < dots.size() ? DotAt(dots[k]) : Pixels();
                must |= was | is;
                if (k < last.size() && k < dots.size())
                    may |= Covered(std::vector<port::Rect>{
                        port::Union({last[k].x, last[k].y, last[k].x + 2, last[k].y + 2},
                                    {dots[k].x, dots[k].y, dots[k].x + 2, dots[k].y + 2})});
            }
            for (const port::Point& d : dots) damage.Square(d.x, d.y);
            const std::span<const port::Rect> changed = damage.Changed();
            const Pixels covered = Covered(changed);
            EXPECT_EQ(covered & must, must) << "step " << step;
            EXPECT_EQ(covered & ~(must | may), Pixels()) << "step " << step;
            for (const port::Rect& box : changed) EXPECT_FALSE(box.empty()) << "step " << step;
            last = dots;
        }
    }
}

// ---- The two ways side by side ----

constexpr int Frames = 1000;
constexpr int RestoreAt = 333; // the window is minimised and restored before this frame
constexpr int ResizeAt = 666;  // the screen takes its second size before this frame
constexpr std::uint64_t FrameMs = 20;

struct WayCase {
    const char* name;
    bool full;
    int amount;
    int speed;
    port::Size screen;
    port::Size resized;
};

const WayCase wayCases[] = {
    {"WindowedBuiltInStars", false, 35, 1, {1024, 768}, {1280, 1024}},
    {"FullScreen255Speed13", true, 255, 13, {1024, 768}, {800, 600}},
    {"Windowed1023WrapEveryFrame", false, 1023, 151, {1024, 768}, {900, 700}},
    {"FullScreenNoneMovingAway", true, 0, -3, {1024, 768}, {1280, 800}},
    // 400 x 300 windowed: the backdrop's source is inverted; then a screen of ordinary size.
    {"WindowedSmallScreen", false, 1023, 299, {400, 300}, {1024, 768}},
    {"FullScreen1023Speed2", true, 1023, 2, {1024, 768}, {1023, 767}},
    {"Windowed255Backwards", false, 255, -7, {1024, 768}, {600, 400}},
    {"FullScreenSmallThenLarger", true, 35, 7, {400, 300}, {1024, 768}},
};

std::uint64_t Hash(const port::Image& image) {
    const std::string_view bytes(reinterpret_cast<const char*>(image.pixels.data()),
                                 image.pixels.size() * sizeof(std::uint32_t));
    return std::hash<std::string_view>{}(bytes) ^ (static_cast<std::uint64_t>(image.width) << 32);
}

// Runs the saver the given way with the counter and the backdrop dots on; calls look with the
// saver window's pixels after each frame, until it returns false.
void RunWay(const WayCase& c, FrameMaking way,
            const std::function<bool(int, const port::Image&)>& look) {
    testing_program::ProgramOptions options;
    options.arguments = {"/s"};
    options.screen = c.screen;
    options.clock = {10, 20, 30, 400};
    options.iniFile = Ini(c.amount, c.speed, c.full, true, true);
    testing_program::ProgramRun run(options);
    FrameWay = way;
    int composed = 0;
    auto render = vcl::Application->OnIdle;
    ASSERT_TRUE(render);
    vcl::Application->OnIdle = [&](bool& done) {
        render(done);
        ++composed;
    };
    port::HeadlessPlatform& platform = run.platform();
    const port::WindowId window = Form1->Handle();
    for (int frame = 0; frame < Frames; ++frame) {
        if (frame == RestoreAt) {
            platform.showWindow(window, port::ShowCommand::Minimise);
            platform.showWindow(window, port::ShowCommand::Restore);
        }
        if (frame == ResizeAt) platform.setScreenSize(c.resized);
        const int target = composed + 1;
        while (composed < target) {
            ASSERT_FALSE(run.ended());
            run.session().Turn();
        }
        if (!look(frame, platform.window(window).surface)) return;
        platform.advance(FrameMs); // the counter ticks every 50 frames
    }
}

void PrintTo(const WayCase& c, std::ostream* out) {
    *out << c.name;
}

class FrameWays : public ::testing::TestWithParam<WayCase> {};

TEST_P(FrameWays, LeaveTheSameScreenAfterEveryFrame) {
    const WayCase& c = GetParam();
    std::vector<std::uint64_t> whole;
    RunWay(c, FrameMaking::WholeCopies, [&](int, const port::Image& screen) {
        whole.push_back(Hash(screen));
        return true;
    });
    ASSERT_EQ(whole.size(), static_cast<std::size_t>(Frames));
    int firstDifferent = -1;
    RunWay(c, FrameMaking::Changes, [&](int frame, const port::Image& screen) {
        if (Hash(screen) == whole[static_cast<std::size_t>(frame)]) return true;
        firstDifferent = frame;
        return false;
    });
    if (firstDifferent < 0) return;

    // Say where: both ways again up to the frame that differs.
    port::Image expected, got;
    const auto keep = [&](port::Image& into) {
        return [&into, firstDifferent](int frame, const port::Image& screen) {
            if (frame < firstDifferent) return true;
            into = screen;
            return false;
        };
    };
    RunWay(c, FrameMaking::WholeCopies, keep(expected));
    RunWay(c, FrameMaking::Changes, keep(got));
    ASSERT_EQ(got.width, expected.width);
    ASSERT_EQ(got.height, expected.height);
    int differing = 0;
    std::string first;
    for (int y = 0; y < got.height; ++y)
        for (int x = 0; x < got.width; ++x)
            if (got.at(x, y) != expected.at(x, y) && differing++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
    ADD_FAILURE() << "frame " << firstDifferent << ": " << differing
                  << " pixels differ, the first at " << first;
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameWays, ::testing::ValuesIn(wayCases),
                         [](const ::testing::TestParamInfo<WayCase>& param) {
                             return std::string(param.param.name);
                         });

} // namespace
