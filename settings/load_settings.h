#pragma once
#include <cstddef>

namespace settings {

// The file's name: a bare name, which the profile functions place in the Windows directory.
inline constexpr const char* FileName = "velorin.ini";
inline constexpr const char* Section = "data";
// The room the dialog's reader asks for when it builds the file's path itself, to test whether
// the file exists: characters of the Windows directory, the terminating zero included.
inline constexpr std::size_t WindowsDirectoryRoom = 144;
// The room asked for when the folder does not fit into that one.
inline constexpr std::size_t LongestFolder = 32768;

// Takes the five settings from the file, all or nothing: one empty or missing value leaves
// all five as they were. The speed converts before the amount; a value that is no whole
// number throws vcl::EConvertError. "back" is only ever switched on.
void LoadSettings();

} // namespace settings
