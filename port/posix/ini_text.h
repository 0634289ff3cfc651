#pragma once
#include <optional>
#include <string>
#include <string_view>

// Reading and editing the bytes of a profile (INI) file, with no file I/O, so that every rule
// of the format can be checked on plain strings.
//
// A line is "[section]", "key=value", a ";" comment, or anything else (ignored). Names match
// regardless of ASCII case; blanks (spaces, tabs) around names and values do not count; LF and
// CRLF lines both read. When a section or key appears twice, the first one counts.
namespace port::ini {

// The value of key in the first section named section, blanks dropped and one pair of
// matching quotes taken off; nothing when the section or the key is absent.
std::optional<std::string_view> FindValue(std::string_view text, std::string_view section,
                                          std::string_view key);

// The file's new bytes after setting key to value in section: the key's first line is
// rewritten in place, a new key goes after the section's last key, a new section goes at the
// end. Every other byte is kept. Nothing when the names or the value cannot be stored as a line
// that reads back the same (a line break or NUL anywhere, '=' or a leading ';' or '[' in the
// key, ']' in the section, an empty name).
std::optional<std::string> SetValue(std::string_view text, std::string_view section,
                                    std::string_view key, std::string_view value);

} // namespace port::ini
