#include "saver/saver_form.h"

#include "core/random.h"
#include "core/settings.h"
#include "saver/frame_geometry.h"
#include "settings/config_form.h"
#include "settings/load_settings.h"
#include "starfield/starfield.h"
#include "vcl/exception.h"

TForm1* Form1 = nullptr;
std::unique_ptr<vcl::TBitmap> FrameImage;
std::int32_t FrameCount = 0;
port::Point StartCursorPos;

namespace {

vcl::TFormDescription SaverWindow() {
    vcl::TFormDescription d;
    d.Caption = "Form1";
    d.BorderStyle = vcl::TFormBorderStyle::bsNone;
    d.WindowState = vcl::TWindowState::wsMaximized;
    d.Color = vcl::clBlack;
    return d;
}

constexpr std::int32_t BackdropDots = 500;

} // namespace

TForm1::TForm1(vcl::TComponent* owner) : vcl::TForm(owner, SaverWindow()) {
    Image1 = new vcl::TImage(this);
    Image1->SetBounds(0, 0, BackdropSize.width, BackdropSize.height);

    Label1 = new vcl::TLabel(this);
    Label1->Font = {"System", 13, true, vcl::clWhite};
    Label1->Color = vcl::clBlack;
    Label1->SetBounds(8, 8, 80, 16);
    Label1->SetCaption("FPS Counter");

    Timer1 = new vcl::TTimer(this);
    Timer1->OnTimer = [this](vcl::TControl* sender) { Timer1Timer(sender); };

    JustOne321 = new app::TJustOne32(this);

    OnCreate = [this](vcl::TControl* sender) { FormCreate(sender); };
    OnActivate = [this](vcl::TControl* sender) { FormActivate(sender); };

    // What changes the frame's backdrop or covers the frame on the screen, the next frame
    // restores or presents again.
    Image1->OnPictureChange = [this](const port::Rect& area) {
        frameDamage_.BackdropChanged(area);
    };
    OnPainted = [this](const port::Rect& area) { frameDamage_.WindowRepainted(area); };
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
        FrameImage->SetWidth(g.frame.width);
        FrameImage->SetHeight(g.frame.height);
        starfield::ViewDistance = g.viewDistance;

        FrameImage->Canvas().Brush.Color = vcl::clBlack;
        FrameImage->Canvas().FillRect(g.copyDest);

        vcl::TCanvas& backdrop = Image1->Canvas();
        backdrop.Brush.Color = vcl::clBlack;
        backdrop.FillRect({0, 0, BackdropSize.width, BackdropSize.height});
        backdrop.Pen.Color = vcl::clGray;
        if (settings::back == 1) {
            // Drawn before the stars seed the generator, so the pattern never changes.
            for (std::int32_t i = 0; i < BackdropDots; ++i) {
                const auto x = static_cast<std::int32_t>(1 + core::Random(BackdropSize.width));
                const auto y = static_cast<std::int32_t>(1 + core::Random(BackdropSize.height));
                backdrop.Rectangle(x, y, x + 2, y + 2);
            }
        }

        StartCursorPos = platform.cursorPos();
        platform.showCursor(false);

        starfield::CentreY = g.centreY;
        starfield::CentreX = g.centreX;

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
