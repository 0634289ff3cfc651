/*
 * Turns JSON text into a tree of Json values by recursive descent, and looks things up in that
 * tree. ParseJson runs a Parser over the text; parseValue picks a branch from the next character
 * and calls itself for nested items and members. The parsing methods share one position, at_, and
 * leave it just past what they read, so their order is the grammar. A mismatch throws from
 * wherever it is found, and no partial tree is returned.
 */
#include "tests/wayland/json.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace waytest {
namespace {

class Parser {
public:
    explicit Parser(const std::string& text) : text_(text) {}

    Json document() {
        Json value = parseValue();
        skipSpace();
        if (at_ != text_.size()) fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void fail(const char* what) const {
        throw std::runtime_error(std::string("bad JSON: ") + what + " at " + std::to_string(at_));
    }
    // The cast matters: isspace is undefined for a negative char, which a UTF-8 byte can be.
    void skipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    // Blanks before c are skipped even when c is not there; only a match consumes the character
    // itself.
    bool take(char c) {
        skipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    void expect(char c) {
        if (!take(c)) fail("a character expected");
    }
    // Moves at_ on a full match only, so parseValue can try one word after another from the same
    // place.
    bool word(const char* w) {
        const std::string s(w);
        if (text_.compare(at_, s.size(), s) != 0) return false;
        at_ += s.size();
        return true;
    }

    std::string parseString() {
        expect('"');
        std::string out;
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (c == '\\') {
                if (at_ >= text_.size()) fail("an escape cut short");
                c = text_[at_++];
                switch (c) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    // Only names and titles are read: a code point below 0x80 is kept, others
                    // stand as '?'.
                    const long code = std::strtol(text_.substr(at_, 4).c_str(), nullptr, 16);
                    at_ += 4;
                    out += code < 0x80 ? static_cast<char>(code) : '?';
                    break;
                }
                default:
                    out += c;
                }
            } else {
                out += c;
            }
        }
        if (at_ >= text_.size()) fail("a string without its end");
        ++at_;
        return out;
    }

    Json parseValue() {
        skipSpace();
        if (at_ >= text_.size()) fail("no value");
        // The kind starts as Absent and null leaves it so: a null member reads like a missing one.
        Json value;
        const char c = text_[at_];
        if (c == '{') {
            value.kind = Json::Kind::Object;
            ++at_;
            // The empty object is settled here because the loop below insists on a name after the
            // brace.
            if (take('}')) return value;
            do {
                skipSpace();
                std::string name = parseString();
                expect(':');
                // A repeated name overwrites the earlier value.
                value.members[name] = parseValue();
            } while (take(','));
            expect('}');
        } else if (c == '[') {
            value.kind = Json::Kind::Array;
            ++at_;
            if (take(']')) return value;
            do value.items.push_back(parseValue());
            while (take(','));
            expect(']');
        } else if (c == '"') {
            value.kind = Json::Kind::String;
            value.text = parseString();
        } else if (word("true") || word("false")) {
            value.kind = Json::Kind::Truth;
            // word() has already moved past the match, so the look is backwards: "true" ends in
            // "ue", "false" in "se".
            value.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
        } else if (word("null")) {
        } else {
            char* end = nullptr;
            value.kind = Json::Kind::Number;
            // strtod finds the number's end itself: on "-12.5," at_ advances by 5, to the comma.
            value.number = std::strtod(text_.c_str() + at_, &end);
            if (end == text_.c_str() + at_) fail("no value");
            at_ = static_cast<std::size_t>(end - text_.c_str());
        }
        return value;
    }

    // Not a copy: the text must outlive the parser, as it does within ParseJson.
    const std::string& text_;
    std::size_t at_ = 0;
};

} // namespace

const Json& Json::operator[](const std::string& name) const {
    // One static value serves every miss, so the returned reference stays valid and lookups can be
    // chained through absent members.
    static const Json none;
    const auto found = members.find(name);
    return found == members.end() ? none : found->second;
}

void Json::visit(const std::function<void(const Json&)>& each) const {
    // Arrays and plain values are not handed to the callback, but objects inside arrays are still
    // reached.
    if (kind == Kind::Object) each(*this);
    for (const Json& item : items) item.visit(each);
    for (const auto& [name, member] : members) member.visit(each);
}

Json ParseJson(const std::string& text) {
    return Parser(text).document();
}

} // namespace waytest
