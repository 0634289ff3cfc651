/*
 * Starts the hack as a child process whose settings and runtime folders lie in a sandbox, and
 * gives tests the X window and CPU readings to watch it with. A test makes a window, passes its id
 * on as text from Hex, and then constructs the process with it.
 */
#include "tests/hack/hack_process.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace hacktest {

namespace {

std::vector<std::string> CommandLine(std::string program, std::vector<std::string> arguments) {
    // The program goes first, as argv[0] by convention.
    arguments.insert(arguments.begin(), std::move(program));
    return arguments;
}

Environment WithSandbox(const e2e::Sandbox& sandbox, Environment environment) {
    environment.emplace_back("XDG_CONFIG_HOME", (sandbox.root() / "config").string());
    environment.emplace_back("XDG_RUNTIME_DIR", (sandbox.root() / "runtime").string());
    return environment;
}

} // namespace

HackProcess::HackProcess(const e2e::Sandbox& sandbox, std::vector<std::string> arguments,
                         Environment environment, std::string program)
    : ChildProcess(CommandLine(std::move(program), std::move(arguments)),
                   WithSandbox(sandbox, std::move(environment))) {}

Window MakeWindow(const x11test::Probe& probe, int width, int height, int x) {
    Display* display = probe.display();
    const Window window = XCreateSimpleWindow(
        display, probe.root(), x, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
        BlackPixel(display, 0), BlackPixel(display, 0));
    XMapWindow(display, window);
    // Waits until the server has handled the requests, so the window exists before another process
    // is given its id.
    XSync(display, False);
    return window;
}

std::string Hex(Window window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

double CpuSeconds(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    // The name may itself hold spaces or parentheses, so splitting starts after the last ')'.
    std::getline(file, line);
    // Fields after the parenthesised name: state is field 3, utime 14 and stime 15.
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; rest >> field && index <= 15; ++index) {
        if (index == 14 || index == 15) ticks += std::stod(field);
    }
    // The fields count clock ticks: at 100 a second, 150 user and 50 system ticks give 2 seconds.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace hacktest
