#include "port/posix/ini_text.h"

#include <cstddef>
#include <vector>

namespace port::ini {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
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
    std::size_t contentEnd = 0; // before the CR LF, LF or final lone CR
    std::size_t end = 0;        // after the line break, if any
    LineKind kind = LineKind::Other;
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // key value, trimmed
};

Line ClassifyLine(std::string_view text, std::size_t begin, std::size_t contentEnd,
                  std::size_t end) {
    Line line{begin, contentEnd, end, LineKind::Other, {}, {}};
    const std::string_view content = Trim(text.substr(begin, contentEnd - begin));
    if (content.empty() || content.front() == ';') return line;
    if (content.front() == '[') {
        const std::string_view inside = content.substr(1);
        line.kind = LineKind::Section;
        line.name = Trim(inside.substr(0, inside.find(']')));
        return line;
    }
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) return line;
    line.kind = LineKind::Key;
    line.name = Trim(content.substr(0, equals));
    line.value = Trim(content.substr(equals + 1));
    return line;
}

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t newline = text.find('\n', begin);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
        std::size_t contentEnd = newline == std::string_view::npos ? text.size() : newline;
        if (contentEnd > begin && text[contentEnd - 1] == '\r') --contentEnd;
        lines.push_back(ClassifyLine(text, begin, contentEnd, end));
        begin = end;
    }
    return lines;
}

std::string_view WithoutQuotes(std::string_view value) {
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\'')) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Where the first section of that name starts in lines, or lines.size().
std::size_t FindSection(const std::vector<Line>& lines, std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind == LineKind::Section && SameName(lines[i].name, section)) return i;
    }
    return lines.size();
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

// Lines added to a file follow its first line: CR LF there means a CR LF file.
std::string_view LineBreakOf(std::string_view text) {
    const std::size_t newline = text.find('\n');
    if (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r') {
        return "\r\n";
    }
    return "\n";
}

// What ends an unterminated last line before more lines follow it.
std::string_view BreakAfterLastLine(std::string_view text, std::string_view lineBreak) {
    if (text.empty() || text.back() == '\n') return "";
    return text.back() == '\r' ? "\n" : lineBreak;
}

} // namespace

std::optional<std::string_view> FindValue(std::string_view text, std::string_view section,
                                          std::string_view key) {
    section = Trim(section);
    key = Trim(key);
    const std::vector<Line> lines = SplitLines(text);
    for (std::size_t i = FindSection(lines, section) + 1; i < lines.size(); ++i) {
        if (lines[i].kind == LineKind::Section) break;
        if (lines[i].kind == LineKind::Key && SameName(lines[i].name, key)) {
            return WithoutQuotes(lines[i].value);
        }
    }
    return std::nullopt;
}

std::optional<std::string> SetValue(std::string_view text, std::string_view section,
                                    std::string_view key, std::string_view value) {
    section = Trim(section);
    key = Trim(key);
    if (!CanStore(section, key, value)) return std::nullopt;

    const std::vector<Line> lines = SplitLines(text);
    const std::string_view lineBreak = LineBreakOf(text);
    const std::size_t sectionLine = FindSection(lines, section);
    std::string result(text);

    if (sectionLine == lines.size()) {
        if (!text.empty()) {
            result.append(BreakAfterLastLine(text, lineBreak)).append(lineBreak);
        }
        result.append("[").append(section).append("]").append(lineBreak);
        result.append(key).append("=").append(value).append(lineBreak);
        return result;
    }

    std::size_t insertAfter = sectionLine;
    for (std::size_t i = sectionLine + 1; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.kind == LineKind::Section) break;
        if (line.kind != LineKind::Key) continue;
        if (SameName(line.name, key)) {
            std::string replacement(line.name);
            replacement.append("=").append(value);
            result.replace(line.begin, line.contentEnd - line.begin, replacement);
            return result;
        }
        insertAfter = i;
    }

    const Line& previous = lines[insertAfter];
    std::string added;
    if (previous.end == text.size()) added.append(BreakAfterLastLine(text, lineBreak));
    added.append(key).append("=").append(value).append(lineBreak);
    result.insert(previous.end, added);
    return result;
}

} // namespace port::ini
