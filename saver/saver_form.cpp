#include "saver/saver_form.h"

#include "core/settings.h"
#include "saver/frame_geometry.h"
#include "settings/config_form.h"
#include "settings/load_settings.h"
#include "starfield/starfield.h"
#include "vcl/exception.h"

TForm1* Form1 = nullptr;
std::unique_ptr<vcl::TBitmap> FrameImage;
std::int32_t FrameCount = 0;

TForm1::TForm1(vcl::TComponent* owner) : vcl::TForm(owner, SaverWindowDescription("Form1")) {
    // Image1 and Label1, and what changes the frame's backdrop or covers the frame on the
    // screen, which the next frame restores or presents again.
    frames_.MakeControls(*this, Image1, Label1);

    Timer1 = new vcl::TTimer(this);
    Timer1->OnTimer = [this](vcl::TControl* sender) { Timer1Timer(sender); };

    JustOne321 = new app::TJustOne32(this);

    OnCreate = [this](vcl::TControl* sender) { FormCreate(sender); };
    OnActivate = [this](vcl::TControl* sender) { FormActivate(sender); };
}

void TForm1::FormCreate(vcl::TControl*) {
    try {
        StartMode();
    } catch (const std::exception& error) {
        // A mode that failed to start (bad settings, no memory for the frame) leaves a window
        // that nothing would dismiss, no choice for the user: the report, then the program ends,
        // its cursor given back.
        vcl::Application->OnMessage = nullptr;
        vcl::Application->OnIdle = nullptr;
        FrameImage.reset();
        if (cursorHidden_) port::Current().showCursor(true);
        cursorHidden_ = false;
        vcl::Application->ShowException(error);
        vcl::Application->Terminate();
    }
}

void TForm1::StartMode() {
    auto& platform = port::Current();
    const std::string mode = platform.firstArgument();
    if (mode == "/s") {
        FrameImage = std::make_unique<vcl::TBitmap>();
        Label1->SetCaption("");
        settings::ClearDefaults();
        settings::LoadSettings();
        const FrameGeometry g = FrameGeometryFor(settings::full == 1, platform.screenSize());
        PrepareFrame(*FrameImage, g); // sized and black, the projection set for the layout
        frames_.DrawBackdrop();

        platform.startPointerWatch();
        platform.showCursor(false);
        cursorHidden_ = true;

        vcl::Application->OnMessage = [this](port::Message& m, bool& h) { WatchInput(m, h); };
        vcl::Application->OnIdle = [this](bool& done) { RenderFrame(done); };
    }
    if (mode == "/c") {
        settings::ClearDefaults();
        vcl::Application->CreateForm(config);
        config->Show();
    }
}

void TForm1::FormActivate(vcl::TControl*) {
    auto& platform = port::Current();
    const port::Size screen = platform.screenSize();
    SetTop(0);
    SetLeft(0);
    SetWidth(screen.width);
    SetHeight(screen.height);
    starfield::InitStars(platform.utcTimeOfDay());
    starfield::ResetAngles();
}
