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
    auto& platform = port::Current();
    const std::string mode = platform.firstArgument();
    if (mode == "/s") {
        FrameImage = std::make_unique<vcl::TBitmap>();
        Label1->SetCaption("");
        settings::ClearDefaults();
        try {
            settings::LoadSettings();
        } catch (const vcl::EConvertError& error) {
            // Nothing of the saver is set up yet: a window that cannot be dismissed is no
            // choice, so the saver ends after the report, its cursor never hidden.
            vcl::Application->ShowException(error);
            vcl::Application->Terminate();
            return;
        }
        const FrameGeometry g = FrameGeometryFor(settings::full == 1, platform.screenSize());
        PrepareFrame(*FrameImage, g); // sized and black, the projection set for the layout
        frames_.DrawBackdrop();

        platform.startPointerWatch();
        platform.showCursor(false);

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
