#pragma once
#include <stdexcept>
#include <string>

namespace vcl {

// The library's failures. ClassName names the kind in the last-resort report.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    virtual const char* ClassName() const { return "Exception"; }
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EConvertError"; }
};

} // namespace vcl
