#pragma once

namespace settings {

// The file's name: a bare name, which the profile functions place in the Windows directory.
inline constexpr const char* FileName = "velorin.ini";
inline constexpr const char* Section = "data";

// Takes the five settings from the file, all or nothing: one empty or missing value leaves
// all five as they were. The speed converts before the amount; a value that is no whole
// number throws vcl::EConvertError. "back" is only ever switched on.
void LoadSettings();

} // namespace settings
