// The modal message box on a real server: it shows above the full-screen saver with the focus,
// answers to a person's keys and clicks, and keeps the other windows' messages for later.
#include "tests/x11/x11_test_support.h"

#include <signal.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace x11test {
namespace {

using port::Message;
using port::WindowKind;
namespace msg = port::msg;

constexpr const char* BoxCaption = "Velorin Box";

// What the person saw of the box before answering.
struct Sighting {
    Window box = None;
    Geometry geometry;
    Geometry frame; // of the top level: a window manager's frame, else the box itself
    bool focused = false;
    int boxIndex = -1;
    int saverIndex = -1;
    std::uint32_t face = 0; // below the button
    int red = 0;            // pixels of the stop sign's disc
};

// A person in front of the screen, on a thread of their own while messageBox holds the test's:
// they wait for the box, look at it, then answer with answer(sighting). Should the box never
// come, they end the box's loop with a signal so that the test fails instead of hanging.
class Person {
public:
    Person(Window saver, std::function<void(const Sighting&)> answer)
        : thread_([this, saver, answer = std::move(answer)] { look(saver, answer); }) {}
    ~Person() {
        if (thread_.joinable()) thread_.join();
    }
    // Waits for the person to be done.
    const Sighting& sighting() {
        if (thread_.joinable()) thread_.join();
        return sighting_;
    }

private:
    void look(Window saver, const std::function<void(const Sighting&)>& answer) {
        const std::string found = Output(std::string("timeout 10 xdotool search --sync "
                                                     "--onlyvisible --name '^") +
                                         BoxCaption + "$' | head -n 1");
        if (found.empty()) {
            kill(getpid(), SIGTERM);
            return;
        }
        Probe probe;
        sighting_.box = static_cast<Window>(std::stoul(found));
        sighting_.focused = WaitUntil([&] { return probe.focus() == sighting_.box; });
        sighting_.geometry = probe.geometry(sighting_.box);
        sighting_.frame = probe.geometry(probe.topLevelOf(sighting_.box));
        sighting_.boxIndex = probe.stackingIndex(sighting_.box);
        if (saver != None) sighting_.saverIndex = probe.stackingIndex(saver);
        const port::Rect below{sighting_.geometry.width / 2, sighting_.geometry.height - 6,
                               sighting_.geometry.width / 2 + 1, sighting_.geometry.height - 5};
        const std::uint32_t faceColour = probe.shown(sighting_.box, 0xC0C0C0);
        WaitUntil([&] {
            return probe.pixels(sighting_.box, below) == std::vector<std::uint32_t>{faceColour};
        });
        const auto face = probe.pixels(sighting_.box, below);
        // As the screen's depth shows it, so that 16-bit screens compare alike.
        sighting_.face = face.empty() || face.front() != faceColour ? 0 : 0xC0C0C0;
        const auto all = probe.pixels(sighting_.box,
                                      {0, 0, sighting_.geometry.width, sighting_.geometry.height});
        sighting_.red = static_cast<int>(
            std::count(all.begin(), all.end(), probe.shown(sighting_.box, 0xFF0000)));
        answer(sighting_);
    }

    Sighting sighting_;
    std::thread thread_;
};

void PressKey(const char* key) {
    Shell(std::string("xdotool key ") + key);
}

// The OK button is centred, 23 pixels high, at least 12 above the bottom edge.
void ClickOk(const Sighting& seen) {
    const int x = seen.geometry.x + seen.geometry.width / 2;
    const int y = seen.geometry.y + seen.geometry.height - 12 - 11;
    Shell("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

void ExpectShownAboveTheSaver(const Sighting& seen) {
    EXPECT_TRUE(seen.focused);
    EXPECT_GT(seen.boxIndex, seen.saverIndex);
    EXPECT_EQ(seen.face, 0xC0C0C0u);
    EXPECT_GT(seen.red, 300); // the stop sign's disc, less its rim and cross
}

TEST_F(X11Test, TheMessageBoxShowsAboveTheSaverAndClosesOnReturn) {
    const auto saver = createSaverWindow();
    Person person(static_cast<Window>(saver), [](const Sighting&) { PressKey("Return"); });
    const std::int32_t answer = platform.messageBox(saver, "Something went wrong.\nSecond line",
                                                    BoxCaption, port::mb::IconStop);
    EXPECT_EQ(answer, port::mb::IdOk);
    const Sighting& seen = person.sighting();
    ExpectShownAboveTheSaver(seen);
    // Centred on the screen, without a frame to move it.
    EXPECT_EQ(seen.geometry.x, (1024 - seen.geometry.width) / 2);
    EXPECT_EQ(seen.geometry.y, (768 - seen.geometry.height) / 2);
    EXPECT_FALSE(probe.viewable(seen.box));
    EXPECT_EQ(probe.focus(), static_cast<Window>(saver)); // given back
}

TEST_F(X11Test, TheMessageBoxShowsAboveTheSaverUnderAWindowManager) {
    WindowManager manager;
    const auto saver = createSaverWindow();
    Person person(static_cast<Window>(saver), [](const Sighting&) { PressKey("Return"); });
    EXPECT_EQ(platform.messageBox(saver, "Something went wrong.", BoxCaption, port::mb::IconStop),
              port::mb::IdOk);
    ExpectShownAboveTheSaver(person.sighting());
}

TEST_F(X11Test, TheMessageBoxAnswersEveryWayOfSayingOk) {
    struct Case {
        const char* name;
        std::function<void(const Sighting&)> answer;
    };
    const Case cases[] = {
        {"Escape", [](const Sighting&) { PressKey("Escape"); }},
        {"space", [](const Sighting&) { PressKey("space"); }},
        {"keypad Enter", [](const Sighting&) { PressKey("KP_Enter"); }},
        {"click on OK", ClickOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Person person(None, c.answer);
        EXPECT_EQ(platform.messageBox(0, "Text", BoxCaption, port::mb::TaskModal), port::mb::IdOk);
        const Sighting& seen = person.sighting();
        EXPECT_NE(seen.box, None);
        EXPECT_EQ(seen.red, 0); // no stop sign asked for
    }
}

TEST_F(X11Test, AReportTooLongForTheScreenStaysOnItWithItsIconAndButton) {
    const std::string report = "'" + std::string(2000, '7') + "' is not a valid integer value.";
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "openbox" : "bare");
        std::unique_ptr<WindowManager> manager;
        if (managed) manager = std::make_unique<WindowManager>();
        // Answered with a click where the button is: it must be on the screen to be hit.
        Person person(None, ClickOk);
        EXPECT_EQ(platform.messageBox(0, report, BoxCaption, port::mb::IconStop), port::mb::IdOk);
        const Sighting& seen = person.sighting();
        ASSERT_NE(seen.box, None);
        // The box and any frame round it (the caption's title bar) lie within the screen.
        for (const Geometry& g : {seen.geometry, seen.frame}) {
            EXPECT_GE(g.x, 0);
            EXPECT_GE(g.y, 0);
            EXPECT_LE(g.x + g.width, 1024);
            EXPECT_LE(g.y + g.height, 768);
        }
        EXPECT_GT(seen.geometry.height, 100); // wrapped onto lines of its own
        EXPECT_GT(seen.red, 300);
        EXPECT_EQ(seen.face, 0xC0C0C0u);
    }
}

TEST_F(X11Test, WhileTheBoxIsUpOtherWindowsGetNoInputButLoseNothingElse) {
    const auto saver = createSaverWindow();
    platform.postMessage({.window = saver, .message = 0x0401, .key = 5});
    Person person(static_cast<Window>(saver), [](const Sighting&) {
        // A click on the saver beside the box, then the answer.
        Shell("xdotool mousemove --sync 5 5 click 1");
        PressKey("Return");
    });
    platform.messageBox(saver, "Text", BoxCaption, port::mb::IconStop);
    person.sighting();
    const auto taken = TakeFor(platform, 300);
    const auto posted = std::find_if(taken.begin(), taken.end(), [](const Message& m) {
        return m.message == 0x0401 && m.key == 5;
    });
    EXPECT_NE(posted, taken.end());
    for (const Message& message : taken) {
        EXPECT_NE(message.message, msg::LButtonDown);
        EXPECT_NE(message.message, msg::LButtonUp);
    }
}

} // namespace
} // namespace x11test
