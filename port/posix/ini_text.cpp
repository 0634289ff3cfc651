#include "port/posix/ini_text.h"

#include <cstdint>
#include <vector>

namespace port::ini {

namespace {

// ---- Encodings ----

enum class Encoding { Bytes, Utf16Le, Utf16Be };

// A file's text: its mark, its body (UTF-8 for a UTF-16 file) and a last odd byte of a UTF-16
// file, which belongs to no character and is kept as it is.
struct Text {
    Encoding encoding = Encoding::Bytes;
    std::string_view mark;
    std::string body;
    std::string_view oddByte;
};

void AppendUtf8(std::string& out, std::uint32_t c) {
    auto put = [&](std::uint32_t byte) { out.push_back(static_cast<char>(byte)); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

// UTF-16 to UTF-8; a surrogate without its partner is written as its own three bytes, so that
// encoding the body again gives back the very same code units.
std::string DecodeUtf16(std::string_view bytes, bool littleEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) {
        const auto first = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
        const auto second = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1]));
        return littleEndian ? first | (second << 8) : (first << 8) | second;
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const std::uint32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, c);
    }
    return out;
}

// UTF-8 to UTF-16 code units; with lenient, the three-byte surrogates DecodeUtf16 writes are
// taken too. Nothing for text that is not UTF-8.
std::optional<std::vector<std::uint16_t>> Utf16Units(std::string_view text, bool lenient) {
    std::vector<std::uint16_t> units;
    units.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint32_t>(static_cast<unsigned char>(text[i]));
        std::size_t length = 1;
        std::uint32_t c = lead;
        std::uint32_t least = 0;
        if (lead >= 0xF0 && lead < 0xF5) {
            length = 4, c = lead & 0x07, least = 0x10000;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3, c = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2, c = lead & 0x1F, least = 0x80;
        } else if (lead >= 0x80) {
            return std::nullopt;
        }
        if (i + length > text.size()) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint32_t>(static_cast<unsigned char>(text[i + k]));
            if ((next & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (next & 0x3F);
        }
        if (c < least || c > 0x10FFFF) return std::nullopt;
        if (c >= 0xD800 && c < 0xE000 && !lenient) return std::nullopt;
        if (c >= 0x10000) {
            units.push_back(static_cast<std::uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(c));
        }
        i += length;
    }
    return units;
}

Text Decode(std::string_view file) {
    Text text;
    if (file.starts_with("\xEF\xBB\xBF")) {
        text.mark = file.substr(0, 3);
        text.body = std::string(file.substr(3));
    } else if (file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF")) {
        const bool little = file.front() == '\xFF';
        text.encoding = little ? Encoding::Utf16Le : Encoding::Utf16Be;
        text.mark = file.substr(0, 2);
        std::string_view units = file.substr(2);
        if (units.size() % 2 != 0) {
            text.oddByte = units.substr(units.size() - 1);
            units.remove_suffix(1);
        }
        text.body = DecodeUtf16(units, little);
    } else {
        text.body = std::string(file);
    }
    return text;
}

// The bytes of text with body in place of its own; nothing when body cannot be encoded.
std::optional<std::string> Encode(const Text& text, std::string_view body) {
    std::string out(text.mark);
    if (text.encoding == Encoding::Bytes) return out.append(body);
    const auto units = Utf16Units(body, true);
    if (!units) return std::nullopt;
    const bool little = text.encoding == Encoding::Utf16Le;
    for (const std::uint16_t unit : *units) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        out.push_back(little ? low : high);
        out.push_back(little ? high : low);
    }
    return out.append(text.oddByte);
}

// ---- Lines ----

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Names and values are C strings to the Windows functions.
std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

enum class LineKind { Other, Section, Key };

struct Line {
    std::size_t begin = 0;
    std::size_t contentEnd = 0; // before the line break
    std::size_t end = 0;        // after the line break, if any
    LineKind kind = LineKind::Other;
    std::string_view name;  // section or key name, trimmed, up to a NUL
    std::string_view value; // key value, trimmed, up to a NUL
    bool hasValue = false;  // the key's line has an '='
};

Line ClassifyLine(std::string_view text, std::size_t begin, std::size_t contentEnd,
                  std::size_t end) {
    Line line{begin, contentEnd, end, LineKind::Other, {}, {}, false};
    const std::string_view content = Trim(text.substr(begin, contentEnd - begin));
    if (content.empty() || content.front() == ';') return line;
    const std::size_t close = content.rfind(']');
    if (content.front() == '[' && close != std::string_view::npos) {
        line.kind = LineKind::Section;
        line.name = UpToNul(Trim(content.substr(1, close - 1)));
        return line;
    }
    const std::size_t equals = content.find('=');
    line.kind = LineKind::Key;
    line.name = UpToNul(Trim(content.substr(0, equals)));
    if (equals != std::string_view::npos) {
        line.hasValue = true;
        line.value = UpToNul(Trim(content.substr(equals + 1)));
    }
    return line;
}

// The line that starts at begin. Lines are taken one at a time, so that a file of many short
// lines costs no memory beyond its text.
Line LineAt(std::string_view text, std::size_t begin) {
    const std::size_t contentEnd = std::min(text.find_first_of("\r\n", begin), text.size());
    std::size_t end = contentEnd;
    if (end < text.size()) end += text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    return ClassifyLine(text, begin, contentEnd, end);
}

// The line after the first section line of that name, or nothing.
std::optional<std::size_t> SectionBody(std::string_view text, std::string_view section) {
    for (std::size_t at = 0; at < text.size();) {
        const Line line = LineAt(text, at);
        if (line.kind == LineKind::Section && SameName(line.name, section)) return line.end;
        at = line.end;
    }
    return std::nullopt;
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// Values are cut in the characters of the file's own encoding, as the Windows functions count
// them: bytes for a file of bytes (UTF-8 or not), UTF-16 units for a UTF-16 file. A cut never
// falls inside a character: a character that does not fit as a whole is left out.
std::size_t SequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF5) return 4;
    if (lead >= 0xE0 && lead < 0xF0) return 3;
    if (lead >= 0xC2 && lead < 0xE0) return 2;
    return 1;
}

bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The length in bytes of the longest start of value that takes at most room characters.
std::size_t FittingStart(std::string_view value, std::size_t room, Encoding encoding) {
    if (encoding == Encoding::Bytes) {
        if (room >= value.size()) return value.size();
        // Back to the start of a UTF-8 character the cut would split.
        std::size_t start = room;
        while (start > 0 && room - start < 3 && IsContinuation(value[start])) --start;
        const auto lead = static_cast<unsigned char>(value[start]);
        if (start < room && start + SequenceLength(lead) > room) return start;
        return room;
    }
    // The body of a UTF-16 file is UTF-8 made from it: four bytes are two units, others one.
    std::size_t at = 0, units = 0;
    while (at < value.size()) {
        const std::size_t length =
            std::min(SequenceLength(static_cast<unsigned char>(value[at])), value.size() - at);
        const std::size_t weight = length == 4 ? 2 : 1;
        if (units + weight > room) break;
        units += weight;
        at += length;
    }
    return at;
}

std::size_t Characters(std::string_view value, Encoding encoding) {
    if (encoding == Encoding::Bytes) return value.size();
    std::size_t at = 0, units = 0;
    while (at < value.size()) {
        const std::size_t length =
            std::min(SequenceLength(static_cast<unsigned char>(value[at])), value.size() - at);
        units += length == 4 ? 2 : 1;
        at += length;
    }
    return units;
}

// One pair of matching quotes comes off. The Windows functions take the closing quote off
// what fitted into the buffer only when the whole value after the opening quote fitted
// (terminator included), so a quoted value exactly one character too long loses its last
// character instead.
std::string CutToBuffer(std::string_view value, std::size_t bufferSize, Encoding encoding) {
    if (bufferSize == 0) return {};
    const std::size_t room = bufferSize - 1;
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
        const std::string_view inside = value.substr(1, value.size() - 2);
        const std::size_t characters = Characters(inside, encoding);
        if (characters < room) return std::string(inside);
        const std::size_t kept = characters == room ? room - 1 : room;
        return std::string(inside.substr(0, FittingStart(inside, kept, encoding)));
    }
    return std::string(value.substr(0, FittingStart(value, room, encoding)));
}

bool HasLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool CanStore(std::string_view section, std::string_view key, std::string_view value) {
    if (section.empty() || key.empty()) return false;
    if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value)) {
        return false;
    }
    if (section.find(']') != std::string_view::npos) return false;
    if (key.find('=') != std::string_view::npos) return false;
    return key.front() != ';' && key.front() != '[';
}

// Lines added to a file follow its first line break.
std::string_view LineBreakOf(std::string_view text) {
    const std::size_t newline = text.find_first_of("\r\n");
    if (newline == std::string_view::npos || text[newline] == '\n') return "\n";
    return text.compare(newline, 2, "\r\n") == 0 ? "\r\n" : "\r";
}

// What ends an unterminated last line before more lines follow it; a lone CR at the end of a
// CR LF file gets its LF.
std::string_view BreakAfterLastLine(std::string_view text, std::string_view lineBreak) {
    if (text.empty() || text.back() == '\n') return "";
    if (text.back() == '\r') return lineBreak == "\r\n" ? "\n" : "";
    return lineBreak;
}

// Nothing when more of the file follows text and the edit would need to see it.
std::optional<std::string> EditedBody(std::string_view text, std::string_view section,
                                      std::string_view key, std::string_view value, bool more) {
    const std::string_view lineBreak = LineBreakOf(text);
    const std::optional<std::size_t> body = SectionBody(text, section);
    std::string result(text);

    if (!body) {
        if (more) return std::nullopt;
        if (!text.empty()) {
            result.append(BreakAfterLastLine(text, lineBreak)).append(lineBreak);
        }
        result.append("[").append(section).append("]").append(lineBreak);
        result.append(key).append("=").append(value).append(lineBreak);
        return result;
    }

    std::size_t insertAt = *body;
    bool sectionEnds = false;
    for (std::size_t at = *body; at < text.size();) {
        const Line line = LineAt(text, at);
        at = line.end;
        if (line.kind == LineKind::Section) {
            sectionEnds = true;
            break;
        }
        if (line.kind != LineKind::Key) continue;
        if (SameName(line.name, key)) {
            // As the Windows functions do, a line that already holds the value stays as it is,
            // blanks and all.
            if (line.hasValue && line.value == value) return result;
            std::string replacement(line.name);
            replacement.append("=").append(value);
            result.replace(line.begin, line.contentEnd - line.begin, replacement);
            return result;
        }
        insertAt = line.end;
    }
    // The key may be further on, in what is not here.
    if (more && !sectionEnds) return std::nullopt;

    std::string added;
    if (insertAt == text.size()) added.append(BreakAfterLastLine(text, lineBreak));
    added.append(key).append("=").append(value).append(lineBreak);
    result.insert(insertAt, added);
    return result;
}

} // namespace

std::optional<std::string> FindValue(std::string_view file, std::string_view section,
                                     std::string_view key, std::size_t bufferSize) {
    section = UpToNul(Trim(section));
    key = UpToNul(Trim(key));
    const Text text = Decode(file);
    const std::string_view body = text.body;
    const std::optional<std::size_t> start = SectionBody(body, section);
    if (!start) return std::nullopt;
    for (std::size_t at = *start; at < body.size();) {
        const Line line = LineAt(body, at);
        at = line.end;
        if (line.kind == LineKind::Section) break;
        if (line.kind == LineKind::Key && SameName(line.name, key)) {
            if (!line.hasValue) return std::nullopt;
            return CutToBuffer(line.value, bufferSize, text.encoding);
        }
    }
    return std::nullopt;
}

std::optional<std::string> SetValue(std::string_view file, std::string_view section,
                                    std::string_view key, std::string_view value, bool more) {
    section = Trim(section);
    key = Trim(key);
    if (!CanStore(section, key, value)) return std::nullopt;
    const Text text = Decode(file);
    if (text.encoding != Encoding::Bytes) {
        // A value may hold the lone surrogates a read of the file gave, so that what was read
        // can be written back.
        if (!Utf16Units(section, false) || !Utf16Units(key, false) || !Utf16Units(value, true))
            return std::nullopt;
    }
    const std::optional<std::string> body = EditedBody(text.body, section, key, value, more);
    if (!body) return std::nullopt;
    return Encode(text, *body);
}

std::size_t WholeLines(std::string_view start) {
    const Text text = Decode(start);
    const std::string_view body = text.body;
    // A CR at the very end may be the first half of a CR LF.
    std::size_t end = body.find_last_of('\n');
    const std::size_t cr = body.substr(0, body.size() - (body.ends_with('\r') ? 1 : 0)).rfind('\r');
    if (end == std::string_view::npos || (cr != std::string_view::npos && cr > end)) end = cr;
    if (end == std::string_view::npos) return 0;
    const std::string_view lines = body.substr(0, end + 1);
    if (text.encoding == Encoding::Bytes) return text.mark.size() + lines.size();
    return text.mark.size() + 2 * Utf16Units(lines, true)->size();
}

} // namespace port::ini
