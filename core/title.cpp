#include "core/title.h"

#include <cstddef>

namespace core {
namespace {

// Only A to Z are lowered: every byte of a UTF-8 sequence is 128 or above and passes through
// untouched, so the name stays valid UTF-8.
std::string LowerAscii(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

} // namespace

TitleSteps PortableTitleSteps() {
    return TitleSteps{
        [](std::string_view text) { return std::string(text); },
        LowerAscii,
    };
}

std::string ApplicationTitle(std::string_view programPath, const TitleSteps& steps,
                             bool backslashOnly) {
    const std::string path = steps.oemToAnsi(programPath);
    const std::size_t lastSeparator = path.find_last_of(backslashOnly ? "\\" : "\\/");
    std::string_view name(path);
    if (lastSeparator != std::string::npos) name.remove_prefix(lastSeparator + 1);
    name = name.substr(0, name.find('.'));
    if (name.empty()) return {};
    std::string title(name.substr(0, 1));
    title += steps.lowerCase(name.substr(1));
    return title;
}

} // namespace core
