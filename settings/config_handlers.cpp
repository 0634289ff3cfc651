// What the dialog does: reads the file into its controls, steps the two numbers, and OK,
// Cancel and Help.
#include "settings/config_form.h"

#include "core/settings.h"
#include "port/platform.h"
#include "settings/contact_form.h"
#include "settings/load_settings.h"
#include "vcl/application.h"
#include "vcl/inifiles.h"
#include "vcl/sysutils.h"

#include <cstdint>
#include <string>

namespace {

// The dialog's own limits: steps that would leave them are refused, never clamped.
constexpr std::int64_t MostStars = 255;
constexpr std::int64_t FastestSpeed = 50;
constexpr std::int64_t BigStep = 10;

// Reads the box as a whole number (a text that is none fails with the box unchanged), applies
// the step when allowed and writes the number back in plain decimal, stepped or not.
template <class Allowed> void StepBox(vcl::TEdit& box, std::int64_t step, Allowed allowed) {
    const std::int64_t value = vcl::StrToInt(box.Text());
    // In 64 bits: a number from the file may lie at either end of the 32-bit range.
    const std::int64_t next = allowed(value) ? value + step : value;
    box.SetText(vcl::IntToStr(static_cast<std::int32_t>(next)));
}

std::string YesNo(bool on) {
    return on ? "yes" : "no";
}

} // namespace

void Tconfig::FormCreate(vcl::TControl*) {
    auto& platform = port::Current();
    std::string folder = platform.windowsDirectory(settings::WindowsDirectoryRoom);
    // A folder that fills the room may have been cut, and one that does not fit comes back
    // empty: either would miss the user's file, and OK would then write the built-in values
    // over it. The test asks again for the whole folder.
    if (folder.empty() || folder.size() + 1 >= settings::WindowsDirectoryRoom)
        folder = platform.windowsDirectory(settings::LongestFolder);
    const std::string path = folder + platform.directorySeparator() + settings::FileName;
    if (folder.empty() || !platform.fileExists(path)) {
        Edit1->SetText(vcl::IntToStr(settings::amount));
        Edit2->SetText(vcl::IntToStr(settings::speed));
        if (settings::full == 1) CheckBox1->SetChecked(true);
        return;
    }
    // The texts go into the boxes as they are: the first step converts them.
    const vcl::TIniFile ini(settings::FileName);
    Edit1->SetText(ini.ReadString(settings::Section, "amount", ""));
    Edit2->SetText(ini.ReadString(settings::Section, "speed", ""));
    CheckBox1->SetChecked(ini.ReadString(settings::Section, "full", "") == "yes");
    CheckBox2->SetChecked(ini.ReadString(settings::Section, "fps", "") == "yes");
    CheckBox3->SetChecked(ini.ReadString(settings::Section, "back", "") == "yes");
}

void Tconfig::SpinButton1UpClick(vcl::TControl*) {
    StepBox(*Edit1, 1, [](std::int64_t n) { return n < MostStars; });
}

void Tconfig::SpinButton1DownClick(vcl::TControl*) {
    StepBox(*Edit1, -1, [](std::int64_t n) { return n > 0; });
}

void Tconfig::BitBtn2Click(vcl::TControl*) {
    StepBox(*Edit1, BigStep, [](std::int64_t n) { return n + BigStep < MostStars; });
}

void Tconfig::BitBtn1Click(vcl::TControl*) {
    StepBox(*Edit1, -BigStep, [](std::int64_t n) { return n - BigStep > 0; });
}

void Tconfig::SpinButton2UpClick(vcl::TControl*) {
    StepBox(*Edit2, 1, [](std::int64_t n) { return n < FastestSpeed; });
}

void Tconfig::SpinButton2DownClick(vcl::TControl*) {
    StepBox(*Edit2, -1, [](std::int64_t n) { return n > 0; });
}

void Tconfig::BitBtn4Click(vcl::TControl*) {
    StepBox(*Edit2, BigStep, [](std::int64_t n) { return n + BigStep < FastestSpeed; });
}

void Tconfig::BitBtn3Click(vcl::TControl*) {
    StepBox(*Edit2, -BigStep, [](std::int64_t n) { return n - BigStep > 0; });
}

void Tconfig::Button1Click(vcl::TControl*) {
    // One write for the five keys, so that a refusal cannot leave new numbers beside old
    // switches. It throws before the program ends: the dialog stays for another try.
    vcl::TIniFile ini(settings::FileName);
    ini.WriteStrings(settings::Section, {{"amount", Edit1->Text()},
                                         {"speed", Edit2->Text()},
                                         {"full", YesNo(CheckBox1->Checked())},
                                         {"fps", YesNo(CheckBox2->Checked())},
                                         {"back", YesNo(CheckBox3->Checked())}});
    vcl::Application->Terminate();
}

void Tconfig::Button2Click(vcl::TControl*) {
    vcl::Application->Terminate();
}

void Tconfig::Button3Click(vcl::TControl*) {
    if (Form2) Form2->Show();
}
