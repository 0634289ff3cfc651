#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Splits a raw command line into items: codes 1 to 32 separate items, a pair of double quotes
// where an item would begin is skipped (an empty quoted item never counts), quotes inside an
// item open a stretch that runs to the next quote, and the quote characters are dropped. Codes
// 128 to 255 are ordinary characters. No length cap: a long item is read whole.
std::vector<std::string> SplitCommandLine(std::string_view line);

// Item 1 of a raw command line (item 0 is the program), or "" when there is none.
std::string FirstArgument(std::string_view rawLine);

// The same for arguments the system has already split (argv without argv[0]): the first
// non-empty one, which matches the raw rule for every line the raw rule would split alike.
std::string FirstArgument(const std::vector<std::string>& arguments);

} // namespace core
