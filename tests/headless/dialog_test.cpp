// The configuration dialog's buttons, close box and keyboard, driven as a person drives them.
#include "dialog_fixture.h"
#include "settings/contact_form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

using dialog_testing::Dialog;
using dialog_testing::IniWith;
using testing_program::ProgramOptions;
namespace vk = port::vk;
namespace mod = port::mod;

namespace {

// ---- OK, Cancel, Help and the close box ----

TEST_F(Dialog, OkWritesTheFileAndEnds) {
    // With no file to read, the dialog starts from its built-in values, and OK writes all five of
    // them out.
    Open();
    run().click(*config->Button1);
    EXPECT_TRUE(run().ended());
    EXPECT_TRUE(run().messageTexts().empty());
#ifdef _WIN32
    // The two builds differ here only in their line ends.
    EXPECT_EQ(run().iniFile(),
              "[data]\r\namount=35\r\nspeed=1\r\nfull=no\r\nfps=no\r\nback=no\r\n");
#else
    EXPECT_EQ(run().iniFile(), "[data]\namount=35\nspeed=1\nfull=no\nfps=no\nback=no\n");
#endif
}

TEST_F(Dialog, OkWritesTheBoxTextsAsTheyStandAndTheSwitches) {
    // "+7" must come back as typed, not as 7, because OK stores the text of the box. Two switches
    // are clicked into their opposites and the third is left alone, so a mix-up between them would
    // show in the file.
    Open(IniWith("+7", "3", "yes", "no", "yes"));
    run().click(*config->CheckBox2);
    run().click(*config->CheckBox1);
    run().click(*config->Button1);
    EXPECT_TRUE(run().ended());
#ifndef _WIN32
    EXPECT_EQ(run().iniFile(), IniWith("+7", "3", "no", "yes", "yes"));
#endif
}

TEST_F(Dialog, ARefusedWriteIsReportedAndTheDialogStays) {
    testing_program::TemporaryFolder folder;
    const std::string plainFile = folder.path() + "/plain";
    std::ofstream(plainFile) << "not a folder";
    ProgramOptions options;
    // A path below a plain file can be neither opened nor created, even by root, so the write
    // fails whoever runs the test. Reading fails in the same way, which is why the box shows the
    // built-in 35.
    options.windowsDirectory = plainFile + "/windows";
    OpenWith(options);
    EXPECT_EQ(config->Edit1->Text(), "35");

    run().click(*config->Button1);
    EXPECT_EQ(run().messageTexts(), std::vector<std::string>{"Unable to write to velorin.ini."});
    EXPECT_FALSE(run().ended());
    EXPECT_TRUE(config->Visible());
    // After the refused write the dialog must still work, so Cancel has to end it.
    run().click(*config->Button2);
    EXPECT_TRUE(run().ended());
}

#ifndef _WIN32
// The file's permission decides, as the system decides for the Windows build (whose run under
// Wine is tested with Wine): root may write any file.
TEST_F(Dialog, AReadOnlyFileIsNotReplaced) {
    testing_program::TemporaryFolder folder;
    const std::string path = folder.path() + "/velorin.ini";
    const std::string before = IniWith("200", "7");
    std::ofstream(path, std::ios::binary) << before;
    // The file can be read but not written, while its folder stays writable. A new file could
    // therefore be put in its place, and the test makes sure that this does not happen.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    ProgramOptions options;
    options.windowsDirectory = folder.path();
    OpenWith(options);
    EXPECT_EQ(config->Edit1->Text(), "200");

    // A changed number makes the old and the new contents differ, so the file shows whether it was
    // written.
    config->Edit1->SetText("201");
    run().click(*config->Button1);
    std::ifstream in(path, std::ios::binary);
    const std::string after(std::istreambuf_iterator<char>(in), {});
    // Root passes the permission check, so for root the write has to succeed. For other users the
    // refusal must be reported and the old bytes kept.
    if (::geteuid() == 0) {
        EXPECT_TRUE(run().ended());
        EXPECT_EQ(after, IniWith("201", "7"));
    } else {
        EXPECT_EQ(run().messageTexts(),
                  std::vector<std::string>{"Unable to write to velorin.ini."});
        EXPECT_FALSE(run().ended());
        EXPECT_EQ(after, before);
    }
    std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

// A Windows directory longer than the room of the dialog's own existence test: the dialog
// still finds the file, so OK keeps what it holds instead of writing the built-in values.
TEST_F(Dialog, AFileInALongFolderIsFoundAndKept) {
    testing_program::TemporaryFolder folder;
    // Each turn adds a separator and 60 letters until the path is longer than 260 characters.
    // Single names stay short because file systems commonly limit a name to 255 bytes.
    std::filesystem::path deep = folder.path();
    while (deep.string().size() <= 260) deep /= std::string(60, 'd');
    std::filesystem::create_directories(deep);
    // The numbers and the first switch differ from the built-in 35, 1 and "no", so falling back to
    // those would show both in the dialog and in the file written by OK.
    const std::string before = IniWith("77", "9", "yes");
    std::ofstream((deep / "velorin.ini").string(), std::ios::binary) << before;
    ProgramOptions options;
    options.windowsDirectory = deep.string();
    OpenWith(options);
    EXPECT_EQ(config->Edit1->Text(), "77");
    EXPECT_EQ(config->Edit2->Text(), "9");
    EXPECT_TRUE(config->CheckBox1->Checked());

    run().click(*config->Button1);
    EXPECT_TRUE(run().ended());
    std::ifstream in(deep / "velorin.ini", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

#endif

TEST_F(Dialog, CancelEndsWithoutWriting) {
    Open();
    run().click(*config->Button2);
    EXPECT_TRUE(run().ended());
    // No value means that no file was made, which is different from an empty one.
    EXPECT_EQ(run().iniFile(), std::nullopt);
}

TEST_F(Dialog, TheCloseBoxEndsWithoutWriting) {
    Open();
    run().closeBox(config->Handle());
    EXPECT_TRUE(run().ended());
    EXPECT_EQ(run().iniFile(), std::nullopt);
}

// The press belongs to Cancel. Letting go over Help clicks neither: the run goes on and the
// contact window stays hidden.
TEST_F(Dialog, AButtonLetGoOffItDoesNotClick) {
    Open();
    run().pressLeft(run().centreOf(*config->Button2));
    run().moveTo(run().centreOf(*config->Button3));
    run().releaseLeft();
    EXPECT_FALSE(run().ended());
    EXPECT_FALSE(Form2->Visible());
}

TEST_F(Dialog, HelpShowsTheOneContactWindowOnTop) {
    Open();
    // The contact window exists from the start and is merely hidden, so its pointer can be used
    // before Help is pressed.
    ASSERT_NE(Form2, nullptr);
    EXPECT_FALSE(Form2->Visible());
    // The second press finds the window already visible. It must come to the top again without a
    // second one being made, which the count by caption checks afterwards.
    for (int press = 0; press < 2; ++press) {
        run().click(*config->Button3);
        EXPECT_TRUE(Form2->Visible());
        EXPECT_EQ(run().platform().topWindow(), Form2->Handle());
    }
    int contactWindows = 0;
    for (const port::WindowId id : run().platform().windows())
        if (run().platform().window(id).caption == "Contact Info") ++contactWindows;
    EXPECT_EQ(contactWindows, 1);
    EXPECT_FALSE(run().ended());

    // Closing this window just hides it, while the close box of the dialog ends the run.
    run().closeBox(Form2->Handle());
    EXPECT_FALSE(Form2->Visible());
    EXPECT_FALSE(run().ended());
    EXPECT_TRUE(config->Visible());
}

// ---- The keyboard ----

std::string FocusedName() {
    return config->ActiveControl() ? config->ActiveControl()->Name : "(none)";
}

TEST_F(Dialog, TabVisitsTheButtonsThenTheSwitchesInGroupOrder) {
    Open();
    EXPECT_EQ(FocusedName(), "Button1");
    std::vector<std::string> visited;
    // Ten presses go once round: the nine other stops and back to OK. The number boxes and spin
    // buttons are not among the stops, and the three switches come in the reverse order of their
    // numbers.
    for (int i = 0; i < 10; ++i) {
        run().key(vk::Tab);
        visited.push_back(FocusedName());
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"Button2", "BitBtn1", "BitBtn2", "BitBtn3",
                                                 "BitBtn4", "Button3", "CheckBox3", "CheckBox2",
                                                 "CheckBox1", "Button1"}));
    run().key(vk::Tab, mod::Shift);
    EXPECT_EQ(FocusedName(), "CheckBox1");
}

TEST_F(Dialog, SpaceTogglesTheFocusedSwitch) {
    Open();
    // CheckBox3 is the seventh stop after OK. The check that follows catches a changed tab order
    // before it can mislead the rest of the test.
    for (int i = 0; i < 7; ++i) run().key(vk::Tab);
    ASSERT_EQ(FocusedName(), "CheckBox3");
    run().key(vk::Space);
    EXPECT_TRUE(config->CheckBox3->Checked());
    EXPECT_FALSE(config->CheckBox2->Checked());
    EXPECT_FALSE(config->CheckBox1->Checked());
    run().key(vk::Space);
    EXPECT_FALSE(config->CheckBox3->Checked());
}

TEST_F(Dialog, ASwitchTogglesOnAClickOverIt) {
    Open();
    run().click(*config->CheckBox3);
    EXPECT_TRUE(config->CheckBox3->Checked());
    EXPECT_EQ(FocusedName(), "CheckBox3");
    // A press on the switch that is released over the picture must leave it ticked, as a toggle
    // takes both halves of the click.
    run().pressLeft(run().centreOf(*config->CheckBox3));
    run().moveTo(run().centreOf(*config->Image1));
    run().releaseLeft();
    EXPECT_TRUE(config->CheckBox3->Checked());
}

TEST_F(Dialog, SpacePressesTheFocusedButtonAndClicksItOnRelease) {
    Open();
    // Three stops after OK is the button that adds ten stars. The number is still 35 while the key
    // is down and becomes 45 when it comes up.
    for (int i = 0; i < 3; ++i) run().key(vk::Tab);
    ASSERT_EQ(FocusedName(), "BitBtn2");
    run().keyDown(vk::Space);
    EXPECT_EQ(config->Edit1->Text(), "35");
    run().keyUp(vk::Space);
    EXPECT_EQ(config->Edit1->Text(), "45");
}

TEST_F(Dialog, EnterPressesOnlyTheFocusedButton) {
    Open();
    for (int i = 0; i < 3; ++i) run().key(vk::Tab);
    run().key(vk::Return);
    EXPECT_EQ(config->Edit1->Text(), "45");
    // Four more stops lead from BitBtn2 to CheckBox3. Enter there must neither toggle the switch
    // nor fall through to OK, which would write the file and end the run.
    for (int i = 0; i < 4; ++i) run().key(vk::Tab);
    ASSERT_EQ(FocusedName(), "CheckBox3");
    run().key(vk::Return);
    EXPECT_FALSE(config->CheckBox3->Checked());
    EXPECT_FALSE(run().ended());
    EXPECT_EQ(run().iniFile(), std::nullopt);
}

TEST_F(Dialog, EnterOnTheDialogAsItOpensPressesOk) {
    Open();
    // OK has the focus when the dialog opens, so Enter reaches it without a Tab.
    run().key(vk::Return);
    EXPECT_TRUE(run().ended());
    EXPECT_NE(run().iniFile(), std::nullopt);
}

TEST_F(Dialog, EscapePressesNothing) {
    Open();
    // Even with the focus on Cancel, Escape must not press it.
    run().key(vk::Tab); // onto Cancel
    run().key(vk::Escape);
    EXPECT_FALSE(run().ended());
    EXPECT_TRUE(config->Visible());
    EXPECT_TRUE(run().messageTexts().empty());
}

// A letter and its visible effects: O writes and ends, C ends without a file, and H just shows the
// contact window.
struct AcceleratorCase {
    char key;
    bool ends;
    bool writes;
    bool showsHelp;
};

void PrintTo(const AcceleratorCase& c, std::ostream* out) {
    *out << "'" << c.key << "'";
}

class Accelerators : public Dialog, public ::testing::WithParamInterface<AcceleratorCase> {};

TEST_P(Accelerators, TheLetterClicksItsButton) {
    const AcceleratorCase& c = GetParam();
    Open();
    run().key(vk::Tab); // away from OK, so that only the letter can press it
    // The letter is sent without a modifier, so it has to work without Alt while a button has the
    // focus.
    run().key(static_cast<std::uint32_t>(c.key));
    EXPECT_EQ(run().ended(), c.ends);
    EXPECT_EQ(run().iniFile().has_value(), c.writes);
    EXPECT_EQ(Form2->Visible(), c.showsHelp);
}

INSTANTIATE_TEST_SUITE_P(Dialog, Accelerators,
                         ::testing::Values(AcceleratorCase{'O', true, true, false},
                                           AcceleratorCase{'C', true, false, false},
                                           AcceleratorCase{'H', false, false, true}),
                         [](const ::testing::TestParamInfo<AcceleratorCase>& param) {
                             return std::string(1, param.param.key);
                         });

} // namespace
