// Message boxes: nobody is there to read them, so each is recorded for the test and answered
// with OK at once. No window appears, so nothing queued for the program's windows is touched.
#include "port/headless/headless_platform.h"

namespace port {

std::int32_t HeadlessPlatform::messageBox(WindowId owner, std::string_view text,
                                          std::string_view caption, std::uint32_t flags) {
    messageBoxes_.push_back({owner, std::string(text), std::string(caption), flags});
    return mb::IdOk;
}

} // namespace port
