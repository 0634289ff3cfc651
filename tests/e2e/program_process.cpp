/*
 * Gives a case its own temporary folder tree and starts the program with its settings and runtime
 * variables pointing into it. Only paths pass from sandbox to process, so the sandbox must outlive
 * it.
 */
#include "tests/e2e/program_process.h"

#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace e2e {

Sandbox::Sandbox() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velorin-e2e-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern, so root_ is taken from it
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a sandbox folder");
    root_ = pattern;
    std::filesystem::create_directories(root_ / "config");
    std::filesystem::create_directories(root_ / "runtime");
    std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
}

Sandbox::~Sandbox() {
    // With an error code remove_all reports failure without throwing filesystem errors, which
    // would terminate the tests from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void Sandbox::writeSettings(const std::string& text) const {
    std::filesystem::create_directories(settingsFile().parent_path());
    // The temporary stream closes with this statement, so a process started next reads the whole
    // text.
    std::ofstream(settingsFile(), std::ios::binary) << text;
}

namespace {

std::vector<std::string> CommandLine(std::string program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), std::move(program));
    return arguments;
}

} // namespace

ProgramProcess::ProgramProcess(const Sandbox& sandbox, std::vector<std::string> arguments,
                               std::string program)
    : ChildProcess(CommandLine(std::move(program), std::move(arguments)),
                   {{"XDG_CONFIG_HOME", (sandbox.root() / "config").string()},
                    {"XDG_RUNTIME_DIR", (sandbox.root() / "runtime").string()},
                    // On the test's X server, whatever session the tests were started from.
                    {"WAYLAND_DISPLAY", ""}}) {}

} // namespace e2e
