// The dialog's reader beside the saver's, on the same files.
#include "core/settings.h"
#include "dialog_fixture.h"
#include "settings/load_settings.h"
#include "vcl/exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

using dialog_testing::Dialog;
using dialog_testing::IniWith;
using testing_program::ProgramOptions;

namespace {

// One settings file with what each reader makes of it: the dialog shows the texts as they stand,
// while LoadSettings converts them to numbers or fails.
struct ReaderCase {
    const char* what;
    std::optional<std::string> file;
    // What the dialog shows.
    std::string amountBox, speedBox;
    bool full, fps, back;
    // What LoadSettings leaves, or the message it fails with.
    std::string loadError;
    // Compared only when loadError is empty; the zeros in the failing cases are placeholders.
    std::int32_t amount, speed, fullValue, fpsValue, backValue;
};

// With an empty "back" the dialog still shows 100 and 5, but the saver takes 35, 1 and all
// switches off. "Yes" with a capital counts as off for both readers. "$1F" stays text in the box
// and becomes 1 x 16 + 15 = 31 for the saver. When neither number converts, the message names 'y',
// the speed, so the speed's failure comes before the amount's.
const ReaderCase readerCases[] = {
    {"no_file", std::nullopt, "35", "1", false, false, false, "", 35, 1, 0, 0, 0},
    {"empty_back", IniWith("100", "5", "yes", "yes", ""), "100", "5", true, true, false, "", 35, 1,
     0, 0, 0},
    {"capital_Yes", IniWith("20", "2", "Yes", "yes", "yes"), "20", "2", false, true, true, "", 20,
     2, 0, 1, 1},
    {"all_no", IniWith("20", "2", "no", "no", "no"), "20", "2", false, false, false, "", 20, 2, 0,
     0, 0},
    {"plus_sign", IniWith("+7", "2"), "+7", "2", false, false, false, "", 7, 2, 0, 0, 0},
    {"leading_zeros", IniWith("007", "2"), "007", "2", false, false, false, "", 7, 2, 0, 0, 0},
    {"hexadecimal", IniWith("$1F", "2"), "$1F", "2", false, false, false, "", 31, 2, 0, 0, 0},
    {"amount_no_number", IniWith("abc", "2"), "abc", "2", false, false, false,
     "'abc' is not a valid integer value", 0, 0, 0, 0, 0},
    {"both_no_number", IniWith("x", "y"), "x", "y", false, false, false,
     "'y' is not a valid integer value", 0, 0, 0, 0, 0},
};

void PrintTo(const ReaderCase& c, std::ostream* out) {
    *out << c.what;
}

class Readers : public Dialog, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(Readers, DialogShowsTheTextsTheSaverConverts) {
    const ReaderCase& c = GetParam();
    Open(c.file);
    EXPECT_EQ(config->Edit1->Text(), c.amountBox);
    EXPECT_EQ(config->Edit2->Text(), c.speedBox);
    EXPECT_EQ(config->CheckBox1->Checked(), c.full);
    EXPECT_EQ(config->CheckBox2->Checked(), c.fps);
    EXPECT_EQ(config->CheckBox3->Checked(), c.back);
    EXPECT_TRUE(run().messageTexts().empty());

    // The dialog's run is still alive here, so the second reader works on the file that the dialog
    // has just shown.
    settings::ClearDefaults();
    std::string error;
    try {
        settings::LoadSettings();
    } catch (const vcl::EConvertError& failure) {
        // The exception's own text has no full stop at the end, unlike the message that the dialog
        // shows for the same failure.
        error = failure.what();
    }
    EXPECT_EQ(error, c.loadError);
    // After a failed load there are no values to compare.
    if (!c.loadError.empty()) return;
    EXPECT_EQ(settings::amount, c.amount);
    EXPECT_EQ(settings::speed, c.speed);
    EXPECT_EQ(settings::full, c.fullValue);
    EXPECT_EQ(settings::fps, c.fpsValue);
    EXPECT_EQ(settings::back, c.backValue);
}

INSTANTIATE_TEST_SUITE_P(Dialog, Readers, ::testing::ValuesIn(readerCases),
                         [](const ::testing::TestParamInfo<ReaderCase>& param) {
                             // The text becomes part of the test's name, so the cases are named
                             // with letters and underscores alone.
                             return std::string(param.param.what);
                         });

TEST_F(Dialog, AFolderNamedLikeTheFileCountsAsNoFile) {
    testing_program::TemporaryFolder folder;
    // The name exists but cannot be read as a file, so the dialog has to fall back to its built-in
    // 35 and 1 without failing.
    std::filesystem::create_directory(folder.path() + "/velorin.ini");
    ProgramOptions options;
    options.windowsDirectory = folder.path();
    OpenWith(options);
    EXPECT_EQ(config->Edit1->Text(), "35");
    EXPECT_EQ(config->Edit2->Text(), "1");
}

} // namespace
