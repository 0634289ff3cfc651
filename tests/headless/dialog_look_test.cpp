// What the dialog and the contact window show, pixel by pixel where it matters.
#include "program_fixture.h"
#include "settings/config_form.h"
#include "settings/contact_form.h"
#include "settings/pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using testing_program::ProgramRun;

namespace {

// A shift of 16, 8 or 0 picks one of the three colour bytes.
std::uint32_t Channel(port::Colour colour, int shift) {
    return (colour >> shift) & 0xFF;
}

bool IsGrey(port::Colour colour) {
    return Channel(colour, 16) == Channel(colour, 8) && Channel(colour, 8) == Channel(colour, 0);
}

// The pictures draw text through the platform.
class Pictures : public ::testing::Test {
protected:
    // The platform has to be current before a picture is drawn. The destructor's body runs before
    // the members are destroyed, so the pointer is cleared while the platform still exists.
    Pictures() { port::SetCurrent(&platform_); }
    ~Pictures() override { port::SetCurrent(nullptr); }
    port::HeadlessPlatform platform_;
};

TEST_F(Pictures, TheBackgroundIsDimGreyDotsOnBlackAndNeverChanges) {
    const port::Image background = settings::ConfigBackground();
    ASSERT_EQ(background.width, 412);
    ASSERT_EQ(background.height, 273);
    int dots = 0;
    for (const port::Colour pixel : background.pixels) {
        EXPECT_TRUE(IsGrey(pixel));
        // The three bytes of a grey pixel are equal, so comparing the whole number bounds all
        // channels at once.
        EXPECT_LE(pixel, 0x808080u);
        if (pixel != 0) ++dots;
    }
    // The picture has 412 x 273 = 112476 pixels, so these bounds ask for dots on roughly 2 percent
    // of them.
    EXPECT_GT(dots, 1800);
    EXPECT_LT(dots, 2600);
    // A second drawing must match the first pixel for pixel, so the dots may not depend on
    // anything that changes between calls.
    EXPECT_EQ(settings::ConfigBackground().pixels, background.pixels);
}

TEST_F(Pictures, TheContactPictureKeepsEverythingInTheVisiblePart) {
    const port::Image picture = settings::ContactPicture();
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 211);
    // The bottom right pixel lies in the part that the window cuts off, and serves as the colour
    // which that whole part must have.
    const port::Colour sky = picture.at(picture.width - 1, picture.height - 1);
    int bright = 0;
    for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
            const port::Colour pixel = picture.at(x, y);
            // The contact window shows 312 x 183 pixels of this 320 x 211 picture. The 8 columns
            // on the right and the 28 rows at the bottom are never seen, so nothing may be drawn
            // there.
            if (x >= 312 || y >= 183) {
                EXPECT_EQ(pixel, sky) << "at " << x << ", " << y;
            } else if (Channel(pixel, 16) > 0xB0 || Channel(pixel, 0) > 0xB0) {
                ++bright;
            }
        }
    }
    EXPECT_GT(bright, 800); // the lines of text
    EXPECT_EQ(settings::ContactPicture().pixels, picture.pixels);
}

class Look : public ::testing::Test {
protected:
    void SetUp() override {
        run_ = std::make_unique<ProgramRun>();
        ASSERT_NE(config, nullptr);
    }
    port::Colour At(std::int32_t x, std::int32_t y) { return run_->surface(*config).at(x, y); }
    // Takes x and y from the control's top left corner, so the checks do not depend on where the
    // control stands in the dialog.
    port::Colour At(const vcl::TControl& control, std::int32_t x, std::int32_t y) {
        const port::Rect b = control.BoundsOnForm();
        return At(b.left + x, b.top + y);
    }
    std::unique_ptr<ProgramRun> run_;
};

TEST_F(Look, TheBackgroundShowsWhereNoControlIs) {
    const port::Image background = settings::ConfigBackground();
    // From (190, 110) to the lower right corner no control covers the form. The fatal check stops
    // at the first wrong pixel instead of reporting up to 36186 of them.
    for (std::int32_t y = 110; y < 273; ++y)
        for (std::int32_t x = 190; x < 412; ++x)
            ASSERT_EQ(At(x, y), background.at(x, y)) << "at " << x << ", " << y;
    // With the variable set, the dialog's pixels are also saved for a person to look at. The
    // result of the test does not depend on it.
    if (const char* folder = std::getenv("VELORIN_SNAPSHOT_DIR"))
        testing_program::WriteRawRgb(run_->surface(*config), std::string(folder) + "/dialog.rgb");
}

TEST_F(Look, ButtonsAreRaisedAndTheFocusedOneFramedAndDotted) {
    const vcl::TButton& cancel = *config->Button2;
    EXPECT_EQ(At(cancel, 0, 0), vcl::clWhite);
    EXPECT_EQ(At(cancel, 1, 1), vcl::clBtnFace);
    EXPECT_EQ(At(cancel, 3, 3), vcl::clBtnFace);
    EXPECT_EQ(At(cancel, cancel.Width - 1, cancel.Height - 1), vcl::clBlack);
    EXPECT_EQ(At(cancel, cancel.Width - 2, cancel.Height - 2), vcl::clBtnShadow);

    const vcl::TButton& ok = *config->Button1;
    // The focused button has a black frame on its outermost pixels, which pushes the raised edge
    // one pixel inwards: white is at (1, 1) here, and at (0, 0) on the button without focus.
    EXPECT_EQ(At(ok, 0, 0), vcl::clBlack);
    EXPECT_EQ(At(ok, 1, 1), vcl::clWhite);
    EXPECT_EQ(At(ok, 4, 4), 0x3F3F3Fu); // the focus dots invert the face
    EXPECT_EQ(At(ok, 5, 4), vcl::clBtnFace);

    // The button is pressed and not released, and pump lets the window handle that and repaint
    // before the pixel is read.
    run_->platform().moveCursor(run_->centreOf(cancel));
    run_->platform().pressButton(port::HeadlessPlatform::Button::Left);
    run_->pump();
    EXPECT_EQ(At(cancel, 1, 1), vcl::clBtnShadow); // sunken while held
}

TEST_F(Look, ATickedSwitchShowsItsTick) {
    // The box is read at the same pixel before and after the click, so the black found there must
    // come from the tick.
    const vcl::TCheckBox& full = *config->CheckBox1;
    // A pixel of the tick's lower-left stroke, inside the 13 x 13 box.
    EXPECT_EQ(At(full, 3, 7), vcl::clWhite);
    run_->click(full);
    EXPECT_EQ(At(full, 3, 7), vcl::clBlack);
    EXPECT_EQ(At(full, 0, 2), vcl::clBtnShadow); // the box is sunken
}

TEST_F(Look, TheDisabledBoxesShowGreyTextOnWhite) {
    const vcl::TEdit& stars = *config->Edit1;
    // Counts the pixels inside the two-pixel border. Since none may have another colour, the text
    // must be drawn without smoothed edges, and the lower bound on grey makes sure that there is
    // text at all.
    int grey = 0, white = 0, other = 0;
    for (std::int32_t y = 2; y < stars.Height - 2; ++y) {
        for (std::int32_t x = 2; x < stars.Width - 2; ++x) {
            const port::Colour pixel = At(stars, x, y);
            pixel == vcl::clGray ? ++grey : pixel == vcl::clWhite ? ++white : ++other;
        }
    }
    EXPECT_GT(grey, 20);
    EXPECT_GT(white, grey);
    EXPECT_EQ(other, 0);
}

TEST_F(Look, TheContactWindowShowsThePicturesTopLeft) {
    run_->click(*config->Button3);
    const port::Image picture = settings::ContactPicture();
    const port::Image& shown = run_->surface(*Form2);
    ASSERT_EQ(shown.width, 312);
    ASSERT_EQ(shown.height, 183);
    // The same coordinates are compared in both images, so the picture may be neither scaled nor
    // centred.
    for (std::int32_t y = 0; y < shown.height; ++y)
        for (std::int32_t x = 0; x < shown.width; ++x)
            ASSERT_EQ(shown.at(x, y), picture.at(x, y)) << "at " << x << ", " << y;
}

} // namespace
