/*
 * Runs the whole program in-process for a test: the constructor prepares a folder and a headless
 * platform, starts a session on them and pumps, and the destructor takes them down in reverse. The
 * input methods hand an event to the platform and then pump, so the program has handled it by the
 * time the call returns. The platform is installed as the process-wide current one and the program
 * state is reset at each start, so one run has to end before the next begins.
 */
#include "program_fixture.h"

#include "vcl/application.h"

#ifdef _WIN32
#include <process.h>
#else
#include <stdlib.h>
#endif

#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testing_program {

namespace fs = std::filesystem;

TemporaryFolder::TemporaryFolder() {
    const fs::path base = fs::temp_directory_path();
#ifdef _WIN32
    static int count = 0;
    // create_directory returns false when the name is already taken, so a folder left by an
    // earlier process with the same id only costs an attempt. The static count keeps names apart
    // within this process.
    for (int attempt = 0; path_.empty() && attempt < 100; ++attempt) {
        const fs::path candidate =
            base / ("velorin-run-" + std::to_string(_getpid()) + "-" + std::to_string(count++));
        std::error_code error;
        if (fs::create_directory(candidate, error)) path_ = candidate.string();
    }
#else
    std::string pattern = (base / "velorin-run-XXXXXX").string();
    // mkdtemp creates the folder and writes its real name over the X's in place, so pattern is the
    // path only after it succeeds.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
#endif
    if (path_.empty()) throw std::runtime_error("no temporary folder could be made");
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code error;
    // A test may have taken permissions away.
    for (const auto& entry : fs::recursive_directory_iterator(path_, error))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path_, error);
}

ProgramRun::ProgramRun(ProgramOptions options) {
    // With a directory from the caller, folder_ stays null and nothing is deleted at the end, so a
    // later run can start on the files this one left.
    if (options.windowsDirectory.empty()) {
        folder_ = std::make_unique<TemporaryFolder>();
        windowsDirectory_ = folder_->path();
    } else {
        windowsDirectory_ = options.windowsDirectory;
    }
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the program starts.
    if (options.iniFile) std::ofstream(iniPath(), std::ios::binary) << *options.iniFile;

    port::HeadlessPlatform::Options platformOptions;
    platformOptions.screen = options.screen;
    platformOptions.clock = options.clock;
    platformOptions.arguments = options.arguments;
    platformOptions.windowsDirectory = windowsDirectory_;
    platform_ = std::make_unique<port::HeadlessPlatform>(platformOptions);
    port::SetCurrent(platform_.get());
    app::ResetProcessState();
    if (options.beforeStart) options.beforeStart(*platform_);

    session_ = std::make_unique<app::ProgramSession>(*platform_);
    // A throw from Start leaves started_ false, but one from ShowMainWindow leaves it true with
    // exitCode_ 1, so a test for failure needs the exit code.
    try {
        started_ = session_->Start();
        if (started_ && options.showMainWindow) session_->ShowMainWindow();
    } catch (const std::exception& error) {
        vcl::Application->ShowFatal(error);
        exitCode_ = 1;
    }
    pump();
}

ProgramRun::~ProgramRun() {
    // The session holds a reference to the platform, so it must end while the platform is still
    // there and current. The temporary folder is a member and goes after this body.
    session_.reset();
    port::SetCurrent(nullptr);
    platform_.reset();
}

std::string ProgramRun::iniPath() const {
    return (fs::path(windowsDirectory_) / "velorin.ini").string();
}

std::optional<std::string> ProgramRun::iniFile() const {
    std::error_code error;
    if (!fs::is_regular_file(iniPath(), error)) return std::nullopt;
    std::ifstream in(iniPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ProgramRun::pump() {
    if (vcl::Application) vcl::Application->ProcessMessages();
}

void ProgramRun::advance(std::uint64_t milliseconds, std::uint64_t stepMs) {
    if (stepMs == 0) stepMs = 1;
    while (milliseconds > 0) {
        // The last step is cut to what remains, so the unsigned subtraction can't wrap: 25 ms in
        // steps of 10 goes 10, 10, 5.
        const std::uint64_t step = milliseconds < stepMs ? milliseconds : stepMs;
        platform_->advance(step);
        milliseconds -= step;
        pump();
    }
}

port::Point ProgramRun::screenPoint(port::WindowId window, port::Point client) const {
    const port::Point origin = platform_->window(window).position;
    return {origin.x + client.x, origin.y + client.y};
}

port::Point ProgramRun::centreOf(const vcl::TControl& control) const {
    const port::Rect bounds = control.BoundsOnForm();
    return screenPoint(control.Form()->Handle(),
                       {(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2});
}

void ProgramRun::click(port::WindowId window, port::Point client) {
    platform_->click(screenPoint(window, client));
    pump();
}

void ProgramRun::click(const vcl::TControl& control) {
    platform_->click(centreOf(control));
    pump();
}

void ProgramRun::moveTo(port::Point screen) {
    platform_->moveCursor(screen);
    pump();
}

void ProgramRun::pressLeft(port::Point screen) {
    platform_->moveCursor(screen);
    platform_->pressButton(port::HeadlessPlatform::Button::Left);
    pump();
}

void ProgramRun::releaseLeft() {
    platform_->releaseButton(port::HeadlessPlatform::Button::Left);
    pump();
}

void ProgramRun::key(std::uint32_t virtualKey, std::uint32_t modifiers) {
    // Both events are given before the single pump, unlike keyDown followed by keyUp, where the
    // program runs in between.
    platform_->pressKey(virtualKey, modifiers);
    platform_->releaseKey(virtualKey, modifiers);
    pump();
}

void ProgramRun::keyDown(std::uint32_t virtualKey, std::uint32_t modifiers) {
    platform_->pressKey(virtualKey, modifiers);
    pump();
}

void ProgramRun::keyUp(std::uint32_t virtualKey, std::uint32_t modifiers) {
    platform_->releaseKey(virtualKey, modifiers);
    pump();
}

void ProgramRun::closeBox(port::WindowId window) {
    platform_->closeWindow(window);
    pump();
}

const port::Image& ProgramRun::surface(const vcl::TForm& form) const {
    return platform_->window(form.Handle()).surface;
}

std::vector<std::string> ProgramRun::messageTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : platform_->messageBoxes()) texts.push_back(box.text);
    return texts;
}

void WriteRawRgb(const port::Image& image, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    for (const std::uint32_t pixel : image.pixels) {
        // Red is taken from bits 16 to 23 and the top byte is dropped: 0xFF123456 is written as 12
        // 34 56.
        const char rgb[3] = {static_cast<char>((pixel >> 16) & 0xFF),
                             static_cast<char>((pixel >> 8) & 0xFF),
                             static_cast<char>(pixel & 0xFF)};
        out.write(rgb, 3);
    }
}

} // namespace testing_program
