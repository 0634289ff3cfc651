/*
 * Measures and draws text through the host and checks relations between results rather than fixed
 * pixels, since the fonts differ from machine to machine. The main tool is draw, which fills an
 * image with a colour that text never uses and draws into it, so each pixel tells whether it is
 * glyph, background or untouched. measureText gives the cell that opaque drawing must fill, and
 * the tests rely on the two agreeing. The last test points the font configuration at an empty one,
 * and so has to set it before it creates its own host.
 */
#include "host_under_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using port::Colour;
using port::Font;
using port::Image;
using port::Point;
using port::Size;

const Font labelFont{"System", 13, true};
const Font frameRateFont{"MS Sans Serif", 11, false};

// Differs from both ink and paper, so a pixel that still holds it was not written.
constexpr Colour sentinel = 0x123456;
constexpr Colour ink = 0xFFFFFF;
constexpr Colour paper = 0x000080;

class HostTextTest : public ::testing::Test {
protected:
    testing_host::HostUnderTest host;

    // Gives a new image for each call, so drawings can be compared with nothing left over from an
    // earlier one.
    Image draw(Size canvas, Point origin, const Font& font, const std::string& text, bool opaque) {
        Image image(canvas.width, canvas.height, sentinel);
        host.drawText(image, origin, font, text, ink, opaque, paper);
        return image;
    }
};

TEST_F(HostTextTest, WidthIsTheSumOfAdvancesAndHeightTheLine) {
    for (const Font& font : {labelFont, frameRateFont}) {
        const Size one = host.measureText(font, "0");
        const Size two = host.measureText(font, "00");
        const Size three = host.measureText(font, "000");
        EXPECT_GT(one.width, 0) << font.face;
        // Widths add up exactly, with no rounding or spacing that depends on the length of the
        // text. A caller can therefore place text by adding up measured parts.
        EXPECT_EQ(two.width, 2 * one.width) << font.face;
        EXPECT_EQ(three.width, 3 * one.width) << font.face;
        EXPECT_EQ(one.height, three.height) << font.face;
        // Empty text has no width but keeps the line's height, so a layout does not collapse on
        // it.
        EXPECT_EQ(host.measureText(font, ""), (Size{0, one.height})) << font.face;
    }
}

TEST_F(HostTextTest, LabelFontIsABoldSansOfAboutItsCharacterHeight) {
    const Size label = host.measureText(labelFont, "Velorin 0123");
    // The line may be higher than the font's 13, as it includes room around the characters, but
    // not by more than 7.
    EXPECT_GE(label.height, 13);
    EXPECT_LE(label.height, 20);
    // "System" is bold whatever the flag says.
    EXPECT_EQ(host.measureText({"System", 13, false}, "Velorin 0123"), label);
    // Both have height 13, so the difference comes from the weight and the face.
    EXPECT_GT(label.width, host.measureText({"MS Sans Serif", 13, false}, "Velorin 0123").width);
}

TEST_F(HostTextTest, BoldIsWiderThanRegular) {
    const std::string text = "Stars 0123456789";
    EXPECT_GT(host.measureText({"MS Sans Serif", 11, true}, text).width,
              host.measureText({"MS Sans Serif", 11, false}, text).width);
}

TEST_F(HostTextTest, OpaqueTextFillsExactlyItsCellWithTwoColours) {
    const std::string text = "Velorin gjpq 08";
    const Point origin{5, 7};
    const Size cell = host.measureText(labelFont, text);
    // With the origin at (5,7) the extra 20 leaves a margin on each side: 5 and 15 across, 7 and
    // 13 down. Writing outside the cell shows up on whichever side it happens.
    const Image image = draw({cell.width + 20, cell.height + 20}, origin, labelFont, text, true);
    int inkPixels = 0;
    int paperPixels = 0;
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            const Colour pixel = image.at(x, y);
            const bool inCell = x >= origin.x && x < origin.x + cell.width && y >= origin.y &&
                                y < origin.y + cell.height;
            if (!inCell) {
                ASSERT_EQ(pixel, sentinel) << "outside the cell at " << x << "," << y;
                continue;
            }
            // No blended shades: glyph edges are either ink or paper.
            ASSERT_TRUE(pixel == ink || pixel == paper)
                << std::hex << pixel << " at " << x << "," << y;
            ++(pixel == ink ? inkPixels : paperPixels);
        }
    }
    // Fifteen characters need more than 75 ink pixels, about five each. That is low enough for
    // thin fonts, but rules out text that is blank or nearly so.
    EXPECT_GT(inkPixels, 10 * static_cast<int>(text.size()) / 2);
    EXPECT_GT(paperPixels, inkPixels);
}

// The lowest and highest row of the cell that holds ink, or {-1, -1}.
std::pair<std::int32_t, std::int32_t> InkRows(const Image& image) {
    std::pair<std::int32_t, std::int32_t> rows{-1, -1};
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            if (image.at(x, y) != ink) continue;
            // Rows are visited from the top, so the first hit is the upper edge and stays. The
            // second value is overwritten until the last row with ink.
            if (rows.first < 0) rows.first = y;
            rows.second = y;
        }
    }
    return rows;
}

// Glyphs stand on a baseline inside the cell, leaving room below it for descenders.
TEST_F(HostTextTest, GlyphsStandOnTheBaseline) {
    const Size cell = host.measureText(labelFont, "0");
    // The canvas is exactly the cell and the origin is (0,0), so rows of the image are rows of the
    // cell.
    const auto digit = InkRows(draw(cell, {0, 0}, labelFont, "0", true));
    const auto descender =
        InkRows(draw(host.measureText(labelFont, "g"), {0, 0}, labelFont, "g", true));
    EXPECT_GE(digit.second - digit.first + 1, labelFont.height / 2);
    // The last row is height - 1, so a digit ending at height - 3 or above leaves at least two
    // rows free below it.
    EXPECT_LE(digit.second, cell.height - 3);
    EXPECT_GT(descender.second, digit.second);
}

TEST_F(HostTextTest, TransparentTextSetsOnlyTheGlyphPixels) {
    const std::string text = "Night 42";
    const Size cell = host.measureText(frameRateFont, text);
    const Size canvas{cell.width + 4, cell.height + 4};
    const Image opaque = draw(canvas, {2, 2}, frameRateFont, text, true);
    const Image clear = draw(canvas, {2, 2}, frameRateFont, text, false);
    for (std::size_t i = 0; i < opaque.pixels.size(); ++i) {
        // Ink falls on the same pixels in both modes. What opaque drawing fills with paper must
        // keep the colour it had before.
        ASSERT_EQ(clear.pixels[i], opaque.pixels[i] == ink ? ink : sentinel) << "pixel " << i;
    }
}

// Drawing partly or wholly off the image touches only in-bounds pixels, and those exactly as
// the same text drawn with room to spare.
TEST_F(HostTextTest, ClipsToTheImage) {
    const std::string text = "Clipped 0123";
    const Size cell = host.measureText(labelFont, text);
    // Smaller than the text's cell, so no origin lets the whole text fit.
    const Size canvas{cell.width - 10, cell.height - 6};
    // The first origin cuts the text on all four sides: by 3 and 7 pixels across, 4 and 2 down.
    // The second leaves a corner of 5 by 6 pixels. The third ends just left of the image and the
    // fourth starts just past its lower right corner. The last is far enough out to catch loops or
    // sums that do not expect such distances.
    const Point origins[] = {{-3, -4},
                             {canvas.width - 5, canvas.height - 6},
                             {-cell.width - 1, 0},
                             {canvas.width, canvas.height},
                             {-1000000, 5}};
    for (const Point origin : origins) {
        for (const bool opaque : {true, false}) {
            const Image clipped = draw(canvas, origin, labelFont, text, opaque);
            // The reference holds the canvas at (cell.width, cell.height) with a cell's room on
            // every side, so that whatever of the text can reach the canvas is drawn whole.
            const Image roomy =
                draw({canvas.width + 2 * cell.width, canvas.height + 2 * cell.height},
                     {origin.x + cell.width, origin.y + cell.height}, labelFont, text, opaque);
            for (std::int32_t y = 0; y < canvas.height; ++y) {
                for (std::int32_t x = 0; x < canvas.width; ++x) {
                    // Canvas pixel (0,0) is (cell.width, cell.height) in the roomy image. The two
                    // must agree for untouched pixels as well, so a write to the wrong place fails
                    // too.
                    ASSERT_EQ(clipped.at(x, y), roomy.at(x + cell.width, y + cell.height))
                        << "origin " << origin.x << "," << origin.y << " pixel " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(HostTextTest, ReadsUtf8AndOtherwiseLatin1) {
    // Three bytes here and five in the UTF-8 form below, for the same three characters. Bytes that
    // are not valid UTF-8 are read as one character each.
    const Size latin1 = host.measureText(labelFont, "\xE9t\xE9");
    EXPECT_EQ(host.measureText(labelFont, "\xC3\xA9t\xC3\xA9"), latin1);
    EXPECT_EQ(draw({40, 20}, {1, 1}, labelFont, "\xC3\xA9t\xC3\xA9", true).pixels,
              draw({40, 20}, {1, 1}, labelFont, "\xE9t\xE9", true).pixels);
    // A lone continuation byte makes the whole text Latin-1: four code points, not one.
    EXPECT_GT(host.measureText(labelFont, "\xC3\xA9\xA9").width,
              host.measureText(labelFont, "\xE9").width);
}

TEST_F(HostTextTest, RejectsAFontHeightNoOneCouldRead) {
    // Zero, a negative height and one far too large: both ends of the range are checked.
    for (const std::int32_t height : {0, -13, 100000}) {
        EXPECT_THROW(host.measureText({"System", height, true}, "0"), std::invalid_argument)
            << height;
        Image image(10, 10, sentinel);
        EXPECT_THROW(host.drawText(image, {}, {"System", height, true}, "0", ink, true, paper),
                     std::invalid_argument);
        // The height is refused before anything is drawn, so a caller that catches the exception
        // still has its image as it was.
        EXPECT_EQ(image.pixels, Image(10, 10, sentinel).pixels);
    }
}

#ifndef _WIN32
// Any other face name is looked up as it is: a monospaced family gives equal advances.
TEST_F(HostTextTest, OtherFaceNamesAreLookedUp) {
    const Font mono{"DejaVu Sans Mono", 13, false};
    // i and W are usually the narrowest and widest letters, so equal widths mean fixed advances.
    // The proportional font below shows that the comparison can tell the two apart.
    EXPECT_EQ(host.measureText(mono, "iiii").width, host.measureText(mono, "WWWW").width);
    EXPECT_LT(host.measureText(frameRateFont, "iiii").width,
              host.measureText(frameRateFont, "WWWW").width);
}

// With a font configuration that knows no fonts, every face at every size the program draws
// comes from the font it carries: text has its width, and ink where it is drawn.
TEST(HostTextWithoutFonts, DrawsWithTheFontItCarries) {
    testing_host::TemporaryFolder folder;
    const std::string config = folder / "fonts.conf";
    // The configuration names no font folder, and its cache goes into the temporary folder, away
    // from the user's own.
    testing_host::WriteFile(config, "<?xml version=\"1.0\"?>\n<fontconfig>\n<cachedir>" +
                                        folder.path() + "</cachedir>\n</fontconfig>\n");
    const char* previous = std::getenv("FONTCONFIG_FILE");
    const bool hadConfig = previous != nullptr;
    // Copied before setenv, which may invalidate the pointer.
    const std::string saved = hadConfig ? previous : "";
    ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
    // Created after the variable is set, so that its font lookup sees the empty configuration.
    // That is why this test does not use the fixture, whose host would exist already.
    testing_host::HostUnderTest host;
    const Font faces[] = {labelFont,
                          frameRateFont,
                          {"System", 28, true},
                          {"MS Sans Serif", 13, false},
                          {"No Such Face", 12, false}};
    for (const Font& font : faces) {
        SCOPED_TRACE(font.face + " " + std::to_string(font.height));
        const Size one = host.measureText(font, "0");
        EXPECT_GT(one.width, 0);
        EXPECT_GE(one.height, font.height);
        // Different widths show real glyphs. Placeholder boxes for missing characters would all be
        // equally wide.
        EXPECT_LT(host.measureText(font, "iiii").width, host.measureText(font, "WWWW").width);
        Image image(100, 40, paper);
        // Drawn transparent on an image already filled with paper, so the ink counted below can
        // come from glyphs alone. The text includes a two-byte UTF-8 letter.
        host.drawText(image, {0, 0}, font, "Vel\xc3\xb6rin 123", ink, false, paper);
        int inked = 0;
        // The comparison adds 1 for a pixel of ink and 0 for another.
        for (const Colour p : image.pixels) inked += p == ink;
        EXPECT_GT(inked, 10);
    }
    // Reached after a failed check too, since EXPECT carries on. Otherwise later tests in the same
    // process would run without fonts.
    if (hadConfig) {
        ::setenv("FONTCONFIG_FILE", saved.c_str(), 1);
    } else {
        ::unsetenv("FONTCONFIG_FILE");
    }
}
#endif

} // namespace
