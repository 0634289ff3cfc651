// The saver on Wayland beside the saver on X11, in one run: for each screen size, the saver's
// own loop on headless sway and on Xvfb of that size, with its frames per second, the commits
// per second the compositor got, and the CPU of the program and of the server; then how long
// the real program takes from its start to its first frame (/s) and to its dialog on the
// screen (/c) on sway. Figures, never a pass or a fail.
//
//   velorin_wayland_bench [SECONDS [AMOUNT]]     (3 s and amount 255 unless told)
//
// Commits are counted from libwayland's own trace of the requests (WAYLAND_DEBUG=client, read
// back through a pipe): a few lines a commit, so the trace costs nearly nothing beside frames.
#include "app/program.h"
#include "port/native.h"
#include "port/platform.h"
#include "tests/wayland/wayland_session.h"
#include "vcl/application.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double ProcessCpu() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// User and system time of another process, in seconds.
double CpuOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Standard error into a pipe, its lines counted where they hold a commit, and passed on.
class CommitCounter {
public:
    CommitCounter() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        saved_ = dup(STDERR_FILENO);
        dup2(ends[1], STDERR_FILENO);
        close(ends[1]);
        reader_ = std::thread([this, in = ends[0]] {
            std::string pending;
            char buffer[65536];
            for (ssize_t got; (got = read(in, buffer, sizeof buffer)) > 0;) {
                pending.append(buffer, static_cast<std::size_t>(got));
                std::size_t end;
                while ((end = pending.find('\n')) != std::string::npos) {
                    const std::string line = pending.substr(0, end);
                    pending.erase(0, end + 1);
                    if (line.find(" -> wl_surface@") != std::string::npos &&
                        line.find(".commit()") != std::string::npos)
                        ++commits_;
                    else if (line.find("wl_") == std::string::npos &&
                             line.find("xdg_") == std::string::npos &&
                             line.find("zwlr_") == std::string::npos)
                        (void)!write(saved_, (line + "\n").data(), line.size() + 1);
                }
            }
            close(in);
        });
    }
    ~CommitCounter() {
        dup2(saved_, STDERR_FILENO); // the pipe's last writer goes: the reader ends
        reader_.join();
        close(saved_);
    }
    long commits() const { return commits_; }

private:
    int saved_ = -1;
    std::thread reader_;
    std::atomic<long> commits_{0};
};

struct Figures {
    double framesPerSecond = 0;
    double commitsPerSecond = 0; // Wayland only
    double programCpu = 0;       // share of one core
    double serverCpu = 0;
};

// The saver's loop in this process on the backend the environment names, for seconds after a
// half-second start.
Figures RunSaver(pid_t server, double seconds, const CommitCounter* counter) {
    Figures figures;
    app::ResetProcessState();
    std::unique_ptr<port::Platform> platform =
        port::CreateNativePlatform({"velorin_wayland_bench", "/s"});
    port::SetCurrent(platform.get());
    {
        app::ProgramSession session(*platform);
        if (!session.Start()) throw std::runtime_error("the saver did not start");
        long frames = 0;
        auto render = vcl::Application->OnIdle;
        vcl::Application->OnIdle = [&frames, render](bool& done) {
            render(done);
            ++frames;
        };
        session.ShowMainWindow();
        const auto warm = Clock::now();
        while (!session.Ended() && Clock::now() - warm < std::chrono::milliseconds(500))
            session.Turn();
        frames = 0;
        const long commits = counter ? counter->commits() : 0;
        const double cpu = ProcessCpu(), serverCpu = CpuOf(server);
        const auto start = Clock::now();
        while (!session.Ended() && Seconds(Clock::now() - start) < seconds) session.Turn();
        const double elapsed = Seconds(Clock::now() - start);
        figures.framesPerSecond = static_cast<double>(frames) / elapsed;
        figures.programCpu = (ProcessCpu() - cpu) / elapsed;
        figures.serverCpu = (CpuOf(server) - serverCpu) / elapsed;
        if (counter) {
            std::fflush(stderr);
            figures.commitsPerSecond = static_cast<double>(counter->commits() - commits) / elapsed;
        }
    }
    port::SetCurrent(nullptr);
    return figures;
}

// Milliseconds from the start of the real program to its ready line, the median of runs.
double StartToReady(waytest::Sway& sway, const std::string& mode, const fs::path& config,
                    const fs::path& runtime) {
    std::vector<double> times;
    for (int run = 0; run < 9; ++run) {
        int ends[2];
        if (pipe(ends) != 0) throw std::runtime_error("no pipe");
        fcntl(ends[0], F_SETFD, FD_CLOEXEC);
        waytest::Environment environment = {{"XDG_CONFIG_HOME", config.string()},
                                            {"XDG_RUNTIME_DIR", runtime.string()},
                                            {"VELORIN_BACKEND", "wayland"},
                                            {"VELORIN_READY_FD", std::to_string(ends[1])}};
        for (const auto& variable : sway.clientEnvironment()) environment.push_back(variable);
        const auto start = Clock::now();
        waytest::Daemon program({VELORIN_PROGRAM, mode}, environment, "/dev/null");
        close(ends[1]);
        pollfd readable{ends[0], POLLIN, 0};
        char said[16] = {};
        if (poll(&readable, 1, 5000) == 1 && read(ends[0], said, sizeof said) > 0)
            times.push_back(Seconds(Clock::now() - start) * 1000.0);
        close(ends[0]);
        // The Daemon asks it to end and waits.
    }
    if (times.empty()) return -1;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const std::string amount = argc > 2 ? argv[2] : "255";
    const fs::path folder =
        fs::temp_directory_path() / ("velorin-wayland-bench-" + std::to_string(getpid()));
    fs::create_directories(folder / "config" / "velorin");
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    std::ofstream(folder / "config" / "velorin" / "velorin.ini")
        << "[data]\namount=" << amount << "\nspeed=1\nfull=yes\nfps=no\nback=yes\n";

    std::printf("amount %s, full layout with backdrop dots, %.0f s a run\n", amount.c_str(),
                seconds);
    std::printf("%-10s %-8s %12s %12s %12s %12s\n", "screen", "server", "frames/s", "commits/s",
                "program CPU", "server CPU");
    int status = 0;
    try {
        for (const port::Size size : {port::Size{1024, 768}, port::Size{3840, 2160}}) {
            const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
            Figures wayland, x11;
            {
                waytest::Sway sway(size);
                setenv("VELORIN_BACKEND", "wayland", 1);
                setenv("WAYLAND_DISPLAY", sway.socket().c_str(), 1);
                setenv("WAYLAND_DEBUG", "client", 1);
                CommitCounter counter;
                wayland = RunSaver(sway.pid(), seconds, &counter);
                unsetenv("WAYLAND_DEBUG");
                unsetenv("WAYLAND_DISPLAY");
            }
            {
                waytest::Xvfb xvfb(size);
                setenv("VELORIN_BACKEND", "x11", 1);
                setenv("DISPLAY", xvfb.name().c_str(), 1);
                x11 = RunSaver(xvfb.pid(), seconds, nullptr);
            }
            std::printf("%-10s %-8s %12.1f %12.1f %11.0f%% %11.0f%%\n", name.c_str(), "sway",
                        wayland.framesPerSecond, wayland.commitsPerSecond, wayland.programCpu * 100,
                        wayland.serverCpu * 100);
            std::printf("%-10s %-8s %12.1f %12s %11.0f%% %11.0f%%\n", name.c_str(), "Xvfb",
                        x11.framesPerSecond, "-", x11.programCpu * 100, x11.serverCpu * 100);
            std::fflush(stdout);
        }
        waytest::Sway sway;
        std::printf("on sway 1024x768, the median of 9 starts: /s first frame %.1f ms, /c dialog "
                    "on the screen %.1f ms\n",
                    StartToReady(sway, "/s", folder / "config", folder / "runtime"),
                    StartToReady(sway, "/c", folder / "config", folder / "runtime"));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velorin_wayland_bench: %s\n", error.what());
        status = 1;
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return status;
}
