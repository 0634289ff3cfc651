// The command-line splitter and the first-argument rule against a reference written as the
// rule reads: one pass, a flag for "inside quotes". And a round trip: arguments quoted into a
// line come back out of it.
#include "core/cmdline.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool Separates(char c) {
    return static_cast<unsigned char>(c) >= 1 && static_cast<unsigned char>(c) <= 32;
}

std::vector<std::string> ReferenceSplit(std::string_view line) {
    line = line.substr(0, line.find('\0')); // the line is a C string
    std::vector<std::string> items;
    std::size_t i = 0;
    for (;;) {
        // Separators and empty pairs of quotes, in any mix, before an item.
        for (;;) {
            while (i < line.size() && Separates(line[i])) ++i;
            if (i + 1 < line.size() && line[i] == '"' && line[i + 1] == '"') {
                i += 2;
                continue;
            }
            break;
        }
        if (i == line.size()) return items;
        std::string item;
        bool quoted = false;
        for (; i < line.size() && (quoted || !Separates(line[i])); ++i) {
            if (line[i] == '"') {
                quoted = !quoted;
            } else {
                item += line[i];
            }
        }
        if (item.empty()) return items; // a lone quote at the end
        items.push_back(item);
    }
}

[[noreturn]] void Fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "cmdline: %s for a line of %zu bytes\n", what, input.size());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);

    const std::vector<std::string> items = core::SplitCommandLine(line);
    if (items != ReferenceSplit(line)) Fail("the split differs from the reference", line);
    for (const std::string& item : items) {
        if (item.empty() || item.find('"') != std::string::npos ||
            item.find('\0') != std::string::npos)
            Fail("an item is empty or holds a quote or a NUL", line);
    }
    const std::string first = items.size() > 1 ? items[1] : std::string();
    if (core::FirstArgument(line) != first) Fail("the first argument differs", line);
    // What the system splits alike gives the same first argument from argv.
    if (!items.empty() &&
        core::FirstArgument(std::vector<std::string>(items.begin() + 1, items.end())) != first)
        Fail("the first argument from argv differs", line);

    // The input as arguments (split at newlines), each quoted into a line after the program:
    // every one that is not empty comes back whole, spaces and all.
    std::vector<std::string> arguments;
    std::string quotedLine = "velorin";
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find('\n', start);
        if (end == std::string_view::npos) end = line.size();
        std::string argument;
        for (const char c : line.substr(start, end - start)) {
            if (c != '"' && c != '\0') argument += c;
        }
        if (!argument.empty()) {
            arguments.push_back(argument);
            quotedLine += " \"" + argument + "\"";
        }
        start = end + 1;
    }
    std::vector<std::string> expected{"velorin"};
    expected.insert(expected.end(), arguments.begin(), arguments.end());
    if (core::SplitCommandLine(quotedLine) != expected)
        Fail("quoted arguments did not survive", line);
    return 0;
}
