#include "core/cmdline.h"

#include <cstddef>
#include <utility>

namespace core {
namespace {

// Codes 1 to 32 separate items. Compared as unsigned so that bytes 128 to 255, which are
// negative where char is signed, stay ordinary characters.
bool IsSeparator(char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 1 && code <= 32;
}

class LineReader {
public:
    explicit LineReader(std::string_view line) : line_(line.substr(0, line.find('\0'))) {}

    // Moves past separators and past every "" pair where an item would begin; after a pair
    // the skipping starts over, so an empty quoted item never becomes an item.
    void SkipToItem() {
        for (;;) {
            while (pos_ < line_.size() && IsSeparator(line_[pos_])) ++pos_;
            if (line_.substr(pos_, 2) != "\"\"") return;
            pos_ += 2;
        }
    }

    bool AtEnd() const { return pos_ >= line_.size(); }

    std::string ReadItem() {
        std::string item;
        while (pos_ < line_.size() && !IsSeparator(line_[pos_])) {
            if (line_[pos_] != '"') {
                item += line_[pos_++];
                continue;
            }
            // A quoted stretch runs to the next quote or the end of the line; the quotes
            // themselves are dropped and the item goes on after the closing one.
            const std::size_t open = pos_ + 1;
            const std::size_t close = line_.find('"', open);
            const std::size_t stop = close == std::string_view::npos ? line_.size() : close;
            item.append(line_.substr(open, stop - open));
            pos_ = close == std::string_view::npos ? line_.size() : close + 1;
        }
        return item;
    }

private:
    std::string_view line_;
    std::size_t pos_ = 0;
};

} // namespace

std::vector<std::string> SplitCommandLine(std::string_view line) {
    std::vector<std::string> items;
    LineReader reader(line);
    for (;;) {
        reader.SkipToItem();
        if (reader.AtEnd()) break;
        std::string item = reader.ReadItem();
        // Only a lone quote at the very end of the line reads as an empty item; like the
        // empty pair, it is no item.
        if (item.empty()) break;
        items.push_back(std::move(item));
    }
    return items;
}

std::string FirstArgument(std::string_view rawLine) {
    std::vector<std::string> items = SplitCommandLine(rawLine);
    return items.size() > 1 ? std::move(items[1]) : std::string();
}

std::string FirstArgument(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (!argument.empty()) return argument;
    }
    return {};
}

} // namespace core
