#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace core {

// The system's two character steps of the title rule. Windows supplies its own OEM-to-ANSI and
// lower-casing; elsewhere the path is kept as it is and only ASCII letters are lowered, so that
// a UTF-8 name is never broken.
struct TitleSteps {
    std::function<std::string(std::string_view)> oemToAnsi;
    std::function<std::string(std::string_view)> lowerCase;
};
TitleSteps PortableTitleSteps();

// The application title from the program file's path: the name after the last folder
// separator, cut at its first full stop, every character after the first lowered.
// backslashOnly: on Windows only "\" separates folders; elsewhere "/" counts too.
std::string ApplicationTitle(std::string_view programPath, const TitleSteps& steps,
                             bool backslashOnly);

} // namespace core
