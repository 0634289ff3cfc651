/*
 * Reads and writes one profile file through the current platform object, looked up afresh on each
 * call; a read hands over the caller's fallback, while a write the platform reports as failed
 * becomes an Exception naming the file.
 */
#include "vcl/inifiles.h"

#include "port/platform.h"
#include "vcl/exception.h"

namespace vcl {

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
    return port::Current().getProfileString(section, key, fallback, 1024, fileName_);
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
    if (!port::Current().writeProfileString(section, key, value, fileName_))
        throw Exception("Unable to write to " + fileName_);
}

void TIniFile::WriteStrings(const std::string& section, const port::ProfileValues& values) {
    if (!port::Current().writeProfileStrings(section, values, fileName_))
        throw Exception("Unable to write to " + fileName_);
}

} // namespace vcl
