#pragma once
#include <stdexcept>
#include <string>

namespace port {

// A backend could not reach its display (or a window it was told to use); the message is what
// the user is shown. The backend list tries the next backend on it.
class NoDisplayError : public std::runtime_error {
public:
    explicit NoDisplayError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace port
