// The number boxes' steps: the limits, the texts that are no number, and holding an arrow
// on the virtual clock.
#include "dialog_fixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

using dialog_testing::Dialog;
using dialog_testing::IniWith;

namespace {

// ---- The steps ----

enum class Step {
    StarsUp,
    StarsDown,
    StarsTenUp,
    StarsTenDown,
    SpeedUp,
    SpeedDown,
    SpeedTenUp,
    SpeedTenDown
};

// The steps run in order on one dialog, so each starts from the text that the one before it left.
// The numbers are kept as text to allow forms such as "+7" and "$1F".
struct StepCase {
    const char* what;
    std::string amount;
    std::string speed;
    std::vector<std::pair<Step, std::string>> steps; // each with the box's text after it
};

// Stars go from 0 to 255 and speed from 0 to 50. A single step may land on a limit, a ten-step
// must stay inside it: 244 goes to 254, but 245 stays, since it would reach 255. Only the limit in
// the step's direction counts, so 300 can go down to 290 and -5 up to 5. A refused step still
// writes the number back in plain decimal, which turns "007" into "7". At the ends of the 32-bit
// range the number must stay put and not wrap round.
const StepCase stepCases[] = {
    {"a ten-step may not reach 255",
     "245",
     "1",
     {{Step::StarsTenUp, "245"}, {Step::StarsUp, "246"}}},
    {"a ten-step below it may", "244", "1", {{Step::StarsTenUp, "254"}}},
    {"255 is the top",
     "255",
     "1",
     {{Step::StarsUp, "255"}, {Step::StarsTenUp, "255"}, {Step::StarsTenDown, "245"}}},
    {"a ten-step may not reach 0", "10", "1", {{Step::StarsTenDown, "10"}, {Step::StarsDown, "9"}}},
    {"0 is the bottom", "0", "1", {{Step::StarsDown, "0"}, {Step::StarsUp, "1"}}},
    {"speed steps up to 50",
     "35",
     "40",
     {{Step::SpeedTenUp, "40"},
      {Step::SpeedUp, "41"},
      {Step::SpeedUp, "42"},
      {Step::SpeedUp, "43"},
      {Step::SpeedUp, "44"},
      {Step::SpeedUp, "45"},
      {Step::SpeedUp, "46"},
      {Step::SpeedUp, "47"},
      {Step::SpeedUp, "48"},
      {Step::SpeedUp, "49"},
      {Step::SpeedUp, "50"},
      {Step::SpeedUp, "50"}}},
    {"a speed ten-step below 40 may", "35", "39", {{Step::SpeedTenUp, "49"}}},
    {"speed steps down to 0",
     "35",
     "11",
     {{Step::SpeedTenDown, "1"},
      {Step::SpeedTenDown, "1"},
      {Step::SpeedDown, "0"},
      {Step::SpeedDown, "0"}}},
    {"above the top only steps down",
     "300",
     "1",
     {{Step::StarsUp, "300"}, {Step::StarsTenUp, "300"}, {Step::StarsDown, "299"}}},
    {"above the top a ten-step down", "300", "1", {{Step::StarsTenDown, "290"}}},
    {"below the bottom only steps up",
     "-5",
     "1",
     {{Step::StarsDown, "-5"}, {Step::StarsTenDown, "-5"}, {Step::StarsUp, "-4"}}},
    {"below the bottom a ten-step up", "-5", "1", {{Step::StarsTenUp, "5"}}},
    {"a refused step still rewrites +7", "+7", "1", {{Step::StarsTenDown, "7"}}},
    {"a refused step still rewrites 007", "007", "1", {{Step::StarsTenDown, "7"}}},
    {"a hexadecimal speed comes back decimal", "35", "$1F", {{Step::SpeedTenUp, "41"}}},
    {"the largest number does not overflow",
     "2147483647",
     "1",
     {{Step::StarsTenUp, "2147483647"},
      {Step::StarsUp, "2147483647"},
      {Step::StarsDown, "2147483646"}}},
    {"the smallest number does not overflow",
     "-2147483648",
     "1",
     {{Step::StarsTenDown, "-2147483648"},
      {Step::StarsDown, "-2147483648"},
      {Step::StarsUp, "-2147483647"}}},
    {"speed extremes do not overflow",
     "35",
     "-2147483648",
     {{Step::SpeedTenDown, "-2147483648"}, {Step::SpeedTenUp, "-2147483638"}}},
};

void PrintTo(const StepCase& c, std::ostream* out) {
    *out << c.what;
}

class Steps : public Dialog, public ::testing::WithParamInterface<StepCase> {
protected:
    // SpinButton1, BitBtn1 and BitBtn2 act on the stars, the other three on the speed. In each
    // pair of ten-step buttons, the lower number steps down and the higher one up.
    void Do(Step step) {
        switch (step) {
        case Step::StarsUp:
            return ClickAt(UpArrow(*config->SpinButton1));
        case Step::StarsDown:
            return ClickAt(DownArrow(*config->SpinButton1));
        case Step::StarsTenUp:
            return run().click(*config->BitBtn2);
        case Step::StarsTenDown:
            return run().click(*config->BitBtn1);
        case Step::SpeedUp:
            return ClickAt(UpArrow(*config->SpinButton2));
        case Step::SpeedDown:
            return ClickAt(DownArrow(*config->SpinButton2));
        case Step::SpeedTenUp:
            return run().click(*config->BitBtn4);
        case Step::SpeedTenDown:
            return run().click(*config->BitBtn3);
        }
    }
    // The two arrows belong to one control, so they are clicked by screen point and not by
    // control.
    void ClickAt(port::Point screen) {
        run().platform().click(screen);
        run().pump();
    }
    // Tells which box a step should change; the test uses it to check that the other box keeps its
    // text.
    static bool OnStars(Step step) {
        return step == Step::StarsUp || step == Step::StarsDown || step == Step::StarsTenUp ||
               step == Step::StarsTenDown;
    }
};

TEST_P(Steps, StepWithinTheLimitsOrLeaveTheNumber) {
    const StepCase& c = GetParam();
    Open(IniWith(c.amount, c.speed));
    for (const auto& [step, expected] : c.steps) {
        // Taken anew before each step, so a step that touches the wrong box is caught at once.
        const std::string otherBefore =
            OnStars(step) ? config->Edit2->Text() : config->Edit1->Text();
        Do(step);
        EXPECT_EQ((OnStars(step) ? config->Edit1 : config->Edit2)->Text(), expected);
        EXPECT_EQ(OnStars(step) ? config->Edit2->Text() : config->Edit1->Text(), otherBefore);
    }
    EXPECT_TRUE(run().messageTexts().empty());
    EXPECT_FALSE(run().ended());
}

INSTANTIATE_TEST_SUITE_P(Dialog, Steps, ::testing::ValuesIn(stepCases),
                         [](const ::testing::TestParamInfo<StepCase>& param) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so "255 is the top" becomes "255_is_the_top". The cast
                             // matters because std::isalnum is undefined for negative char values.
                             std::string name;
                             for (const char c : std::string(param.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST_F(Steps, EveryStarStepReportsATextThatIsNoNumberAndKeepsIt) {
    Open(IniWith("abc", "1"));
    const Step starSteps[] = {Step::StarsUp, Step::StarsDown, Step::StarsTenUp, Step::StarsTenDown};
    // The messages add up over the whole run, so the count must grow by exactly one with each
    // failing step.
    std::size_t reports = 0;
    for (const Step step : starSteps) {
        Do(step);
        ++reports;
        ASSERT_EQ(run().messageTexts().size(), reports);
        EXPECT_EQ(run().messageTexts().back(), "'abc' is not a valid integer value.");
        EXPECT_EQ(config->Edit1->Text(), "abc");
    }
    Do(Step::SpeedUp); // the other box is unaffected
    EXPECT_EQ(config->Edit2->Text(), "2");
    EXPECT_EQ(run().messageTexts().size(), reports);
    EXPECT_FALSE(run().ended());
}

// ---- Holding an arrow ----

class Holding : public Dialog {
protected:
    // Advances the clock a millisecond at a time, noting when the star count changes (in
    // milliseconds since the press).
    void Watch(std::uint64_t milliseconds) {
        // Steps of one millisecond give the exact time of a change; a single long advance would
        // show just the final text.
        for (std::uint64_t i = 0; i < milliseconds; ++i) {
            const std::string before = config->Edit1->Text();
            run().advance(1);
            if (config->Edit1->Text() != before) changes_.push_back(Now());
        }
    }
    // Letting go can itself step the number, so this notes a change in the same way as Watch. The
    // clock does not move here, which is why a time can appear twice in the list.
    void Release() {
        const std::string before = config->Edit1->Text();
        run().releaseLeft();
        if (config->Edit1->Text() != before) changes_.push_back(Now());
    }
    void Press(port::Point screen) {
        run().pressLeft(screen);
        // The times in changes_ count from here, so a test has to call Press before Watch or
        // Release.
        pressedAt_ = run().platform().tickCount();
    }
    // The unsigned subtraction gives the right distance even if the tick counter wraps round after
    // the press.
    std::uint32_t Now() { return run().platform().tickCount() - pressedAt_; }
    // The arrow's top-left pixel: white when raised, dark grey when sunken.
    port::Colour UpArrowCorner() {
        const port::Rect b = config->SpinButton1->BoundsOnForm();
        return PixelAt(b.left, b.top);
    }

    std::vector<std::uint32_t> changes_;
    std::uint32_t pressedAt_ = 0;
};

// Seven repeats from 400 to 1000 ms and one step at the release take the count from 35 to 43. The
// last two entries are equal because the release comes at the same moment as the seventh repeat.
// Nothing may follow after that, so the repeat must have stopped.
TEST_F(Holding, RepeatsAfter400MsThenEvery100MsAndOnceMoreAtTheRelease) {
    Open();
    Press(UpArrow(*config->SpinButton1));
    EXPECT_EQ(UpArrowCorner(), vcl::clBtnShadow);
    Watch(1000);
    Release();
    EXPECT_EQ((std::vector<std::uint32_t>{400, 500, 600, 700, 800, 900, 1000, 1000}), changes_);
    EXPECT_EQ(config->Edit1->Text(), "43");
    EXPECT_EQ(UpArrowCorner(), vcl::clWhite);
    Watch(500);
    EXPECT_EQ(config->Edit1->Text(), "43");
}

// 399 ms is one short of the first repeat, so the single step from 35 to 34 comes from the
// release.
TEST_F(Holding, AShortClickStepsOnceAtTheRelease) {
    Open();
    Press(DownArrow(*config->SpinButton1));
    Watch(399);
    Release();
    Watch(1000);
    EXPECT_EQ(std::vector<std::uint32_t>{399}, changes_);
    EXPECT_EQ(config->Edit1->Text(), "34");
}

// The arrow steps at 400, is left at 450 and entered again at 750. The next step at 800 shows that
// the 100 ms beat went on underneath; a beat started afresh at 750 would step at 850. The release
// at 850 adds the third step, from 35 to 38 in all.
TEST_F(Holding, MovingOffPausesAndMovingBackResumes) {
    Open();
    Press(UpArrow(*config->SpinButton1));
    Watch(450);
    // Onto the other arrow: that is off this one, and steps nothing of its own.
    run().moveTo(DownArrow(*config->SpinButton1));
    EXPECT_EQ(UpArrowCorner(), vcl::clWhite);
    Watch(300);
    run().moveTo(UpArrow(*config->SpinButton1));
    EXPECT_EQ(UpArrowCorner(), vcl::clBtnShadow);
    Watch(100);
    Release();
    EXPECT_EQ((std::vector<std::uint32_t>{400, 800, 850}), changes_);
    EXPECT_EQ(config->Edit1->Text(), "38");
}

// The repeat at 400 ms has already stepped once. Letting go elsewhere must not add the step that a
// release over the arrow gives, and it must still end the repeat.
TEST_F(Holding, ReleasingOffTheArrowStepsNothingMore) {
    Open();
    Press(UpArrow(*config->SpinButton1));
    Watch(450);
    run().moveTo(run().centreOf(*config->Edit1));
    Release();
    Watch(500);
    EXPECT_EQ(std::vector<std::uint32_t>{400}, changes_);
    EXPECT_EQ(UpArrowCorner(), vcl::clWhite);
}

// The first repeat fails at 400 ms. If the repeat went on, the watched second would bring seven
// messages. The failure also raises the arrow while the mouse button is still down, and the later
// release must not try the step again.
TEST_F(Holding, AFailingStepEndsTheRepeatWithOneReport) {
    Open(IniWith("abc", "1"));
    Press(UpArrow(*config->SpinButton1));
    Watch(1000);
    EXPECT_EQ(run().messageTexts(),
              std::vector<std::string>{"'abc' is not a valid integer value."});
    EXPECT_EQ(UpArrowCorner(), vcl::clWhite);
    Release();
    EXPECT_EQ(run().messageTexts().size(), 1u);
    EXPECT_EQ(config->Edit1->Text(), "abc");
    EXPECT_FALSE(run().ended());
}

} // namespace
