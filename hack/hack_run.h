#pragma once
#include "hack/hack_options.h"

#include <string>
#include <string_view>

namespace hack {

// The hack's start on the current platform: the settings from its options alone, each one not
// given at its built-in value (what the settings program shows for an option it does not pass),
// then its form in the application object. velorin.ini is the saver's, not the hack's.
void StartHack(const HackOptions& options);

// Starts, runs the loop until the end and tears down; the exit code (1 after an error, which
// goes to standard error).
int RunHack(const HackOptions& options);

// A line on standard error that names the hack once, whether or not the message does already.
void ReportError(std::string_view message);

} // namespace hack
