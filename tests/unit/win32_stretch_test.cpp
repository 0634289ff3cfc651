// The library's stretching copy against the system's (StretchBlt with SRCCOPY), on the saver's
// backdrop with its dots, in the windowed layout of screens small enough that the copy's source
// runs backwards. The system mirrors there; so must we. Windows only.
#ifdef _WIN32
#include "core/random.h"
#include "port/win32/windows_headers.h"
#include "vcl/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>

namespace {

constexpr std::int32_t BackdropWidth = 1024, BackdropHeight = 768;
constexpr std::uint32_t Untouched = 0xABCDEF;

// A memory drawing context over a top-down 32-bit image of our own.
class MemoryImage {
public:
    MemoryImage(std::int32_t width, std::int32_t height) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
        previous_ = SelectObject(dc_, bitmap_);
    }
    ~MemoryImage() {
        SelectObject(dc_, previous_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    MemoryImage(const MemoryImage&) = delete;
    MemoryImage& operator=(const MemoryImage&) = delete;

    HDC dc() const { return dc_; }
    void put(const port::Image& image) {
        GdiFlush();
        auto* pixels = static_cast<std::uint32_t*>(bits_);
        for (std::size_t i = 0; i < image.pixels.size(); ++i) pixels[i] = image.pixels[i];
    }
    port::Image get() const {
        GdiFlush();
        port::Image image(width_, height_);
        const auto* pixels = static_cast<const std::uint32_t*>(bits_);
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = pixels[i] & 0xFFFFFFu;
        return image;
    }

private:
    std::int32_t width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    void* bits_ = nullptr;
};

// The saver's backdrop with its 500 grey 2 x 2 dots, from the generator's first state.
port::Image Backdrop() {
    port::Image image(BackdropWidth, BackdropHeight, 0);
    core::SetRandomState(0);
    for (int i = 0; i < 500; ++i) {
        const auto x = static_cast<std::int32_t>(1 + core::Random(BackdropWidth));
        const auto y = static_cast<std::int32_t>(1 + core::Random(BackdropHeight));
        for (std::int32_t dy = 0; dy < 2; ++dy)
            for (std::int32_t dx = 0; dx < 2; ++dx)
                if (image.contains(x + dx, y + dy)) image.row(y + dy)[x + dx] = 0x808080;
    }
    return image;
}

// Where the windowed frame of a screen reads the backdrop, and how closely the system's copy
// is held to ours: exactly, within a source pixel or two of where the mirrored copy reads
// (the sampling of a stretch is ours to choose), or only in which pixels it writes.
struct ScreenCase {
    port::Size screen;
    int reach; // source pixels; -1: compare only which pixels are written
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
    *out << c.screen.width << "x" << c.screen.height;
}

// The source pixel a copy from..to onto length pixels reads at destination pixel d; backwards,
// from..to covers from down to to + 1, read from the far edge.
std::int32_t Nominal(std::int32_t d, std::int32_t length, std::int32_t from, std::int32_t to) {
    const std::int32_t start = to < from ? to + 1 : from, span = std::abs(to - from);
    const std::int32_t u =
        static_cast<std::int32_t>((2 * std::int64_t{d} + 1) * span / (2 * std::int64_t{length}));
    return to < from ? start + span - 1 - u : start + u;
}

// The pixels of copy that are not what the backdrop holds within reach of the mirrored spot.
int Strays(const port::Image& copy, const port::Image& backdrop, const port::Rect& source,
           int reach) {
    int strays = 0;
    for (std::int32_t y = 0; y < copy.height; ++y)
        for (std::int32_t x = 0; x < copy.width; ++x) {
            const std::int32_t sx = Nominal(x, copy.width, source.left, source.right);
            const std::int32_t sy = Nominal(y, copy.height, source.top, source.bottom);
            bool found = false;
            for (int b = -reach; b <= reach && !found; ++b)
                for (int a = -reach; a <= reach && !found; ++a) {
                    const std::uint32_t there = backdrop.contains(sx + a, sy + b)
                                                    ? backdrop.at(sx + a, sy + b)
                                                    : vcl::clBlack;
                    found = copy.at(x, y) == there;
                }
            strays += !found;
        }
    return strays;
}

int Count(const port::Image& image, std::uint32_t colour) {
    int count = 0;
    for (const std::uint32_t pixel : image.pixels) count += pixel == colour;
    return count;
}

class StretchAgainstTheSystem : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(StretchAgainstTheSystem, WritesTheSamePixelsAndMirrorsTheDots) {
    const port::Size screen = GetParam().screen;
    const int reach = GetParam().reach;
    // The windowed layout's frame and the part of the backdrop it shows.
    const std::int32_t dw = screen.width - 360, dh = screen.height - 190;
    const port::Rect dest{0, 0, dw, dh};
    const port::Rect source{180, 100, screen.width - 360, screen.height - 190};
    const port::Image backdrop = Backdrop();

    MemoryImage systemSource(BackdropWidth, BackdropHeight);
    systemSource.put(backdrop);
    MemoryImage systemFrame(dw, dh);
    systemFrame.put(port::Image(dw, dh, Untouched));
    ASSERT_TRUE(StretchBlt(systemFrame.dc(), 0, 0, dw, dh, systemSource.dc(), source.left,
                           source.top, source.right - source.left, source.bottom - source.top,
                           SRCCOPY));
    const port::Image system = systemFrame.get();

    vcl::TBitmap ourSource;
    ourSource.SetWidth(BackdropWidth);
    ourSource.SetHeight(BackdropHeight);
    ourSource.Image().pixels = backdrop.pixels;
    vcl::TBitmap ourFrame;
    ourFrame.SetWidth(dw);
    ourFrame.SetHeight(dh);
    ourFrame.Canvas().Brush.Color = Untouched;
    ourFrame.Canvas().FillRect(dest);
    ourFrame.Canvas().CopyRect(dest, ourSource.Canvas(), source);
    const port::Image& ours = ourFrame.Image();

    const bool empty = source.left == source.right || source.top == source.bottom;
    EXPECT_EQ(Count(system, Untouched), empty ? dw * dh : 0);
    EXPECT_EQ(Count(ours, Untouched), Count(system, Untouched));
    if (reach < 0) return;
    EXPECT_GT(Count(ours, 0x808080), 0) << "no dot in the frame: a case that shows nothing";
    if (reach == 0) {
        EXPECT_TRUE(ours.pixels == system.pixels);
    } else {
        EXPECT_EQ(Strays(system, backdrop, source, reach), 0);
        EXPECT_EQ(Strays(ours, backdrop, source, reach), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, StretchAgainstTheSystem,
    ::testing::Values(ScreenCase{{450, 240}, 0},  // backwards both ways, one to one
                      ScreenCase{{450, 768}, 1},  // backwards across one to one, magnified down
                      ScreenCase{{500, 768}, 1},  // backwards across, magnified
                      ScreenCase{{1024, 260}, 1}, // backwards down, magnified both ways
                      ScreenCase{{400, 768}, 2},  // backwards across, shrunk
                      ScreenCase{{400, 300}, -1},
                      ScreenCase{{540, 400}, -1}, // no width: the system writes nothing
                      ScreenCase{{1024, 768}, 1}),
    [](const ::testing::TestParamInfo<ScreenCase>& param) {
        return std::to_string(param.param.screen.width) + "x" +
               std::to_string(param.param.screen.height);
    });

} // namespace
#endif
