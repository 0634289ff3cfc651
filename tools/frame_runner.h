#pragma once
#include "app/program.h"
#include "port/headless/headless_platform.h"
#include "tools/frame_options.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tools {

// The real program, started with "/s" on a headless desktop whose settings file says what
// the options say. Frames come from the program's own idle step.
class FrameRunner {
public:
    // settingsText: the bytes of velorin.ini to run with.
    FrameRunner(const FrameOptions& options, const std::string& settingsText);
    ~FrameRunner();
    FrameRunner(const FrameRunner&) = delete;
    FrameRunner& operator=(const FrameRunner&) = delete;

    // A start-up error the program reported (a settings value that is no number), or "".
    const std::string& StartError() const { return startError_; }
    // Runs loop turns until one more frame has been composed; false when the program ended.
    bool NextFrame();
    port::Image Screen() const { return platform_->screenshot(); }
    port::HeadlessPlatform& Platform() { return *platform_; }

private:
    std::filesystem::path folder_;
    std::unique_ptr<port::HeadlessPlatform> platform_;
    std::unique_ptr<app::ProgramSession> session_;
    std::string startError_;
    bool composed_ = false;
};

// The velorin.ini text for the five settings of the options.
std::string SettingsText(const FrameOptions& options);

} // namespace tools
