#pragma once
#include "hack/hack_options.h"

#include <string>
#include <string_view>

namespace hack {

// The hack's start on the current platform: the settings from velorin.ini with the options
// over them, then its form in the application object. false with a line for the user when
// velorin.ini holds a value that is no number; the application is then not made.
bool StartHack(const HackOptions& options, std::string& error);

// Starts, runs the loop until the end and tears down; the exit code (1 after an error, which
// goes to standard error).
int RunHack(const HackOptions& options);

// A line on standard error that names the hack once, whether or not the message does already.
void ReportError(std::string_view message);

} // namespace hack
