#pragma once
// Real Wayland compositors for the suite, each a child of the test with a runtime folder of its
// own: headless sway (run as an ordinary user, which it insists on; input through wayvnc's
// virtual pointer and keyboard and wtype, screenshots with grim) and headless weston (no seat;
// screenshots through its debugging protocol). Everything waits for a sign, never a fixed time.
#include "port/geometry.h"
#include "port/image.h"
#include "tests/wayland/json.h"

#include <sys/types.h>

#include <csignal>
#include <memory>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace waytest {

using Environment = std::vector<std::pair<std::string, std::string>>;

// Polls condition every few milliseconds until it holds or timeoutMs passes.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

// Runs a tool to its end with PATH and environment alone (no DISPLAY, no WAYLAND_DISPLAY of
// the suite's) in folder; its exit status, and
// what it printed in output when asked.
int Run(const std::vector<std::string>& argv, const Environment& environment,
        std::string* output = nullptr, const std::filesystem::path& folder = {});

// Whether the built program holds the Wayland backend (it links libwayland-client).
bool HasWaylandBackend(const std::string& program);

// A background program of the test, with PATH and environment alone, its output in log: killed
// should the test die first, and on the way out asked to end with SIGTERM and waited for.
class Daemon {
public:
    Daemon(const std::vector<std::string>& argv, const Environment& environment,
           const std::filesystem::path& log);
    ~Daemon();
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    void signal(int number) const;
    // Waits for the end; its exit status, or -1 when it did not end within timeoutMs.
    int wait(int timeoutMs);

private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// A folder with mode 0700, owned by the user the compositor runs as, removed with its contents.
class RuntimeFolder {
public:
    explicit RuntimeFolder(bool forNobody);
    ~RuntimeFolder();
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

class Compositor {
public:
    virtual ~Compositor();
    // What a client needs to connect: WAYLAND_DISPLAY as the socket's full path.
    Environment clientEnvironment() const;
    // What the compositor's own tools need: its runtime folder and socket name.
    Environment toolEnvironment() const;
    const std::filesystem::path& socket() const { return socket_; }
    pid_t pid() const { return daemon_->pid(); }
    bool running() { return daemon_ && daemon_->running(); }
    // The compositor's end: SIGTERM (or number) and a wait; its exit status.
    int stop(int signalNumber = SIGTERM);
    std::string log() const;
    // The whole screen, or one output.
    virtual port::Image screenshot(const std::string& output = "") = 0;

protected:
    explicit Compositor(bool asNobody);
    RuntimeFolder runtime_;
    std::filesystem::path socket_;
    std::unique_ptr<Daemon> daemon_;
};

// sway 1.7 on the headless backend with the pixman renderer, one output HEADLESS-1.
class Sway : public Compositor {
public:
    explicit Sway(port::Size size = {1024, 768}, const std::string& extraConfig = "");
    ~Sway() override;

    // swaymsg with arguments; what it printed, throwing when it fails.
    std::string message(const std::vector<std::string>& arguments);
    Json tree() { return ParseJson(message({"-t", "get_tree"})); }
    void command(const std::string& line) { message({line}); }
    // Another output, HEADLESS-2 and on, right of the others.
    void addOutput(port::Size size);

    // wayvnc's virtual pointer and keyboard on the seat; stopped before screenshots of several
    // outputs, which it disturbs.
    void startInput();
    void stopInput();
    void cursorSet(int x, int y) { command("seat seat0 cursor set " + Xy(x, y)); }
    void cursorMove(int dx, int dy) { command("seat seat0 cursor move " + Xy(dx, dy)); }
    void press(int button) { command("seat seat0 cursor press button" + std::to_string(button)); }
    void release(int button) {
        command("seat seat0 cursor release button" + std::to_string(button));
    }
    void click(int button) {
        press(button);
        release(button);
    }
    // wtype with arguments: {"a"}, {"-k", "Escape"}, {"-M", "alt", "o", "-m", "alt"}.
    void type(const std::vector<std::string>& arguments);

    port::Image screenshot(const std::string& output = "") override;

    // The view of process pid in the tree (an xdg_toplevel), or null.
    Json viewOf(pid_t pid, const std::string& name = "");

private:
    static std::string Xy(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }
    std::filesystem::path ipc_;
    std::unique_ptr<Daemon> input_;
    int outputs_ = 1;
    int outputWidths_ = 0;
};

// Xvfb of a size, on the display it picks.
class Xvfb {
public:
    explicit Xvfb(port::Size size);
    pid_t pid() const { return server_->pid(); }
    const std::string& name() const { return name_; } // ":N"

private:
    std::unique_ptr<Daemon> server_;
    std::string name_;
};

// weston 10 with the pixman renderer, animations off, one output; --debug for its screenshot
// protocol. Headless it has no seat; onX, it runs in a window of an Xvfb of its own instead,
// whose pointer and keyboard (driven with xdotool) are its seat.
class Weston : public Compositor {
public:
    explicit Weston(port::Size size = {1024, 768}, int scale = 1, bool onX = false);
    ~Weston() override { stop(); } // before its X server goes
    port::Image screenshot(const std::string& output = "") override;
    // xdotool with arguments on the Xvfb, where weston's output is at (0, 0), with a margin of
    // 64 pixels right of it and below it.
    void xdotool(const std::vector<std::string>& arguments);

private:
    std::unique_ptr<Xvfb> x_;
};

} // namespace waytest
