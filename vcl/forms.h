#pragma once
// The class library, by header (this one is where a newcomer starts):
//   application.h  TApplication and Guarded, the message loop and the two error reports
//   forms.h        TForm, TFormDescription
//   controls.h     TControl                    component.h  TComponent
//   graphics.h     TCanvas, TBitmap, TFont, TBrush, TPen and the colours
//   stdctrls.h     TButton, TCheckBox, TEdit, TGroupBox and their base TButtonControl
//   extctrls.h     TImage, TLabel, TTimer      buttons.h    TBitBtn
//   spin.h         TSpinButton                 bevel.h      TBevel
//   inifiles.h     TIniFile                    exception.h  Exception, EConvertError
//   sysutils.h     StrToInt, IntToStr          edges.h, captions.h: drawing the controls share
//
// Properties come in two kinds. A plain field (control->Left, label->Font, form->Color) is
// only read the next time it is needed, when the control is painted or laid out: assigning it
// does nothing else, so set it before the control shows, or call Invalidate() after. A Set*
// method (SetBounds, SetCaption, SetVisible, SetChecked) does at once what the change needs:
// control->Left = 5 moves nothing on screen, SetBounds repaints where the control was and is.
#include "port/platform.h"
#include "vcl/controls.h"
#include "vcl/graphics.h"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace vcl {

class TApplication;
class TTimer;

enum class TFormBorderStyle { bsNone, bsDialog };
enum class TWindowState { wsNormal, wsMaximized };

// What a form's description fixes before its native window exists.
struct TFormDescription {
    std::string Caption;
    TFormBorderStyle BorderStyle = TFormBorderStyle::bsDialog;
    TWindowState WindowState = TWindowState::wsNormal;
    port::Point Position;
    port::Size ClientSize;
    TColor Color = clBtnFace;
    bool Visible = false;
    TFont Font;
};

// A top-level window whose controls the library draws into the form's own image.
class TForm : public TComponent, public port::WindowProc {
public:
    TForm(TComponent* owner, const TFormDescription& description);
    ~TForm() override;

    port::WindowId Handle() const { return handle_; }
    std::string Caption() const;
    void SetCaption(const std::string& caption);
    TColor Color;
    TFont Font;

    std::int32_t Left() const { return bounds_.left; }
    std::int32_t Top() const { return bounds_.top; }
    std::int32_t Width() const { return bounds_.width(); }
    std::int32_t Height() const { return bounds_.height(); }
    void SetTop(std::int32_t top);
    void SetLeft(std::int32_t left);
    void SetWidth(std::int32_t width);
    void SetHeight(std::int32_t height);
    port::Size ClientSize() const { return clientSize_; }

    bool Visible() const { return visible_; }
    void Show();
    void Hide();
    // The main form's close ends the application; any other form is only hidden.
    void Close();

    // The window's own drawing surface: an image drawn on it goes to the screen at once. The
    // window keeps no copy of itself; its controls are painted again wherever it is exposed.
    TCanvas& Canvas() { return canvas_; }

    // Handlers, as the form description names them.
    TNotifyEvent OnCreate;
    TNotifyEvent OnActivate;
    // After the form has painted an area of its client area (an exposure, a restore, or what was
    // invalidated) and put it on the screen: whatever is drawn straight onto the window there
    // has to be drawn again.
    std::function<void(const port::Rect&)> OnPainted;

    // Repaints the rectangle of the client area at the next paint message.
    void Invalidate(const port::Rect& rect);
    void InvalidateAll() { Invalidate(clientRect()); }

    // Keyboard focus among the form's controls.
    TControl* ActiveControl() const { return activeControl_; }
    void SetActiveControl(TControl* control);
    void SelectNext(bool forward);

    // For the library.
    void RegisterControl(TControl* control);
    void UnregisterControl(TControl* control);
    void PresentImage(const port::Image& image, port::Point at);
    void PresentImageRects(const port::Image& image, port::Point at,
                           std::span<const port::Rect> rects);
    std::uint32_t StartTimer(std::function<void()> tick, std::uint32_t intervalMs);
    void StopTimer(std::uint32_t id);
    void handleMessage(const port::Message& message) override;
    void DoCreate();
    void DoActivate();

protected:
    void paint(const port::Rect& rect);
    void paintBand(const port::Rect& band);
    port::Rect clientRect() const { return {0, 0, clientSize_.width, clientSize_.height}; }
    TControl* controlAt(port::Point point) const;
    bool dialogKey(const port::Message& message);

    port::WindowId handle_ = 0;
    TFormDescription description_;
    port::Rect bounds_;
    port::Size clientSize_;
    port::Image band_; // what paint puts on the screen, a band at a time
    TCanvas canvas_;
    bool visible_ = false;
    bool paintPending_ = false;
    port::Rect invalid_;
    std::vector<TControl*> controls_; // creation order: later ones paint over earlier ones
    TControl* activeControl_ = nullptr;
    TControl* capture_ = nullptr;
    std::map<std::uint32_t, std::function<void()>> timers_;
    std::uint32_t nextTimerId_ = 1;
};

} // namespace vcl
