#include "vcl/application.h"

#include "vcl/exception.h"

#include <cstdio>
#include <new>

namespace vcl {

TApplication* Application = nullptr;

TApplication::TApplication(port::Platform& platform) : TComponent(nullptr), platform_(platform) {
    Application = this;
    const std::string title = platform_.applicationTitle(platform_.programPath());
    handle_ = platform_.createWindow({port::WindowKind::Application, title, {0, 0}, {0, 0}}, *this);
}

TApplication::~TApplication() {
    // Forms first, while the application window still stands for them.
    DestroyComponents();
    if (handle_) platform_.destroyWindow(handle_);
    if (Application == this) Application = nullptr;
}

std::string TApplication::Title() const {
    return platform_.windowText(handle_);
}

void TApplication::completeCreation(TForm* form) {
    form->DoCreate();
    if (form->Visible()) form->Show();
    if (!mainForm_) {
        mainForm_ = form;
        platform_.setApplicationMainWindow(handle_, form->Handle());
    }
}

void TApplication::Run() {
    if (!mainForm_) return;
    mainForm_->Show();
    while (!terminated_) HandleMessage();
}

void TApplication::Terminate() {
    platform_.postQuit(0);
}

bool TApplication::processMessage() {
    port::Message message;
    if (!platform_.peekMessage(message)) return false;
    if (message.message == port::msg::Quit) {
        terminated_ = true;
        return true;
    }
    bool handled = false;
    if (OnMessage) OnMessage(message, handled);
    if (!handled) platform_.dispatchMessage(message);
    return true;
}

void TApplication::idle() {
    bool done = true;
    if (OnIdle) OnIdle(done);
    if (done) platform_.waitMessage();
}

void TApplication::HandleMessage() {
    if (!processMessage()) idle();
}

void TApplication::ProcessMessages() {
    while (!terminated_ && processMessage()) {
    }
}

// The two reports end their text differently, and are meant to: this one always adds a full
// stop, even after one or to an empty message ("Unable to write to x.ini." and "." alike); the
// last-resort report below adds one only where the message lacks it. Users see these texts
// exactly so; making the two alike would change them.
void TApplication::ShowException(const std::exception& error) {
    const std::string text = std::string(error.what()) + ".";
    platform_.messageBox(handle_, text, Title(), port::mb::IconStop | port::mb::Ok);
}

namespace {

const char* ClassNameOf(const std::exception& error) {
    if (auto* own = dynamic_cast<const Exception*>(&error)) return own->ClassName();
    if (dynamic_cast<const std::bad_alloc*>(&error)) return "EOutOfMemory";
    return "Exception";
}

} // namespace

void TApplication::ShowFatal(const std::exception& error) {
    std::string message = error.what();
    if (!message.empty() && message.back() != '.') message += '.'; // unlike ShowException
    char address[32];
    std::snprintf(
        address, sizeof address, "%08lX",
        static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0))));
    const std::string text = std::string("Exception ") + ClassNameOf(error) + " in module " +
                             platform_.programFileName() + " at " + address + ".\n" + message;
    platform_.messageBox(0, text, "Application Error",
                         port::mb::IconStop | port::mb::Ok | port::mb::TaskModal);
}

void TApplication::FormActivated(TForm* form) {
    if (activeForm_ == form) return;
    activeForm_ = form;
    form->DoActivate();
}

void TApplication::FormDestroyed(TForm* form) {
    if (mainForm_ == form) mainForm_ = nullptr;
    if (activeForm_ == form) activeForm_ = nullptr;
}

void TApplication::handleMessage(const port::Message& message) {
    if (!mainForm_) return;
    if (message.message == port::msg::RestoreRequest)
        platform_.showWindow(mainForm_->Handle(), port::ShowCommand::Restore);
    else if (message.message == port::msg::RaiseRequest)
        platform_.bringToTop(mainForm_->Handle());
}

} // namespace vcl
