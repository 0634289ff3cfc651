#pragma once
// Just enough JSON to read what swaymsg prints: the tree, the outputs and the seats.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace waytest {

struct Json {
    enum class Kind { Absent, Truth, Number, String, Array, Object } kind = Kind::Absent;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    // A member, or null when there is none (or this is no object).
    const Json& operator[](const std::string& name) const;
    long integer() const { return static_cast<long>(number); }
    // Every object within, this one included, depth first.
    void visit(const std::function<void(const Json&)>& each) const;
};

// Throws std::runtime_error on text that is not JSON.
Json ParseJson(const std::string& text);

} // namespace waytest
