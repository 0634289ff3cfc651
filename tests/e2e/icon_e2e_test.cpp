// The windows carry the program's picture for window managers and task bars (_NET_WM_ICON):
// the same one the icon theme gets, at small sizes, transparent round it.
#include <gtest/gtest.h>

#include "tests/e2e/program_process.h"
#include "tests/x11/x_session.h"

#include <cstdint>
#include <vector>

namespace {

// The whole property, however long (the probe's reader stops at 4096 values).
std::vector<long> WholeProperty(Display* display, Window window, const char* name) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 20, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + count);
    }
    if (data) XFree(data);
    return values;
}

TEST(WindowIconE2E, TheDialogAndTheSaverCarryThePictureAtSmallSizes) {
    x11test::Probe probe;
    e2e::Sandbox sandbox;
    for (const char* mode : {"/c", "/s"}) {
        SCOPED_TRACE(mode);
        e2e::ProgramProcess process(sandbox, {mode});
        std::vector<long> icon;
        x11test::WaitUntil([&] {
            for (Window w : e2e::ViewableWindowsOf(probe.display(), process.pid()))
                icon = WholeProperty(probe.display(), w, "_NET_WM_ICON");
            return !icon.empty();
        });
        ASSERT_FALSE(icon.empty()) << process.output();
        // Pictures one after another: width, height, then width x height pixels.
        std::vector<long> sizes;
        for (std::size_t at = 0; at + 2 <= icon.size();) {
            const long width = icon[at], height = icon[at + 1];
            ASSERT_EQ(width, height);
            ASSERT_LE(at + 2 + static_cast<std::size_t>(width * height), icon.size());
            const auto pixel = [&](long x, long y) {
                return static_cast<std::uint32_t>(icon[at + 2 + y * width + x]);
            };
            EXPECT_EQ(pixel(0, 0) >> 24, 0u);                        // a transparent corner
            EXPECT_EQ(pixel(width / 2, width * 9 / 16) >> 24, 255u); // the star, opaque
            sizes.push_back(width);
            at += 2 + static_cast<std::size_t>(width * height);
        }
        EXPECT_EQ(sizes, (std::vector<long>{16, 32, 48, 64}));
        process.signal(SIGTERM);
        EXPECT_EQ(process.waitForExit(5000), 0);
    }
}

} // namespace
