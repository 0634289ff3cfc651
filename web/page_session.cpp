#include "web/page_session.h"

#include "core/convert.h"
#include "core/settings.h"
#include "saver/saver_form.h"
#include "vcl/application.h"

#include "web/page_files.h"

namespace web {

namespace {

// Where the page's host keeps its profile files.
constexpr const char* SettingsFolder = "/velorin";

// A loop that goes this long without composing a frame is stuck; the page stops it rather
// than the browser's tab.
constexpr int MostTurnsAFrame = 100000;

void WriteSettings(const PageSettings& s) {
    auto yesNo = [](bool on) { return std::string(on ? "yes" : "no"); };
    PageFiles()[std::string(SettingsFolder) + "/velorin.ini"] =
        "[data]\namount=" + core::IntToStr(s.amount) + "\nspeed=" + core::IntToStr(s.speed) +
        "\nfull=" + yesNo(s.full) + "\nfps=" + yesNo(s.fps) + "\nback=" + yesNo(s.back) + "\n";
}

} // namespace

PageSession::PageSession(const PageSettings& settings) {
    WriteSettings(settings);
    port::HeadlessPlatform::Options options;
    options.screen = settings.screen;
    options.clock = settings.clock;
    options.arguments = {"/s"};
    options.windowsDirectory = SettingsFolder;
    platform_ = std::make_unique<PagePlatform>(options);
    platform_->setCursorPos(settings.cursor);
    port::SetCurrent(platform_.get());
    app::ResetProcessState();
    session_ = std::make_unique<app::ProgramSession>(*platform_);
    session_->Start();
    if (vcl::Application->Terminated() || !vcl::Application->OnIdle) {
        ended_ = true;
        return;
    }
    // The full layout's number is drawn into the backdrop, which the frames carry on screen.
    platform_->noteTextIn(&Form1->Image1->Picture().Image());
    auto render = vcl::Application->OnIdle;
    vcl::Application->OnIdle = [this, render](bool& done) {
        render(done);
        composed_ = true;
    };
    session_->ShowMainWindow();
}

PageSession::~PageSession() {
    session_.reset();
    port::SetCurrent(nullptr);
    platform_.reset();
}

std::string PageSession::Counter(port::Point& at) {
    if (ended_ || !Form1) return {};
    if (settings::full == 1) {
        at = platform_->lastTextAt(); // the backdrop lies on the screen one to one
        return platform_->lastText();
    }
    const port::Rect label = Form1->Label1->BoundsOnForm();
    at = {label.left, label.top};
    return Form1->Label1->Caption();
}

bool PageSession::NextFrame(std::uint32_t elapsedMs) {
    if (ended_) return false;
    platform_->advance(elapsedMs);
    composed_ = false;
    for (int turn = 0; !composed_; ++turn) {
        if (session_->Ended() || turn == MostTurnsAFrame) {
            ended_ = true;
            return false;
        }
        session_->Turn();
    }
    return true;
}

} // namespace web
