// The settings file's text reader and writer against any bytes: every key a small reference
// reader finds reads the same through ours; writing a key refuses exactly what the rules
// refuse, reads back as written, keeps every other key's value and leaves the bytes outside
// the key's section as they were.
#include "port/posix/ini_text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// ---- The reference: the same rules, written as plainly as they are said ----

bool Blank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1A';
}

std::string Trimmed(std::string s) {
    std::size_t first = 0;
    while (first < s.size() && Blank(s[first])) ++first;
    std::size_t last = s.size();
    while (last > first && Blank(s[last - 1])) --last;
    return s.substr(first, last - first);
}

std::string CString(const std::string& s) {
    return std::string(s.c_str());
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
}

struct Key {
    std::string name;
    bool hasValue = false;
    std::string value;
};

struct Section {
    std::string name;
    std::size_t begin = 0; // byte offset of its header line
    std::size_t end = 0;   // byte offset of the next header line, or the end of the text
    std::vector<Key> keys;
};

// Sections of a text without a mark (the keys before the first header belong to none).
std::vector<Section> Sections(const std::string& text) {
    std::vector<Section> sections;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lineBegin = at;
        std::string line;
        while (at < text.size() && text[at] != '\r' && text[at] != '\n') line += text[at++];
        if (at < text.size() && text[at] == '\r') {
            ++at;
            if (at < text.size() && text[at] == '\n') ++at;
        } else if (at < text.size()) {
            ++at;
        }
        line = Trimmed(line);
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[' && line.find(']') != std::string::npos) {
            if (!sections.empty()) sections.back().end = lineBegin;
            Section s;
            s.name = CString(Trimmed(line.substr(1, line.rfind(']') - 1)));
            s.begin = lineBegin;
            sections.push_back(s);
            continue;
        }
        if (sections.empty()) continue;
        Key k;
        const std::size_t eq = line.find('=');
        k.name = CString(Trimmed(line.substr(0, eq)));
        if (eq != std::string::npos) {
            k.hasValue = true;
            k.value = CString(Trimmed(line.substr(eq + 1)));
        }
        sections.back().keys.push_back(k);
    }
    if (!sections.empty()) sections.back().end = text.size();
    return sections;
}

const Section* FirstSection(const std::vector<Section>& sections, const std::string& name) {
    for (const Section& s : sections)
        if (Lower(s.name) == Lower(name)) return &s;
    return nullptr;
}

// What a 1024-byte buffer gets of a stored value.
// As many bytes as fit into room, but never the start of a UTF-8 character without its end.
std::string Start(const std::string& s, std::size_t room) {
    if (s.size() <= room) return s;
    std::size_t cut = room;
    if ((static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) {
        for (std::size_t back = 1; back <= 3 && back <= cut; ++back) {
            const auto c = static_cast<unsigned char>(s[cut - back]);
            if ((c & 0xC0) == 0x80) continue;
            const std::size_t length = c >= 0xF0 && c < 0xF5   ? 4
                                       : c >= 0xE0 && c < 0xF0 ? 3
                                       : c >= 0xC2 && c < 0xE0 ? 2
                                                               : 1;
            if (length > back) cut -= back;
            break;
        }
    }
    return s.substr(0, cut);
}

std::string AsRead(const std::string& value) {
    const std::size_t room = 1023;
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
        const std::string inside = value.substr(1, value.size() - 2);
        if (inside.size() < room) return inside;
        return Start(inside, inside.size() == room ? room - 1 : room);
    }
    return Start(value, room);
}

std::optional<std::string> ReferenceValue(const std::vector<Section>& sections,
                                          const std::string& section, const std::string& key) {
    const Section* s = FirstSection(sections, section);
    if (s == nullptr) return std::nullopt;
    for (const Key& k : s->keys) {
        if (Lower(k.name) != Lower(key)) continue;
        if (!k.hasValue) return std::nullopt;
        return AsRead(k.value);
    }
    return std::nullopt;
}

bool Storable(const std::string& section, const std::string& key, const std::string& value) {
    for (const std::string* s : {&section, &key, &value})
        for (const char c : *s)
            if (c == '\r' || c == '\n' || c == '\0') return false;
    return !section.empty() && !key.empty() && section.find(']') == std::string::npos &&
           key.find('=') == std::string::npos && key[0] != ';' && key[0] != '[';
}

void Check(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(12);
    const std::string key = input.ConsumeRandomLengthString(12);
    const std::string value = input.ConsumeRandomLengthString(40);
    const std::string file = input.ConsumeRemainingBytesAsString();

    // UTF-16 files are decoded first; the reference reads the other two kinds.
    const bool utf16 = file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF");
    const bool utf8Mark = file.starts_with("\xEF\xBB\xBF");
    const std::string body = utf8Mark ? file.substr(3) : file;
    const std::vector<Section> before = Sections(body);

    // Reading: every key of every section, and the fuzzed names.
    std::vector<std::pair<std::string, std::string>> names = {{section, key}};
    // (Each read parses the whole file: a bounded number keeps every input quick.)
    for (const Section& s : before)
        for (const Key& k : s.keys)
            if (names.size() < 16) names.emplace_back(s.name, k.name);
    std::vector<std::optional<std::string>> values;
    for (const auto& [s, k] : names) {
        values.push_back(port::ini::FindValue(file, s, k, 1024));
        // The caller's names come trimmed.
        if (!utf16 && Trimmed(s) == s && Trimmed(k) == k)
            Check(values.back() == ReferenceValue(before, CString(s), CString(k)));
    }

    // Writing.
    const std::optional<std::string> edited = port::ini::SetValue(file, section, key, value);
    const std::string storedSection = Trimmed(section), storedKey = Trimmed(key);
    if (!utf16) Check(edited.has_value() == Storable(storedSection, storedKey, value));
    if (!edited) return 0;
    // The file's start, cut after a line, edits as the whole file does, or refuses the edit.
    const std::size_t cut = port::ini::WholeLines(file);
    Check(cut <= file.size());
    if (cut > 0 && cut < file.size()) {
        const std::optional<std::string> partial =
            port::ini::SetValue(file.substr(0, cut), section, key, value, true);
        if (partial) Check(*partial + file.substr(cut) == *edited);
    }
    Check(port::ini::FindValue(*edited, storedSection, storedKey, 1024) == AsRead(Trimmed(value)));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& [s, k] = names[i];
        if (Lower(CString(Trimmed(s))) == Lower(storedSection) &&
            Lower(CString(Trimmed(k))) == Lower(storedKey))
            continue;
        Check(port::ini::FindValue(*edited, s, k, 1024) == values[i]);
    }
    if (utf16) return 0;

    // Outside the first section of that name not a byte moves; without one, the old text is
    // kept whole at the front.
    const std::size_t mark = utf8Mark ? 3 : 0;
    const Section* target = FirstSection(before, storedSection);
    if (target == nullptr) {
        Check(edited->compare(0, file.size(), file) == 0);
    } else {
        const std::size_t begin = mark + target->begin, end = mark + target->end;
        Check(edited->compare(0, begin, file, 0, begin) == 0);
        const std::size_t tail = file.size() - end;
        Check(edited->size() >= tail &&
              edited->compare(edited->size() - tail, tail, file, end, tail) == 0);
    }
    return 0;
}
