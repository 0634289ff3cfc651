// Which backend the program starts on, from the environment alone: the list, the forcing
// variable and what the user is told when nothing can be had.
#include "port/common/backend_choice.h"
#include "port/common/no_display_error.h"
#include "port/headless/headless_platform.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using port::Backend;
using port::BackendEnvironment;

// What each fake backend did, and which of them fail to connect.
std::vector<std::string> attempts;
// Global because the fakes are plain functions with no state of their own; Open resets both
// variables before each run, so no case sees what an earlier one left.
std::set<std::string> failing;

// The name is a template argument rather than a captured value, so each instantiation is an
// ordinary function that can stand in the table below. The attempt is recorded before the throw,
// so a backend that fails still shows up in attempts.
template <const char* Name> std::unique_ptr<port::Platform> Fake(std::vector<std::string>) {
    attempts.emplace_back(Name);
    if (failing.contains(Name)) {
        throw port::NoDisplayError(std::string("velorin: cannot reach the ") + Name + " display");
    }
    return std::make_unique<port::HeadlessPlatform>();
}

// A string literal cannot be a template argument; a named array with static storage can.
constexpr char WaylandName[] = "wayland";
constexpr char X11Name[] = "x11";
// The order is the order of preference that the expected results rely on. The checks for a display
// are the real ones from port; only the opening is faked.
const Backend List[] = {
    {"wayland", "Wayland", port::WaylandCompositorNamed, Fake<WaylandName>},
    {"x11", "X11", port::X11DisplayNamed, Fake<X11Name>},
};

struct Environment {
    std::map<std::string, std::string> variables;
    std::set<std::string> sockets{};
    // Both callables capture this, so the view must not outlive the Environment it came from.
    BackendEnvironment view() const {
        return {[this](const char* name) {
                    const auto found = variables.find(name);
                    // A missing variable reads as an empty string, so code behind this view cannot
                    // tell unset from empty.
                    return found == variables.end() ? std::string() : found->second;
                },
                [this](const std::string& path) { return sockets.contains(path); }};
    }
};

// Opens a platform through List; returns the message when that fails, "" when it worked.
std::string Open(const Environment& environment, std::set<std::string> failingBackends = {}) {
    attempts.clear();
    failing = std::move(failingBackends);
    try {
        // The fakes ignore the arguments passed here; only the environment and the failing set
        // decide the outcome.
        const auto platform = port::OpenPlatform(List, environment.view(), {"velorin", "/s"});
        EXPECT_NE(platform, nullptr);
        return "";
    } catch (const port::NoDisplayError& error) {
        // Only NoDisplayError becomes a message; an exception of another type leaves Open and
        // fails the test.
        return error.what();
    }
}

const std::string Runtime = "/run/user/1000";

TEST(BackendChoice, TheFirstThatAnswersInListOrder) {
    struct Case {
        const char* label;
        Environment environment;
        std::vector<std::string> tried; // in order; the last one connected
    };
    // With XDG_RUNTIME_DIR at /run/user/1000 and no WAYLAND_DISPLAY, Wayland counts as present
    // only if /run/user/1000/wayland-0 exists. A socket named wayland-1 there does not count, so
    // x11 is the one tried.
    const Case cases[] = {
        {"a compositor named",
         {{{"WAYLAND_DISPLAY", "wayland-1"}, {"DISPLAY", ":0"}}},
         {"wayland"}},
        {"the default socket",
         {{{"XDG_RUNTIME_DIR", Runtime}, {"DISPLAY", ":0"}}, {Runtime + "/wayland-0"}},
         {"wayland"}},
        {"no socket in the runtime folder",
         {{{"XDG_RUNTIME_DIR", Runtime}, {"DISPLAY", ":0"}}},
         {"x11"}},
        {"another socket is not the default",
         {{{"XDG_RUNTIME_DIR", Runtime}, {"DISPLAY", ":0"}}, {Runtime + "/wayland-1"}},
         {"x11"}},
        {"the socket without the runtime folder", {{{"DISPLAY", ":0"}}, {"/wayland-0"}}, {"x11"}},
        {"an empty WAYLAND_DISPLAY", {{{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":0"}}}, {"x11"}},
        {"only X", {{{"DISPLAY", ":1"}}}, {"x11"}},
        {"nothing: the last is tried for its message", {}, {"x11"}},
        {"forced X under a compositor",
         {{{"VELORIN_BACKEND", "x11"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}},
         {"x11"}},
        {"forced Wayland without any sign of it", {{{"VELORIN_BACKEND", "wayland"}}}, {"wayland"}},
        {"the forcing name in capitals", {{{"VELORIN_BACKEND", "X11"}}}, {"x11"}},
        {"an empty forcing variable is unset",
         {{{"VELORIN_BACKEND", ""}, {"WAYLAND_DISPLAY", "w"}}},
         {"wayland"}},
    };
    for (const Case& c : cases) {
        // No backend fails here, so attempts holds a single name: one that is passed over is never
        // opened.
        EXPECT_EQ(Open(c.environment), "") << c.label;
        EXPECT_EQ(attempts, c.tried) << c.label;
    }
}

TEST(BackendChoice, AFailingCompositorFallsBackToX) {
    const Environment both{{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}};
    // The result is empty although wayland threw: its message is dropped once x11 connects.
    EXPECT_EQ(Open(both, {"wayland"}), "");
    EXPECT_EQ(attempts, (std::vector<std::string>{"wayland", "x11"}));
}

TEST(BackendChoice, WhatTheUserIsToldWhenNoneConnects) {
    struct Case {
        const char* label;
        Environment environment;
        std::set<std::string> failing;
        std::string message;
    };
    // When several fail, their messages are joined by a newline in list order. When one is forced,
    // its message loses the leading "velorin: " and follows the sentence that names the variable.
    const Case cases[] = {
        {"nothing there: the last one's own message",
         {},
         {"x11"},
         "velorin: cannot reach the x11 display"},
        {"both answer, neither connects",
         {{{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}}},
         {"wayland", "x11"},
         "velorin: cannot reach the wayland display\nvelorin: cannot reach the x11 display"},
        {"forced, and it cannot connect",
         {{{"VELORIN_BACKEND", "wayland"}, {"DISPLAY", ":0"}}},
         {"wayland"},
         "velorin: VELORIN_BACKEND=wayland asks for the Wayland backend, which cannot start: "
         "cannot reach the wayland display"},
        {"forced X",
         {{{"VELORIN_BACKEND", "x11"}}},
         {"x11"},
         "velorin: VELORIN_BACKEND=x11 asks for the X11 backend, which cannot start: "
         "cannot reach the x11 display"},
        {"a name of no backend",
         {{{"VELORIN_BACKEND", "quartz"}, {"DISPLAY", ":0"}}},
         {},
         "velorin: VELORIN_BACKEND=\"quartz\" names no display backend of this build; it has: "
         "wayland, x11 (unset, the first that answers is used)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Open(c.environment, c.failing), c.message) << c.label;
    }
    // A forced backend that fails leaves the others alone.
    Open({{{"VELORIN_BACKEND", "wayland"}, {"DISPLAY", ":0"}}}, {"wayland"});
    // DISPLAY is set in this call, so a wrong fallback would add "x11" to attempts.
    EXPECT_EQ(attempts, (std::vector<std::string>{"wayland"}));
    // A name of no backend tries none.
    Open({{{"VELORIN_BACKEND", "quartz"}, {"DISPLAY", ":0"}}});
    EXPECT_TRUE(attempts.empty());
}

} // namespace
