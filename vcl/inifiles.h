#pragma once
#include "port/platform.h"

#include <string>

namespace vcl {

// A profile file, by name; a bare name lives in the Windows directory.
class TIniFile {
public:
    explicit TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}
    // Values are read into a 1024-byte buffer: at most 1023 characters come back.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& fallback) const;
    // Throws "Unable to write to <file name>" when the system refuses the write.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Several keys of one section in order, as one write where the system allows it: either
    // all are stored or, with the same exception, none (on Windows those before a refused one
    // stay written).
    void WriteStrings(const std::string& section, const port::ProfileValues& values);
    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
};

} // namespace vcl
