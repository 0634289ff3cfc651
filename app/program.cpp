/*
 * Runs the program as one session: construction makes the application and takes the instance lock,
 * Start creates the windows for a known switch, and destruction undoes it all. RunProgram wraps
 * those steps and turns exceptions into an exit code. The session's methods share the application
 * through the global vcl::Application, so they work only while a session exists.
 */
#include "app/program.h"

#include "core/random.h"
#include "core/settings.h"
#include "saver/saver_form.h"
#include "saver/single_instance.h"
#include "settings/config_form.h"
#include "settings/contact_form.h"
#include "starfield/starfield.h"
#include "vcl/application.h"

#include <cstdio>
#include <exception>
#include <string_view>

namespace app {

ProgramSession::ProgramSession(port::Platform& platform) : platform_(platform) {
    // The pointer is not kept here; the destructor deletes the object through vcl::Application.
    new vcl::TApplication(platform_);
    TakeInstanceLock();
}

ProgramSession::~ProgramSession() {
    // The form pointers are cleared once the application is gone, so that none is left dangling,
    // and the lock is released last.
    delete vcl::Application;
    Form1 = nullptr;
    Form2 = nullptr;
    config = nullptr;
    ReleaseInstanceLock();
}

bool ProgramSession::Start() {
    const std::string mode = platform_.firstArgument();
    if (mode != "/c" && mode != "/s") return false;
    vcl::Application->CreateForm(Form1);
    vcl::Application->CreateForm(Form2);
    return true;
}

void ProgramSession::ShowMainWindow() {
    // There may be no main form, for instance when Start returned false.
    if (vcl::Application->MainForm()) vcl::Application->MainForm()->Show();
}

void ProgramSession::Run() {
    vcl::Application->Run();
}

void ProgramSession::Turn() {
    vcl::Application->HandleMessage();
}

bool ProgramSession::Ended() const {
    return vcl::Application->Terminated();
}

namespace {

// The last-resort report, on standard error when even the report fails (no memory left for
// its window) or there is no application to show it.
void ReportFatal(const std::exception& error) {
    try {
        if (vcl::Application) {
            vcl::Application->ShowFatal(error);
            return;
        }
    } catch (const std::exception&) {
    }
    // Reached without an application or when ShowFatal threw. The prefix is added only where
    // missing: "no display" prints as "velorin: no display".
    const std::string_view text = error.what();
    const char* name = text.starts_with("velorin: ") ? "" : "velorin: ";
    std::fprintf(stderr, "%s%s\n", name, error.what());
}

} // namespace

int RunProgram(port::Platform& platform) {
    try {
        ProgramSession session(platform);
        // The inner handler runs while the session is still alive, so the report can use its
        // application; the outer one runs after it is gone.
        try {
            if (session.Start()) session.Run();
            return 0;
        } catch (const std::exception& error) {
            ReportFatal(error);
            return 1;
        }
    } catch (const std::exception& error) {
        // The session could not be set up (or taken down): nothing of it is left to report with.
        ReportFatal(error);
        return 1;
    }
}

// These values must match the initial ones in core/settings.cpp. ClearDefaults would not do, as it
// leaves fps and back alone.
void ResetProcessState() {
    settings::amount = 35;
    settings::speed = 1;
    settings::full = 0;
    settings::fps = 0;
    settings::back = 0;
    for (auto& star : starfield::StarTable) star = {};
    for (auto& x : starfield::ScreenX) x = 0;
    for (auto& y : starfield::ScreenY) y = 0;
    starfield::ResetAngles();
    starfield::ViewDistance = 400.0L;
    starfield::CentreX = starfield::CentreY = 0;
    core::SetRandomState(0);
    ResetSaverState();
}

} // namespace app
