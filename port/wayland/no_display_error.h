#pragma once
// Until the backends share one header for it: the same class the X11 backend throws.
#include <stdexcept>
#include <string>

namespace port {

class NoDisplayError : public std::runtime_error {
public:
    explicit NoDisplayError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace port
