#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Reading and editing the bytes of a profile (INI) file, with no file I/O, so that every rule
// of the format can be checked on plain strings. The rules are those of the Windows profile
// functions, so that one file reads the same on both systems:
//
// - A byte-order mark is dropped: after a UTF-8 one the text is UTF-8, after a UTF-16 one (LE
//   or BE) the text is decoded to UTF-8 and an edit is written back in UTF-16. Without a mark
//   the bytes are taken as they are.
// - A line ends at LF, CR LF or a lone CR. Blanks are space, tab, VT, FF and SUB (0x1A); they
//   do not count around names and values.
// - "[name]" starts a section; the last "]" on the line closes the name. A line with "[" and no
//   "]" is no section line. A line starting with ";" is a comment. Any other line is a key:
//   "key=value", or a key without a value when it has no "=".
// - Names match regardless of ASCII case and end at a NUL byte, as do values. When a section
//   or a key appears twice, the first one counts.
namespace port::ini {

// The value of key in the first section named section, blanks dropped and one pair of
// matching quotes taken off, cut as GetPrivateProfileString cuts it for a buffer of
// bufferSize characters (at most bufferSize - 1 come back): bytes in a file of bytes, UTF-16
// units in a UTF-16 file, never half a character. Nothing when the section or the key is
// absent, or the key's line has no "=".
std::optional<std::string> FindValue(std::string_view file, std::string_view section,
                                     std::string_view key, std::size_t bufferSize);

// The file's new bytes after setting key to value in section: the key's first line is
// rewritten in place (and left as it is when it holds that value already), a new key goes
// after the section's last key, a new section goes at the end. Every other byte is kept.
// Nothing when the names or the value cannot be stored as one line under those names (a line
// break or NUL anywhere, '=' or a leading ';' or '[' in the key, ']' in the section, an empty
// name, or text that is not UTF-8 for a UTF-16 file). The value is stored as given; as with
// the Windows functions, blanks at its ends and one pair of quotes around it are dropped
// again by a read.
// With more, file is only the start of the file, cut after a line (see WholeLines), and an
// edit that would need the rest (a key not found in a section that goes on past the start, a
// new section) gives nothing.
std::optional<std::string> SetValue(std::string_view file, std::string_view section,
                                    std::string_view key, std::string_view value,
                                    bool more = false);

// How many bytes of start, the first bytes of a longer file, make whole lines: up to and with
// its last line break, in the file's encoding; 0 when it holds no line break.
std::size_t WholeLines(std::string_view start);

} // namespace port::ini
