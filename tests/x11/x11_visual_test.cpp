// Presented colours on screens of other depths and default visuals, each an Xvfb of its own:
// every colour shows as near as the screen's bits allow, and greys stay grey.
#include "tests/x11/x11_test_support.h"

#include <cstdlib>

namespace x11test {
namespace {

struct Screen {
    const char* name;
    int depth;
    std::vector<std::string> extra;
    std::uint32_t greyTolerance;   // per channel
    std::uint32_t colourTolerance; // per channel
    bool greysStayGrey;
};

const Screen Screens[] = {
    // Colours allocated exactly from the default colormap, greys rounded to a ramp of 17.
    {"8-bit PseudoColor", 8, {}, 8, 0, true},
    // 3-3-2 bits: the top ones kept.
    {"8-bit TrueColor", 8, {"-cc", "4"}, 0x3F, 0x3F, false},
    {"15-bit", 15, {}, 7, 7, false},
    // The default visual is DirectColor: we take the TrueColor one, with its own colormap.
    {"24-bit DirectColor default", 24, {"-cc", "5"}, 0, 0, true},
    {"30-bit", 30, {}, 0, 0, true},
};

std::uint32_t Spread(std::uint32_t a, std::uint32_t b, int shift) {
    const std::uint32_t x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    return x > y ? x - y : y - x;
}

bool Near(std::uint32_t shown, std::uint32_t asked, std::uint32_t tolerance) {
    return Spread(shown, asked, 16) <= tolerance && Spread(shown, asked, 8) <= tolerance &&
           Spread(shown, asked, 0) <= tolerance;
}

TEST(X11Visuals, ColoursShowAsNearAsTheScreenAllows) {
    // Every grey, then colours the program draws with and a few of no use to it.
    std::vector<std::uint32_t> colours;
    for (std::uint32_t level = 0; level < 256; ++level) {
        colours.push_back(level << 16 | level << 8 | level);
    }
    const std::uint32_t named[] = {0x000080, 0xFF0000, 0x800000, 0x000814, 0x90B8FF,
                                   0xC8D0E0, 0x00FF00, 0x0000FF, 0x123456, 0xFFF0C8};
    colours.insert(colours.end(), std::begin(named), std::end(named));
    const auto width = static_cast<std::int32_t>(colours.size());

    for (const Screen& screen : Screens) {
        SCOPED_TRACE(screen.name);
        XServer server(screen.depth, screen.extra);
        DisplayScope display(server.name());
        port::X11Platform platform({"velorin"});
        Probe probe;
        RecordingProc proc;
        const auto window = static_cast<Window>(platform.createWindow(
            {port::WindowKind::Dialog, "Velorin colours", {0, 0}, {width, 4}}, proc));
        platform.showWindow(window, port::ShowCommand::Show);
        ASSERT_TRUE(WaitUntil([&] { return probe.viewable(window); }));

        XWindowAttributes attributes{};
        XGetWindowAttributes(probe.display(), window, &attributes);
        EXPECT_EQ(attributes.visual->c_class,
                  screen.depth == 8 && screen.extra.empty() ? PseudoColor : TrueColor);

        port::Image image(width, 4);
        for (std::int32_t y = 0; y < 4; ++y) {
            std::copy(colours.begin(), colours.end(), image.row(y));
        }
        platform.present(window, image, image.bounds(), {0, 0});
        Sync(platform);
        const std::vector<std::uint32_t> shown = probe.pixels(window, {0, 0, width, 1});
        ASSERT_EQ(shown.size(), colours.size());
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const bool grey = i < 256;
            EXPECT_TRUE(
                Near(shown[i], colours[i], grey ? screen.greyTolerance : screen.colourTolerance))
                << std::hex << colours[i] << " shows as " << shown[i];
            if (grey && screen.greysStayGrey) {
                EXPECT_TRUE(Near(shown[i], (shown[i] & 0xFF) * 0x010101, 0))
                    << std::hex << colours[i] << " shows as " << shown[i];
            }
        }
        // Black and white are themselves everywhere.
        EXPECT_EQ(shown.front(), 0x000000u);
        EXPECT_EQ(shown[255], probe.shown(window, 0xFFFFFF));
    }
}

// Another program has taken every free cell of an 8-bit screen's colormap: we allocate nothing
// and take the nearest of the colours it holds, greys the nearest grey.
TEST(X11Visuals, OnAFullColormapColoursTakeTheNearestCellThere) {
    XServer server(8);
    DisplayScope display(server.name());
    Probe other;
    Display* d = other.display();
    const Colormap colormap = DefaultColormap(d, DefaultScreen(d));
    // A 5 x 5 x 5 cube and a grey ramp of 32 steps, in as many cells as there are left.
    const unsigned short levels[] = {0x0000, 0x4040, 0x8080, 0xC0C0, 0xFFFF};
    std::vector<XColor> palette;
    for (const unsigned short r : levels)
        for (const unsigned short g : levels)
            for (const unsigned short b : levels)
                palette.push_back({0, r, g, b, DoRed | DoGreen | DoBlue, 0});
    for (int level = 4; level < 256; level += 8) {
        const auto v = static_cast<unsigned short>(level * 0x101);
        palette.push_back({0, v, v, v, DoRed | DoGreen | DoBlue, 0});
    }
    std::vector<unsigned long> cells(256);
    unsigned taken = 0;
    for (unsigned count = 256; count > 0 && taken == 0; --count) {
        if (XAllocColorCells(d, colormap, False, nullptr, 0, cells.data(), count)) taken = count;
    }
    ASSERT_GE(taken, palette.size());
    for (std::size_t i = 0; i < taken; ++i) {
        XColor colour = palette[i % palette.size()];
        colour.pixel = cells[i];
        XStoreColor(d, colormap, &colour);
    }
    XSync(d, False);

    port::X11Platform platform({"velorin"});
    Probe probe;
    RecordingProc proc;
    const std::uint32_t asked[] = {0x000000, 0xFFFFFF, 0x808080, 0x2A2A2A, 0x585858, 0xC0C0C0,
                                   0x000080, 0xFF0000, 0x800000, 0x90B8FF, 0x123456, 0xFFF0C8};
    const auto width = static_cast<std::int32_t>(std::size(asked));
    const auto window = static_cast<Window>(platform.createWindow(
        {port::WindowKind::Dialog, "Velorin colours", {0, 0}, {width, 2}}, proc));
    platform.showWindow(window, port::ShowCommand::Show);
    ASSERT_TRUE(WaitUntil([&] { return probe.viewable(window); }));
    port::Image image(width, 2);
    for (std::int32_t y = 0; y < 2; ++y)
        std::copy(std::begin(asked), std::end(asked), image.row(y));
    platform.present(window, image, image.bounds(), {0, 0});
    Sync(platform);
    const std::vector<std::uint32_t> shown = probe.pixels(window, {0, 0, width, 1});
    ASSERT_EQ(shown.size(), std::size(asked));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const bool grey = (asked[i] & 0xFF) * 0x010101 == asked[i];
        // Half a step of the ramp for a grey, of the cube for a colour.
        EXPECT_TRUE(Near(shown[i], asked[i], grey ? 4 : 0x20))
            << std::hex << asked[i] << " shows as " << shown[i];
        if (grey) {
            EXPECT_TRUE(Near(shown[i], (shown[i] & 0xFF) * 0x010101, 0))
                << std::hex << asked[i] << " shows as " << shown[i];
        }
    }
}

} // namespace
} // namespace x11test
