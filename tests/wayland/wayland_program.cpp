/*
 * Starts the program under test as a child on a compositor and learns through a pipe when it is
 * up. ReadyPipe opens both ends first, ProgramEnvironment passes the write end's number to the
 * child, and the constructor then drops the parent's copy. After that, waitReady collects what the
 * child writes until a whole "ready" line is there. FixedClock is separate: its variables are
 * meant to be passed in as extra.
 */
#include "tests/wayland/wayland_program.h"

#include <fcntl.h>
#include <glob.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace waytest {

ReadyPipe::ReadyPipe() {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("cannot make the ready pipe");
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    fcntl(readEnd_, F_SETFD, FD_CLOEXEC); // the write end alone goes to the child
}

// An end of -1 is already closed, as the write end is once WaylandProgram's constructor has run.
ReadyPipe::~ReadyPipe() {
    if (readEnd_ >= 0) close(readEnd_);
    if (writeEnd_ >= 0) close(writeEnd_);
}

namespace {

std::vector<std::string> CommandLine(std::string program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), std::move(program));
    return arguments;
}

Environment With(Environment environment, const Environment& extra) {
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

} // namespace

Environment ProgramEnvironment(const e2e::Sandbox& sandbox, const Compositor& compositor,
                               int readyFd) {
    Environment environment = {{"XDG_CONFIG_HOME", (sandbox.root() / "config").string()},
                               {"XDG_RUNTIME_DIR", (sandbox.root() / "runtime").string()},
                               {"VELORIN_BACKEND", "wayland"},
                               {"DISPLAY", ""}};
    // The socket comes as a full path because XDG_RUNTIME_DIR above is the sandbox's folder, where
    // a bare socket name would not be found.
    for (const auto& variable : compositor.clientEnvironment()) environment.push_back(variable);
    if (readyFd >= 0) environment.push_back({"VELORIN_READY_FD", std::to_string(readyFd)});
    return environment;
}

WaylandProgram::WaylandProgram(const e2e::Sandbox& sandbox, std::vector<std::string> arguments,
                               const Compositor& compositor, const Environment& extra,
                               std::string program)
    : ChildProcess(CommandLine(std::move(program), std::move(arguments)),
                   With(ProgramEnvironment(sandbox, compositor, writeEnd_), extra)) {
    // Only the child holds the write end now: its end (or a crash) ends the wait.
    close(writeEnd_);
    writeEnd_ = -1;
}

bool WaylandProgram::waitReady(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The word may come in pieces, "rea" and then "dy\n", so the search runs over everything
    // received. said_ outlives the call: once ready, later calls return true at once.
    while (said_.find("ready\n") == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd readable{readEnd_, POLLIN, 0};
        if (left <= 0 || poll(&readable, 1, static_cast<int>(left)) <= 0) return false;
        char buffer[64];
        const ssize_t got = read(readEnd_, buffer, sizeof buffer);
        if (got <= 0) return false;
        said_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

Environment FixedClock() {
    glob_t found{};
    std::string library;
    if (glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &found) == 0 && found.gl_pathc > 0)
        library = found.gl_pathv[0];
    // The path was copied into library first, as globfree releases the strings that found points
    // to.
    globfree(&found);
    if (library.empty()) throw std::runtime_error("no libfaketime (apt-get install faketime)");
    return {
        {"LD_PRELOAD", library}, {"FAKETIME", "2026-01-01 10:20:30"}, {"DONT_FAKE_MONOTONIC", "1"}};
}

} // namespace waytest
