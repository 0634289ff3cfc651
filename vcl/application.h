#pragma once
#include "port/platform.h"
#include "vcl/forms.h"

#include <exception>
#include <functional>
#include <string>

namespace vcl {

using TMessageEvent = std::function<void(port::Message& message, bool& handled)>;
using TIdleEvent = std::function<void(bool& done)>;

// The one application object: its title, its hidden window, the main form, the message loop
// and the two error reports.
class TApplication : public TComponent, private port::WindowProc {
public:
    explicit TApplication(port::Platform& platform);
    ~TApplication() override;

    // The caption of the application window, set from the program file's name at creation.
    std::string Title() const;
    port::WindowId Handle() const { return handle_; }
    TForm* MainForm() const { return mainForm_; }
    bool Terminated() const { return terminated_; }

    // Builds a form: sets the reference, constructs it from its description, runs its creation
    // handler (failures there get the standard error report), shows it when its description
    // says so, and makes it the main form when it is the first to complete.
    // A construction that fails leaves the reference none: it is assigned only once the form
    // stands, before its creation handler, the first code that may read it.
    template <class T> void CreateForm(T*& reference) {
        reference = nullptr;
        reference = new T(this);
        completeCreation(reference);
    }

    void Run();
    // Posts the quit message; the loop ends when it takes it.
    void Terminate();
    // One turn of the loop: a message if one waits, else the idle step.
    void HandleMessage();
    // Runs turns until the queue is empty; for tests and modal waits, never sleeps.
    void ProcessMessages();

    TMessageEvent OnMessage;
    TIdleEvent OnIdle;

    // The standard error report: a stop box captioned with the title, message plus full stop.
    void ShowException(const std::exception& error);
    // The last-resort report for failures that leave the loop; the caller then exits with 1.
    void ShowFatal(const std::exception& error);

    // For the library.
    void FormActivated(TForm* form);
    void FormDestroyed(TForm* form);
    port::Platform& Platform() { return platform_; }

private:
    bool processMessage();
    void idle();
    void completeCreation(TForm* form);
    void handleMessage(const port::Message& message) override;

    port::Platform& platform_;
    port::WindowId handle_ = 0;
    TForm* mainForm_ = nullptr;
    TForm* activeForm_ = nullptr;
    bool terminated_ = false;
};

extern TApplication* Application;

// Runs a window-message handler: a failure is reported and the rest of it skipped.
template <class F> void Guarded(F&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        if (Application) Application->ShowException(error);
    }
}

} // namespace vcl
