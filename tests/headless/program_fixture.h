#pragma once
// The whole program in-process on the headless platform: a fresh process state, a temporary
// Windows directory (with velorin.ini in it when asked), the program started with its
// arguments, and scripted input with the loop pumped after each step.
#include "app/program.h"
#include "port/headless/headless_platform.h"
#include "vcl/controls.h"
#include "vcl/forms.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_program {

struct ProgramOptions {
    std::vector<std::string> arguments{"/c"};
    port::Size screen{1024, 768};
    core::TimeOfDay clock{};
    // velorin.ini's bytes, written into the Windows directory before the start; none: no file.
    std::optional<std::string> iniFile{};
    // Empty: a fresh temporary folder, removed afterwards.
    std::string windowsDirectory{};
    // As the shell does after the start; off to look at the windows before they show.
    bool showMainWindow = true;
    // Runs on the platform before the program starts: another copy's windows and lock.
    std::function<void(port::HeadlessPlatform&)> beforeStart{};
};

// A folder of its own under the system's temporary folder, removed with what is in it.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

class ProgramRun {
public:
    explicit ProgramRun(ProgramOptions options = {});
    ~ProgramRun(); // the program's end step, then the platform goes
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    port::HeadlessPlatform& platform() { return *platform_; }
    app::ProgramSession& session() { return *session_; }
    bool started() const { return started_; }
    // 1 when a failure left the start and got the last-resort report, as RunProgram does.
    int exitCode() const { return exitCode_; }
    bool ended() const { return session_->Ended(); }

    const std::string& windowsDirectory() const { return windowsDirectory_; }
    std::string iniPath() const;
    std::optional<std::string> iniFile() const; // the bytes, or none when there is no file

    // Handles every message waiting, timers that are due included.
    void pump();
    // Moves the virtual clock on in steps, pumping after each, so that every timer tick
    // arrives on time.
    void advance(std::uint64_t milliseconds, std::uint64_t stepMs = 1);

    // Input, each followed by a pump. Points are in the window's client area.
    port::Point screenPoint(port::WindowId window, port::Point client) const;
    port::Point centreOf(const vcl::TControl& control) const; // on the screen
    void click(port::WindowId window, port::Point client);
    void click(const vcl::TControl& control);
    void moveTo(port::Point screen);
    void pressLeft(port::Point screen);
    void releaseLeft();
    void key(std::uint32_t virtualKey, std::uint32_t modifiers = 0); // press and release
    void keyDown(std::uint32_t virtualKey, std::uint32_t modifiers = 0);
    void keyUp(std::uint32_t virtualKey, std::uint32_t modifiers = 0);
    void closeBox(port::WindowId window);

    const port::Image& surface(const vcl::TForm& form) const;
    std::vector<std::string> messageTexts() const;

private:
    std::unique_ptr<TemporaryFolder> folder_;
    std::string windowsDirectory_;
    std::unique_ptr<port::HeadlessPlatform> platform_;
    std::unique_ptr<app::ProgramSession> session_;
    bool started_ = false;
    int exitCode_ = 0;
};

// Writes the image as 8-bit RGB bytes, for a look with
// `convert -size WxH -depth 8 rgb:FILE out.png`.
void WriteRawRgb(const port::Image& image, const std::string& path);

} // namespace testing_program
