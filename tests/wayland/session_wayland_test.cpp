// The program among others on a compositor: a second copy while the first runs, the idle hook
// users set up (the real swayidle starting the saver), and the desktop entries of a Wayland
// session.
#include "tests/wayland/wayland_case.h"
#include "tests/wayland/wayland_program.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using e2e::Sandbox;
using waytest::Environment;
using waytest::Soon;
using waytest::WaylandProgram;

bool Focused(waytest::Sway& sway, pid_t pid) {
    return sway.viewOf(pid)["focused"].boolean;
}

TEST(SecondCopy, OfTheSaverEndsAndTheFirstRunsOn) {
    VELORIN_NEEDS_WAYLAND();
    waytest::Sway sway;
    Sandbox sandbox;
    WaylandProgram first(sandbox, {"/s"}, sway);
    ASSERT_TRUE(first.waitReady()) << first.output();
    for (const char* mode : {"/s", "/c"}) {
        WaylandProgram second(sandbox, {mode}, sway);
        EXPECT_EQ(second.waitForExit(Soon), 0) << mode;
        EXPECT_EQ(second.output(), "") << mode;
        EXPECT_TRUE(first.running()) << mode;
    }
    first.signal(SIGTERM);
    EXPECT_EQ(first.waitForExit(Soon), 0);
}

// sway offers activation: the second copy hands its token to the first, whose window comes
// to the front over another program's.
TEST(SecondCopy, BringsTheFirstsWindowForwardWhereTheCompositorActivates) {
    VELORIN_NEEDS_WAYLAND();
    waytest::Sway sway;
    Sandbox sandbox;
    WaylandProgram first(sandbox, {"/c"}, sway);
    ASSERT_TRUE(first.waitReady()) << first.output();
    // Another program: the same under another file name has another title, so both run.
    const auto renamed = sandbox.root() / "nightsky";
    std::filesystem::create_symlink(VELORIN_PROGRAM, renamed);
    WaylandProgram other(sandbox, {"/c"}, sway, {}, renamed.string());
    ASSERT_TRUE(other.waitReady()) << other.output();
    ASSERT_TRUE(waytest::WaitFor([&] { return Focused(sway, other.pid()); }));
    WaylandProgram second(sandbox, {"/c"}, sway);
    EXPECT_EQ(second.waitForExit(Soon), 0);
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(waytest::WaitFor([&] { return Focused(sway, first.pid()); }))
        << sway.message({"-t", "get_tree"});
}

// The line users add: swayidle -w timeout SECONDS 'velorin /s'.
TEST(IdleHook, SwayidleStartsTheSaverAndAMoveInBothAxesEndsIt) {
    VELORIN_NEEDS_WAYLAND();
    waytest::Sway sway;
    sway.startInput();
    sway.cursorSet(400, 300);
    Sandbox sandbox;
    const auto exitFile = sandbox.root() / "exit";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    // The shell swayidle runs gets the program's settings and lock folders and the ready pipe,
    // and keeps its exit code.
    std::string line;
    for (const auto& [name, value] : waytest::ProgramEnvironment(sandbox, sway, ready[1]))
        line += name + "='" + value + "' ";
    line += std::string(VELORIN_PROGRAM) + " /s; echo $? > '" + exitFile.string() + "'";
    Environment environment = sway.toolEnvironment();
    const auto start = std::chrono::steady_clock::now();
    waytest::Daemon swayidle({"swayidle", "-w", "timeout", "2", line}, environment,
                             sandbox.root() / "swayidle.log");
    close(ready[1]);

    pollfd readable{ready[0], POLLIN, 0};
    char said[16] = {};
    ASSERT_EQ(poll(&readable, 1, 2000 + Soon), 1) << "the saver did not start";
    ASSERT_GT(read(ready[0], said, sizeof said - 1), 0);
    close(ready[0]);
    const double after =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_STREQ(said, "ready\n");
    EXPECT_GE(after, 2.0);
    EXPECT_LT(after, 2.0 + 2.0);

    // Stars (the windowed layout, its defaults) within a few frames.
    EXPECT_TRUE(waytest::WaitFor([&] { return waytest::StarPixels(sway.screenshot()) > 0; }));
    sway.cursorMove(7, 7);
    std::string code;
    EXPECT_TRUE(waytest::WaitFor(
        [&] {
            std::ifstream in(exitFile);
            code.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return !code.empty();
        },
        Soon));
    EXPECT_EQ(code, "0\n");
}

// A Wayland session's environment names the compositor, and often an X display as well; the
// entries' command lines find the compositor without being told which backend to take.
TEST(DesktopEntries, StartTheDialogAndTheSaverOnTheSessionsCompositor) {
    VELORIN_NEEDS_WAYLAND();
    struct Entry {
        const char* file;
        bool dialog;
    };
    for (const Entry entry :
         {Entry{"velorin-settings.desktop", true}, Entry{"velorin.desktop", false}}) {
        SCOPED_TRACE(entry.file);
        std::ifstream in(std::filesystem::path(VELORIN_SOURCE_DIR) / "data" / entry.file);
        std::string line, exec;
        while (std::getline(in, line))
            if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
        ASSERT_EQ(exec.rfind("velorin ", 0), 0u) << exec;
        std::vector<std::string> argv = {VELORIN_PROGRAM};
        std::istringstream words(exec.substr(8));
        for (std::string word; words >> word;) argv.push_back(word);

        waytest::Sway sway;
        Sandbox sandbox;
        Environment environment = {{"XDG_CONFIG_HOME", (sandbox.root() / "config").string()},
                                   {"XDG_RUNTIME_DIR", (sandbox.root() / "runtime").string()},
                                   {"DISPLAY", ":4999"}}; // no X server there
        for (const auto& variable : sway.clientEnvironment()) environment.push_back(variable);
        e2e::ChildProcess program(argv, environment);
        if (entry.dialog) {
            EXPECT_TRUE(waytest::WaitFor([&] {
                return sway.viewOf(program.pid(), "Velorin Config").kind !=
                       waytest::Json::Kind::Absent;
            })) << program.output();
        } else {
            EXPECT_TRUE(waytest::WaitFor([&] {
                return waytest::StarPixels(sway.screenshot()) > 0;
            })) << program.output();
        }
        program.signal(SIGTERM);
        EXPECT_EQ(program.waitForExit(Soon), 0);
    }
}

} // namespace
