/*
 * Hosts the program inside this process on a headless platform, with a temporary folder as its
 * Windows directory to hold the settings file. The constructor writes that file, makes the
 * platform current and starts the session, in that order, since each step builds on the one
 * before. A wrapper around the program's idle handler sets a flag, and NextFrame turns the loop
 * until it sees it.
 */
#include "tools/frame_runner.h"

#include "core/convert.h"
#include "vcl/application.h"

#include <chrono>
#include <fstream>
#include <stdexcept>

namespace tools {

namespace {

std::filesystem::path MakeFolder() {
    const auto base = std::filesystem::temp_directory_path();
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto folder =
            base / ("velorin-frames-" + std::to_string(stamp) + "-" + std::to_string(attempt));
        // create_directory answers false when the folder already exists; the next attempt number
        // is then tried, so runners never share a folder.
        if (std::filesystem::create_directory(folder)) return folder;
    }
    throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

} // namespace

std::string SettingsText(const FrameOptions& o) {
    auto yesNo = [](bool on) { return on ? "yes" : "no"; };
    return "[data]\namount=" + core::IntToStr(o.amount) + "\nspeed=" + core::IntToStr(o.speed) +
           "\nfull=" + yesNo(o.full) + "\nfps=" + yesNo(o.fps) + "\nback=" + yesNo(o.back) + "\n";
}

FrameRunner::FrameRunner(const FrameOptions& options, const std::string& settingsText)
    : folder_(MakeFolder()) {
    {
        std::ofstream ini(folder_ / "velorin.ini", std::ios::binary);
        ini << settingsText;
        // Flushed here so that a failed write stops the run before the program reads the file.
        if (!ini.flush())
            throw std::runtime_error("cannot write " + (folder_ / "velorin.ini").string());
    }
    port::HeadlessPlatform::Options platformOptions;
    platformOptions.screen = options.screen;
    platformOptions.clock = options.clock;
    platformOptions.arguments = {"/s"};
    platformOptions.windowsDirectory = folder_.string();
    platform_ = std::make_unique<port::HeadlessPlatform>(platformOptions);
    port::SetCurrent(platform_.get());
    app::ResetProcessState();
    session_ = std::make_unique<app::ProgramSession>(*platform_);
    session_->Start();
    // A message box shown during the start counts as a failed start. The main window is then never
    // shown, so callers must look at StartError before asking for frames.
    if (!platform_->messageBoxes().empty()) {
        startError_ = platform_->messageBoxes().front().text;
        if (!startError_.empty() && startError_.back() == '.') startError_.pop_back();
        return;
    }
    // The program's own handler runs first, so the flag goes up only after its work is done.
    auto render = vcl::Application->OnIdle;
    vcl::Application->OnIdle = [this, render](bool& done) {
        if (render) render(done);
        composed_ = true;
    };
    session_->ShowMainWindow();
}

FrameRunner::~FrameRunner() {
    // The session holds a reference to the platform, so it goes first, and the current pointer is
    // cleared before the platform is freed.
    session_.reset();
    port::SetCurrent(nullptr);
    platform_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

bool FrameRunner::NextFrame() {
    // Cleared first, so that an earlier frame does not count; a turn may pass without reaching the
    // idle step.
    composed_ = false;
    while (!composed_) {
        if (session_->Ended()) return false;
        session_->Turn();
    }
    return true;
}

} // namespace tools
