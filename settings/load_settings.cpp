/*
 * Fetches the file's five values as text and converts them into the shared settings once none is
 * empty, using the keys and yes or no words the dialog writes.
 */
#include "settings/load_settings.h"

#include "core/settings.h"
#include "vcl/inifiles.h"
#include "vcl/sysutils.h"

#include <string>

namespace settings {

void LoadSettings() {
    std::string amountText, speedText, fullText, fpsText, backText;
    {
        vcl::TIniFile ini(FileName);
        amountText = ini.ReadString(Section, "amount", "");
        speedText = ini.ReadString(Section, "speed", "");
        fullText = ini.ReadString(Section, "full", "");
        fpsText = ini.ReadString(Section, "fps", "");
        backText = ini.ReadString(Section, "back", "");
    }
    if (amountText.empty() || speedText.empty() || fullText.empty() || fpsText.empty() ||
        backText.empty())
        return;
    // A bad speed throws before anything is stored, a bad amount after speed is.
    speed = vcl::StrToInt(speedText);
    amount = vcl::StrToInt(amountText);
    // Only the exact text counts as on: "Yes" or "1" gives 0.
    full = fullText == "yes" ? 1 : 0;
    fps = fpsText == "yes" ? 1 : 0;
    if (backText == "yes") back = 1;
}

} // namespace settings
