// velorin as an XScreenSaver hack: the saver's frames in the window the daemon gives it.
#include "core/settings.h"
#include "hack/hack_form.h"
#include "hack/hack_options.h"
#include "port/native.h"
#include "settings/load_settings.h"
#include "vcl/application.h"
#include "vcl/exception.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

void ApplyOverrides(const hack::HackOptions& options) {
    if (options.amount) settings::amount = *options.amount;
    if (options.speed) settings::speed = *options.speed;
    if (options.full) settings::full = *options.full;
    if (options.fps) settings::fps = *options.fps;
    if (options.back) settings::back = *options.back;
}

bool IsQuitKey(const port::Message& message) {
    return message.message == port::msg::KeyDown &&
           (message.key == port::vk::Escape || message.key == 'Q');
}

int RunHack(const hack::HackOptions& options) {
    settings::ClearDefaults();
    try {
        settings::LoadSettings();
    } catch (const vcl::EConvertError& error) {
        std::fprintf(stderr, "velorin: %s: %s\n", settings::FileName, error.what());
        return 1;
    }
    ApplyOverrides(options);

    auto* application = new vcl::TApplication(port::Current());
    int exitCode = 0;
    try {
        application->CreateForm(hack::HackForm);
        hack::HackForm->Delay = std::chrono::microseconds(options.delayMicroseconds);
        if (options.window.kind == port::HackWindow::Kind::Own) {
            application->OnMessage = [application](port::Message& message, bool& handled) {
                if (IsQuitKey(message)) {
                    handled = true;
                    application->Terminate();
                }
            };
        }
        application->Run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velorin: %s\n", error.what());
        exitCode = 1;
    }
    delete application;
    hack::HackForm = nullptr;
    return exitCode;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    const char* xscreensaverWindow = std::getenv("XSCREENSAVER_WINDOW");
    std::string error;
    const auto options = hack::ParseHackOptions(
        std::vector<std::string>(arguments.begin() + (argc > 0 ? 1 : 0), arguments.end()),
        xscreensaverWindow ? std::optional<std::string>(xscreensaverWindow) : std::nullopt, error);
    if (!options) {
        std::fprintf(stderr, "velorin: %s\n", error.c_str());
        return 1;
    }
    if (options->help) {
        std::fputs(hack::Usage, stdout);
        return 0;
    }
    if (options->display) setenv("DISPLAY", options->display->c_str(), 1);

    std::unique_ptr<port::Platform> platform;
    try {
        platform = port::CreateNativePlatform(arguments, options->window);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    port::SetCurrent(platform.get());
    const int exitCode = RunHack(*options);
    port::SetCurrent(nullptr);
    return exitCode;
}
