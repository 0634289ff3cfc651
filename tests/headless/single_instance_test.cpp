// A second copy hands over to the running one and ends without drawing a frame.
#include "saver/saver_form.h"
#include "tests/headless/saver_fixture.h"

#include <gtest/gtest.h>

namespace {

// Starts the saver while another copy seems to be running and checks what that copy is sent. The
// fixture's runningCopy must be called from the setup function given to start, so that the foreign
// lock and windows exist before the program looks for them. After that, runToTheEnd turns the loop
// until the session is over, and requestsTo picks out what one window received. The last test
// takes the other side and lets the first copy be restored.
class SingleInstanceTest : public SaverTest {
protected:
    // Another copy of the program is running: it holds the lock and has its windows up.
    void runningCopy(HeadlessPlatform& p, bool minimised) {
        p.holdLockForAnotherCopy("velorin");
        otherApplication = p.addForeignWindow("velorin", true, port::WindowKind::Application);
        otherSaver = p.addForeignWindow("Form1", true, port::WindowKind::Borderless);
        p.showWindow(otherSaver, minimised ? port::ShowCommand::Minimise : port::ShowCommand::Show);
        p.setApplicationMainWindow(otherApplication, otherSaver);
    }
    void runToTheEnd() {
        while (!session->Ended()) session->Turn();
    }
    std::vector<std::uint32_t> requestsTo(port::WindowId window) const {
        std::vector<std::uint32_t> numbers;
        for (const auto& m : platform->foreignMessages())
            if (m.window == window) numbers.push_back(m.message);
        return numbers;
    }
    port::WindowId otherApplication = 0, otherSaver = 0;
};

TEST_F(SingleInstanceTest, ASecondCopyBringsTheFirstToTheFrontAndEndsWithoutAFrame) {
    struct Case {
        const char* mode;
        bool minimised;
        std::uint32_t request;
    } cases[] = {{"/s", false, port::msg::RaiseRequest},
                 {"/s", true, port::msg::RestoreRequest},
                 {"/c", false, port::msg::RaiseRequest}};
    for (const auto& c : cases) {
        // With /c as with /s, the request depends only on the state of the other copy: restore if
        // its main window is minimised, raise if not.
        start("", {1024, 768}, {c.mode}, [&](HeadlessPlatform& p) { runningCopy(p, c.minimised); });
        runToTheEnd();
        EXPECT_EQ(frames, 0) << c.mode;
        // Comparing whole lists also proves that the request was sent once and nothing else went
        // to that window.
        EXPECT_EQ(requestsTo(otherApplication), std::vector<std::uint32_t>{c.request}) << c.mode;
        // The running copy's caption is left alone; only our own window lost its title.
        EXPECT_EQ(platform->windowText(otherApplication), "velorin");
        EXPECT_EQ(vcl::Application->Title(), "");
        TearDown();
    }
}

TEST_F(SingleInstanceTest, ACopyWithNoSwitchLeavesTheRunningOneAlone) {
    start("", {1024, 768}, {}, [&](HeadlessPlatform& p) { runningCopy(p, false); });
    // The lock is held here too, but without a switch no form is made and no request goes out.
    EXPECT_EQ(vcl::Application->MainForm(), nullptr);
    EXPECT_TRUE(platform->foreignMessages().empty());
}

TEST_F(SingleInstanceTest, AnUnrelatedWindowNamedLikeTheTitleIsLeftAlone) {
    port::WindowId stranger = 0;
    std::uint64_t stacking = 0;
    start("", {1024, 768}, {"/s"}, [&](HeadlessPlatform& p) {
        p.holdLockForAnotherCopy("velorin");
        stranger = p.addForeignWindow("velorin", false, port::WindowKind::Dialog);
        // Noted before the program starts, so a later raise would show as a changed number.
        stacking = p.window(stranger).stacking;
    });
    // The held lock alone ends this copy, although it finds no window to hand over to.
    runToTheEnd();
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(platform->windowText(stranger), "velorin");
    EXPECT_EQ(platform->window(stranger).stacking, stacking);
    EXPECT_TRUE(platform->foreignMessages().empty());
}

TEST_F(SingleInstanceTest, TheFirstCopyAnswersARestoreByShowingItsMainWindow) {
    start("");
    runFrames(1);
    // Minimising the main form makes the application window iconic as well, which the next check
    // confirms.
    platform->showWindow(Form1->Handle(), port::ShowCommand::Minimise);
    EXPECT_TRUE(platform->isIconic(vcl::Application->Handle()));
    platform->showWindow(vcl::Application->Handle(), port::ShowCommand::Restore);
    // Gives the loop a turn to act on the restore before the form's state is read.
    runFrames(1);
    EXPECT_FALSE(platform->window(Form1->Handle()).iconic);
    EXPECT_EQ(platform->topWindow(), Form1->Handle());
}

} // namespace
