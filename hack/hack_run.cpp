/*
 * Runs the hack from parsed options to an exit code. StartHack fills the global settings, makes
 * sure there is an application object and creates the form in it; RunHack calls it, runs the
 * message loop, then reports a refusal or exception and tears down. The settings, the application
 * and the form are globals, so the order of these steps matters.
 */
#include "hack/hack_run.h"

#include "core/settings.h"
#include "hack/hack_form.h"
#include "vcl/application.h"

#include <chrono>
#include <cstdio>
#include <exception>

namespace hack {

namespace {

// Writes only the options that were given, so it has to run after the defaults are in place.
void ApplySettings(const HackOptions& options) {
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

} // namespace

void StartHack(const HackOptions& options) {
    settings::ClearDefaults();
    settings::fps = 0;
    settings::back = 0;
    ApplySettings(options);

    // The new object's pointer is not kept here: the next line counts on the constructor having
    // set the global.
    if (!vcl::Application) new vcl::TApplication(port::Current());
    vcl::TApplication* application = vcl::Application;
    application->CreateForm(HackForm);
    HackForm->Delay = std::chrono::microseconds(options.delayMicroseconds);
    // Only a window of its own takes keys; the daemon's never sends us any.
    if (options.window.kind == port::HackWindow::Kind::Own) {
        application->OnMessage = [application](port::Message& message, bool& handled) {
            if (IsQuitKey(message)) {
                handled = true;
                application->Terminate();
            }
        };
    }
}

int RunHack(const HackOptions& options) {
    int exitCode = 0;
    try {
        StartHack(options);
        vcl::Application->Run();
        // The form can refuse without throwing, so the loop's normal end is not yet success. The
        // text is read before the application is deleted below.
        if (HackForm && !HackForm->Refusal().empty()) {
            ReportError(HackForm->Refusal());
            exitCode = 1;
        }
    } catch (const std::exception& failure) {
        ReportError(failure.what());
        exitCode = 1;
    }
    // Reached after an exception too; if none was created, deleting null does nothing.
    delete vcl::Application;
    HackForm = nullptr;
    return exitCode;
}

void ReportError(std::string_view message) {
    constexpr std::string_view name = "velorin: ";
    // "velorin: no display" and "no display" both print as "velorin: no display".
    if (message.starts_with(name)) message.remove_prefix(name.size());
    // A string_view need not end in a null byte, so the length goes along as the precision.
    std::fprintf(stderr, "velorin: %.*s\n", static_cast<int>(message.size()), message.data());
}

} // namespace hack
