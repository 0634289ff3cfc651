#include "app/program.h"

#include "saver/single_instance.h"
#include "core/random.h"
#include "saver/saver_form.h"
#include "settings/config_form.h"
#include "settings/contact_form.h"
#include "core/settings.h"
#include "starfield/starfield.h"
#include "vcl/application.h"

#include <exception>

namespace app {

ProgramSession::ProgramSession(port::Platform& platform) : platform_(platform) {
    new vcl::TApplication(platform_);
    TakeInstanceLock();
}

ProgramSession::~ProgramSession() {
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

int RunProgram(port::Platform& platform) {
    int exitCode = 0;
    ProgramSession session(platform);
    try {
        if (session.Start()) session.Run();
    } catch (const std::exception& error) {
        vcl::Application->ShowFatal(error);
        exitCode = 1;
    }
    return exitCode;
}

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
