// Frames made from what changed against frames made by whole copies: after every frame the two
// ways leave the same pixels on the screen, through ticks of the counter, a restore of the
// window and a change of the screen's size.
#include "saver/frame_damage.h"
#include "saver/saver_form.h"
#include "tests/headless/saver_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <ostream>
#include <random>
#include <string_view>
#include <tuple>
#include <vector>

namespace port {
void PrintTo(const Rect& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
} // namespace port

namespace {

// ---- Merging the changed rectangles ----

struct MergeCase {
    const char* name;
    std::vector<port::Rect> in;
    std::vector<port::Rect> out; // in any order: only the set matters
};

const MergeCase mergeCases[] = {
    {"apart by a pixel stay apart", {{0, 0, 2, 2}, {3, 0, 5, 2}}, {{0, 0, 2, 2}, {3, 0, 5, 2}}},
    {"sharing an edge", {{3, 0, 5, 2}, {0, 0, 3, 2}}, {{0, 0, 5, 2}}},
    {"touching at a corner", {{0, 0, 2, 2}, {2, 2, 4, 4}}, {{0, 0, 4, 4}}},
    {"overlapping", {{0, 0, 4, 4}, {2, 1, 6, 3}}, {{0, 0, 6, 4}}},
    {"one inside another", {{0, 0, 9, 9}, {3, 3, 5, 5}}, {{0, 0, 9, 9}}},
    {"below, apart by a pixel", {{0, 0, 2, 2}, {0, 3, 2, 5}}, {{0, 0, 2, 2}, {0, 3, 2, 5}}},
    // The first grows down onto the third, and only then touches the second, passed by then.
    {"a box that grows reaches one it passed",
     {{0, 5, 2, 7}, {1, 0, 3, 2}, {2, 2, 4, 6}},
     {{0, 0, 4, 7}}},
    {"empty ones drop out", {{5, 5, 5, 9}, {0, 0, 1, 1}}, {{0, 0, 1, 1}}},
    {"far-away coordinates",
     {{-2147483647, 0, -2147483645, 2}, {2147483645, 0, 2147483647, 2}},
     {{-2147483647, 0, -2147483645, 2}, {2147483645, 0, 2147483647, 2}}},
};

std::vector<port::Rect> Sorted(std::vector<port::Rect> rects) {
    std::sort(rects.begin(), rects.end(), [](const port::Rect& a, const port::Rect& b) {
        return std::tie(a.left, a.top, a.right, a.bottom) <
               std::tie(b.left, b.top, b.right, b.bottom);
    });
    return rects;
}

TEST(MergeTouching, MergesWhatTouchesOrOverlapsAndNothingElse) {
    for (const MergeCase& c : mergeCases) {
        SCOPED_TRACE(c.name);
        std::vector<port::Rect> rects = c.in;
        MergeTouching(rects);
        EXPECT_EQ(Sorted(rects), Sorted(c.out));
    }
}

// Merging touching pairs until none touch, plainly: the set any order of merging ends with.
std::vector<port::Rect> MergedPlainly(std::vector<port::Rect> rects) {
    std::erase_if(rects, [](const port::Rect& r) { return r.empty(); });
    for (bool merged = true; merged;) { // a grown box may touch one looked at before
        merged = false;
        for (std::size_t i = 0; i < rects.size(); ++i)
            for (std::size_t j = i + 1; j < rects.size();) {
                const port::Rect &a = rects[i], &b = rects[j];
                if (b.left > a.right || a.left > b.right || b.top > a.bottom || a.top > b.bottom) {
                    ++j;
                    continue;
                }
                rects[i] = port::Union(a, b);
                rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                merged = true;
            }
    }
    return rects;
}

// Frames' worth of dots, crowded or sparse, a star's two usually close, with boxes of other
// sizes among them: a few pixels, a counter's cell, and now and then a repaint of most of the
// frame or more.
TEST(MergeTouching, EndsWithTheSetOfMergingPlainly) {
    std::mt19937 random(16);
    const auto pick = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const int spread = round % 3 == 0 ? 60 : 1024; // a crowd at the centre, or everywhere
        std::vector<port::Rect> rects;
        const int stars = pick(0, 300);
        for (int k = 0; k < stars; ++k) {
            const int x = 512 + pick(-spread, spread) / 2, y = 384 + pick(-spread, spread) / 2;
            const int kind = pick(0, 99);
            const int w = kind < 70 ? 2 : kind < 90 ? pick(1, 5) : pick(0, 40);
            const int h = kind < 70 ? 2 : kind < 90 ? pick(1, 5) : pick(0, 40);
            rects.push_back({x, y, x + w, y + h});
            const int dx = pick(-4, 4), dy = pick(-4, 4); // last frame's dot
            rects.push_back({x + dx, y + dy, x + dx + 2, y + dy + 2});
        }
        if (round % 4 == 0) {
            const int x = pick(-200, 1000), y = pick(-200, 700);
            rects.push_back({x, y, x + pick(50, 1500), y + pick(50, 1200)});
        }
        std::shuffle(rects.begin(), rects.end(), random);
        std::vector<port::Rect> merged = rects;
        MergeTouching(merged);
        ASSERT_EQ(Sorted(merged), Sorted(MergedPlainly(rects)));
    }
}

// ---- A dot's four pixels at once ----

// What a frame of 6 x 5 presents after the given dots, as four pixel calls each or as
// squares, and then the next frame, which restores them.
std::vector<port::Rect> ChangedAfter(const std::vector<port::Point>& dots, bool squares) {
    const FrameGeometry g = FrameGeometryFor(true, {6, 5});
    vcl::TBitmap frame, backdrop;
    frame.SetWidth(6);
    frame.SetHeight(5);
    backdrop.SetWidth(6);
    backdrop.SetHeight(5);
    FrameDamage damage;
    damage.CopyBackdrop(frame, backdrop, g);
    damage.Changed(); // the first frame goes out whole
    damage.CopyBackdrop(frame, backdrop, g);
    for (const port::Point& d : dots) {
        if (squares) {
            damage.Square(d.x, d.y);
        } else {
            damage.Dot(d.x, d.y);
            damage.Dot(d.x + 1, d.y);
            damage.Dot(d.x + 1, d.y + 1);
            damage.Dot(d.x, d.y + 1);
        }
    }
    const std::span<const port::Rect> drawn = damage.Changed();
    std::vector<port::Rect> changed(drawn.begin(), drawn.end());
    damage.CopyBackdrop(frame, backdrop, g);
    const std::span<const port::Rect> restored = damage.Changed();
    changed.insert(changed.end(), restored.begin(), restored.end());
    return changed;
}

TEST(FrameDamage, ASquareMarksWhatItsFourPixelsMark) {
    // Runs of up to four dots anywhere from two pixels off the frame to past its far edges:
    // every clipping of a square, touching the last box or not.
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        std::vector<port::Point> dots(1 + random() % 4);
        for (port::Point& d : dots)
            d = {static_cast<int>(random() % 10) - 2, static_cast<int>(random() % 9) - 2};
        ASSERT_EQ(ChangedAfter(dots, true), ChangedAfter(dots, false)) << "round " << round;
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
