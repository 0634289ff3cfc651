/*
 * Drives the headless platform with posted messages, timers, virtual time and scripted input, and
 * compares what comes out of its queue with exact lists. Tests on the fixture start from an empty
 * queue, because SetUp has already drained the two windows' first paints, so a list holds just
 * what the test itself caused. The usual path is to post or script something, move the clock with
 * advance or waitMessage if a timer matters, then Drain and compare. Draining takes messages
 * without delivering them; a proc is reached through dispatchMessage. The clock tests build their
 * own platform, since the start time is fixed at construction.
 */
#include "tests/unit/headless_desktop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace headless_test;

// ---- The queue ----

TEST_F(HeadlessDesktop, QuitComesOnceAfterWhatWasPostedBeforeIt) {
    post(a, msg::Close, 1);
    post(b, msg::Close, 2);
    platform.postQuit(3);
    platform.postQuit(4); // still one quit, with the later exit code
    post(a, msg::Close, 5);
    // Quit belongs to no window, hence the 0, and carries its exit code in key. Close 5 was posted
    // after it and so stays behind it.
    EXPECT_EQ(SeenOf(Drain(platform)),
              (std::vector<Seen>{
                  {a, msg::Close, 1}, {b, msg::Close, 2}, {0, msg::Quit, 4}, {a, msg::Close, 5}}));
}

TEST_F(HeadlessDesktop, PaintsAreCoalescedAndComeAfterPostedMessagesAndQuit) {
    post(b, msg::Paint);
    post(a, msg::Paint);
    post(b, msg::Paint);
    post(a, msg::Close);
    platform.postQuit(0);
    // Four posts and a quit leave four messages, since b's two paints merge into one. Both paints
    // were asked for before the Close, yet come after it.
    EXPECT_EQ(SeenOf(Drain(platform)),
              (std::vector<Seen>{
                  {a, msg::Close, 0}, {0, msg::Quit, 0}, {b, msg::Paint, 0}, {a, msg::Paint, 0}}));
}

TEST_F(HeadlessDesktop, TimerComesOnlyWhenNothingElseWaits) {
    ASSERT_TRUE(platform.setTimer(a, 7, 100));
    // The timer is due before either post is made and still comes last, so the order depends on
    // the kind of message and not on its age.
    platform.advance(100);
    post(b, msg::Paint);
    post(a, msg::Close);
    EXPECT_EQ(SeenOf(Drain(platform)),
              (std::vector<Seen>{{a, msg::Close, 0}, {b, msg::Paint, 0}, {a, msg::Timer, 7}}));
}

TEST_F(HeadlessDesktop, TimerIsDueByVirtualTimeWithOnePendingAtMost) {
    ASSERT_TRUE(platform.setTimer(a, 1, 100));
    // One millisecond short of the interval gives nothing; at exactly 100 the timer is due.
    platform.advance(99);
    EXPECT_TRUE(Drain(platform).empty());
    platform.advance(1);
    EXPECT_EQ(SeenOf(Drain(platform)), (std::vector<Seen>{{a, msg::Timer, 1}}));

    // Ten intervals late still makes one message; the next is an interval after taking it.
    platform.advance(1000);
    // The clock stands at 1100 and the message is taken here, so the next one is due at 1200:
    // nothing at 1199, one at 1200. Had the due time been counted on from the missed intervals, a
    // second message would come at once.
    EXPECT_EQ(Drain(platform).size(), 1u);
    platform.advance(99);
    EXPECT_TRUE(Drain(platform).empty());
    platform.advance(1);
    EXPECT_EQ(Drain(platform).size(), 1u);
}

TEST_F(HeadlessDesktop, TimersComeEarliestFirstAndCanBeReplacedOrKilled) {
    ASSERT_TRUE(platform.setTimer(a, 1, 300));
    ASSERT_TRUE(platform.setTimer(b, 1, 200)); // same id, other window: a timer of its own
    ASSERT_TRUE(platform.setTimer(a, 2, 100));
    // The timers fell due at 100, 200 and 300, and come in that order rather than the order they
    // were set. Timer 2 of a appears once: taken at 300, it is not due again until 400.
    platform.advance(300);
    EXPECT_EQ(SeenOf(Drain(platform)),
              (std::vector<Seen>{{a, msg::Timer, 2}, {b, msg::Timer, 1}, {a, msg::Timer, 1}}));

    ASSERT_TRUE(platform.setTimer(a, 2, 500)); // restarts it from now
    platform.killTimer(b, 1);
    platform.destroyWindow(a); // and a's timers go with it
    // The clock goes from 300 to 1300. Timers left running would have been due by then: a's at 600
    // and 800, b's at 500.
    platform.advance(1000);
    EXPECT_TRUE(Drain(platform).empty());
}

TEST_F(HeadlessDesktop, SetTimerFailsWhenNoneAreAvailableOrTheWindowIsNotOurs) {
    platform.setTimersAvailable(false);
    EXPECT_FALSE(platform.setTimer(a, 1, 100));
    platform.setTimersAvailable(true);
    // A window of another program is refused, and so is an id that names no window, even though
    // timers are available again.
    EXPECT_FALSE(platform.setTimer(platform.addForeignWindow("x", false), 1, 100));
    EXPECT_FALSE(platform.setTimer(9999, 1, 100));
    // The same call that failed above now works, so neither the switch nor a refusal leaves
    // anything behind.
    EXPECT_TRUE(platform.setTimer(a, 1, 100));
}

TEST_F(HeadlessDesktop, DispatchHandsToTheProcOfTheMessagesWindowOnly) {
    post(a, msg::Close, 1);
    post(b, msg::Close, 2);
    post(0, msg::Close, 3);    // a message for the thread, not for a window
    platform.destroyWindow(b); // what was queued for it stays, and goes nowhere
    for (const Message& message : Drain(platform)) platform.dispatchMessage(message);
    // Three messages are dispatched and one arrives. The one for window 0 has no proc to go to,
    // and procB must not be called once its window is destroyed.
    EXPECT_EQ(SeenOf(procA.received), (std::vector<Seen>{{a, msg::Close, 1}}));
    EXPECT_TRUE(procB.received.empty());
}

// ---- Waiting and the clock ----

TEST_F(HeadlessDesktop, WaitMessageReturnsAtOnceWhenSomethingWaits) {
    ASSERT_TRUE(platform.setTimer(a, 1, 500));
    post(a, msg::Close);
    platform.waitMessage();
    // The Close was already waiting, so the clock does not jump to the timer at 500. The call
    // still counts as a wait.
    EXPECT_EQ(platform.tickCount(), 0u);
    EXPECT_EQ(platform.waitCount(), 1u);
}

TEST_F(HeadlessDesktop, WaitMessageSleepsUntilTheNextTimer) {
    ASSERT_TRUE(platform.setTimer(a, 1, 500));
    ASSERT_TRUE(platform.setTimer(b, 2, 200));
    platform.advance(50);
    platform.waitMessage();
    // The wait jumps to the due time itself, 200, and not 200 past the current 50.
    EXPECT_EQ(platform.tickCount(), 200u);
    EXPECT_EQ(SeenOf(Drain(platform)), (std::vector<Seen>{{b, msg::Timer, 2}}));
    platform.waitMessage();
    EXPECT_EQ(platform.tickCount(), 400u); // b again, before a at 500
    EXPECT_EQ(platform.waitCount(), 2u);
}

TEST_F(HeadlessDesktop, WaitMessageThrowsWhenNothingCanEverCome) {
    // With an empty queue and no timer a real wait would hang for good; the exception turns that
    // into a failure the test can see. A quit in the queue is enough for the wait to return.
    EXPECT_THROW(platform.waitMessage(), std::logic_error);
    platform.postQuit(0);
    EXPECT_NO_THROW(platform.waitMessage());
}

TEST(HeadlessClock, TimeOfDayRunsOnFromTheStartAndWrapsAtMidnight) {
    // The option sets the time of day alone: ticks count from 0 whatever the hour.
    HeadlessPlatform platform({.clock = {23, 59, 59, 500}});
    EXPECT_EQ(platform.tickCount(), 0u);
    platform.advance(499);
    core::TimeOfDay time = platform.utcTimeOfDay();
    EXPECT_EQ((std::vector<int>{time.hours, time.minutes, time.seconds, time.milliseconds}),
              (std::vector<int>{23, 59, 59, 999}));
    platform.advance(1 + 3'661'001); // midnight, then 1 h 1 min 1 s 1 ms
    time = platform.utcTimeOfDay();
    EXPECT_EQ((std::vector<int>{time.hours, time.minutes, time.seconds, time.milliseconds}),
              (std::vector<int>{1, 1, 1, 1}));
}

TEST(HeadlessClock, TickCountWrapsAsThirtyTwoBitsButTimersDoNot) {
    HeadlessPlatform platform;
    Recorder proc;
    const WindowId window = platform.createWindow(SizedRequest({1, 1}), proc);
    platform.advance(0xFFFF'FFF0u);
    // The due time is 0xFFFFFFF0 + 0x20 = 0x100000010, whose low 32 bits are 0x10. A due time kept
    // in 32 bits would lie below the current time, so the timer would seem due at once and the
    // wait would not move the clock.
    ASSERT_TRUE(platform.setTimer(window, 1, 0x20));
    platform.waitMessage();
    EXPECT_EQ(platform.tickCount(), 0x10u);
    EXPECT_EQ(SeenOf(Drain(platform)), (std::vector<Seen>{{window, msg::Timer, 1}}));
}

TEST(HeadlessOptions, BadOptionsAreRefusedClearly) {
    // Hour 24 and millisecond 1000 are the first values past their ranges, so an off-by-one in the
    // check would let them through.
    EXPECT_THROW(HeadlessPlatform({.clock = {24, 0, 0, 0}}), std::invalid_argument);
    EXPECT_THROW(HeadlessPlatform({.clock = {0, 0, 0, 1000}}), std::invalid_argument);
    EXPECT_THROW(HeadlessPlatform({.screen = {-1, 768}}), std::invalid_argument);
}

// ---- Scripted input ----

struct KeyCase {
    std::uint32_t key;
    // Must come back unchanged on both the press and the release message.
    std::uint32_t modifiers;
    // The message ids expected for the press and for the release.
    std::uint32_t down;
    std::uint32_t up;
};

// Alt held down, or Menu or F10 alone, gives the system kind; Shift with Control does not. F4 with
// Alt is left to a test of its own, because it queues a further message.
const KeyCase keyCases[] = {
    {'A', 0, msg::KeyDown, msg::KeyUp},
    {vk::Escape, mod::Shift | mod::Control, msg::KeyDown, msg::KeyUp},
    {'A', mod::Alt, msg::SysKeyDown, msg::SysKeyUp},
    {vk::Menu, 0, msg::SysKeyDown, msg::SysKeyUp},
    {vk::F10, 0, msg::SysKeyDown, msg::SysKeyUp},
    {vk::F4, 0, msg::KeyDown, msg::KeyUp},
};

TEST_F(HeadlessDesktop, KeysGoToTheTopWindowAsKeyOrSystemKeyMessages) {
    for (const KeyCase& c : keyCases) {
        SCOPED_TRACE("key " + std::to_string(c.key) + " modifiers " + std::to_string(c.modifiers));
        platform.pressKey(c.key, c.modifiers);
        platform.releaseKey(c.key, c.modifiers);
        // Drained within the loop, so one case's messages cannot be counted in the next.
        const std::vector<Message> taken = Drain(platform);
        EXPECT_EQ(SeenOf(taken), (std::vector<Seen>{{b, c.down, c.key}, {b, c.up, c.key}}));
        for (const Message& message : taken) EXPECT_EQ(message.modifiers, c.modifiers);
    }
}

TEST_F(HeadlessDesktop, AltF4AlsoAsksTheFocusedWindowToClose) {
    platform.pressKey(vk::F4, mod::Alt);
    // No focus was set, so b is chosen as the top window. The key message comes first and the
    // Close follows it.
    EXPECT_EQ(SeenOf(Drain(platform)),
              (std::vector<Seen>{{b, msg::SysKeyDown, vk::F4}, {b, msg::Close, 0}}));
}

TEST_F(HeadlessDesktop, KeysFollowTheFocus) {
    platform.setFocusWindow(a);
    platform.pressKey('X');
    // Focus 0 hands the choice back to the stacking order, which is what lets the next key find
    // the top window.
    platform.setFocusWindow(0);
    platform.showWindow(b, port::ShowCommand::Hide);
    platform.pressKey('Y'); // b hidden: a is the top window left
    platform.showWindow(a, port::ShowCommand::Minimise);
    platform.pressKey('Z'); // nothing shown: nobody gets it
    EXPECT_EQ(SeenOf(Drain(platform)),
              (std::vector<Seen>{{a, msg::KeyDown, 'X'}, {a, msg::KeyDown, 'Y'}}));
}

TEST_F(HeadlessDesktop, MouseGoesToTheWindowUnderTheCursorInClientCoordinates) {
    platform.moveCursor({60, 70});   // over both: b is on top
    platform.moveCursor({10, 20});   // a alone
    platform.moveCursor({500, 500}); // over no window
    const std::vector<Message> taken = Drain(platform);
    ASSERT_EQ(SeenOf(taken), (std::vector<Seen>{{b, msg::MouseMove, 0}, {a, msg::MouseMove, 0}}));
    // The two points are equal by design: (60,70) less b's corner (50,50) is (10,20), and a's
    // corner is (0,0). A platform that reported screen coordinates would fail on the first.
    EXPECT_EQ(taken[0].point, (Point{10, 20}));
    EXPECT_EQ(taken[1].point, (Point{10, 20}));
    // The cursor moves even when no window gets a message for it.
    EXPECT_EQ(platform.cursorPos(), (Point{500, 500}));
}

TEST_F(HeadlessDesktop, WhileAButtonIsHeldTheWindowPressedGetsTheMouse) {
    platform.moveCursor({10, 10});
    platform.pressButton(HeadlessPlatform::Button::Left);
    platform.moveCursor({120, 130}); // over b, but a holds the mouse
    platform.pressButton(HeadlessPlatform::Button::Right);
    // Right is still down, so a keeps the mouse: its release goes to a as well, although the
    // cursor is over b. The hold ends with the last button.
    platform.releaseButton(HeadlessPlatform::Button::Left);
    platform.releaseButton(HeadlessPlatform::Button::Right);
    platform.moveCursor({121, 130}); // free again
    const std::vector<Message> taken = Drain(platform);
    ASSERT_EQ(SeenOf(taken), (std::vector<Seen>{{a, msg::MouseMove, 0},
                                                {a, msg::LButtonDown, 0},
                                                {a, msg::MouseMove, 0},
                                                {a, msg::RButtonDown, 0},
                                                {a, msg::LButtonUp, 0},
                                                {a, msg::RButtonUp, 0},
                                                {b, msg::MouseMove, 0}}));
    // Measured from a's corner although the point lies outside its 100x100 client area;
    // coordinates are not clamped while the mouse is held.
    EXPECT_EQ(taken[5].point, (Point{120, 130}));
    // Back to b's own coordinates: (121,130) less (50,50).
    EXPECT_EQ(taken[6].point, (Point{71, 80}));
}

TEST_F(HeadlessDesktop, ClickAndTheCloseBoxQueueWhatAPersonWouldCause) {
    platform.click({140, 60}, HeadlessPlatform::Button::Middle);
    platform.closeWindow(a);
    const std::vector<Message> taken = Drain(platform);
    // A click is a move, a press and a release, in that order. The close box reaches a although b
    // is on top.
    ASSERT_EQ(SeenOf(taken), (std::vector<Seen>{{b, msg::MouseMove, 0},
                                                {b, msg::MButtonDown, 0},
                                                {b, msg::MButtonUp, 0},
                                                {a, msg::Close, 0}}));
    // (140,60) less b's corner (50,50).
    EXPECT_EQ(taken[2].point, (Point{90, 10}));
}

} // namespace
