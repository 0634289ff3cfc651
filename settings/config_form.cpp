// The dialog's window and its controls, laid out as they appear, bottom to top.
#include "settings/config_form.h"

#include "settings/glyphs.h"
#include "settings/pictures.h"

#include <string>

// Null until the saver window's creation handler has the application create the dialog, in "/c"
// mode.
Tconfig* config = nullptr;

namespace {

vcl::TFormDescription ConfigWindow() {
    vcl::TFormDescription d;
    d.Caption = "Velorin Config";
    d.BorderStyle = vcl::TFormBorderStyle::bsDialog;
    d.Position = {224, 111};
    // The picture's own size, so Image1, put at (0, 0) with the same size, covers the whole client
    // area.
    d.ClientSize = settings::ConfigBackgroundSize;
    d.Color = vcl::clBlack;
    d.Visible = true;
    d.Font = {"System", 13, false, vcl::clWindowText};
    return d;
}

const vcl::TFont CaptionFont{"System", 13, true, vcl::clWhite};

struct Place {
    std::int32_t left, top, width, height;
};

// The form becomes the control's owner, so callers keep plain pointers and delete nothing. With a
// parent given, the place counts from the parent's corner: CheckBox3 at (16, 48) in GroupBox1 at
// (24, 96) appears at (40, 144) on the form.
template <class Control>
Control* Make(vcl::TForm* form, const char* name, Place place, vcl::TControl* parent = nullptr) {
    auto* control = new Control(form, parent);
    control->Name = name;
    control->SetBounds(place.left, place.top, place.width, place.height);
    return control;
}

vcl::TLabel* MakeLabel(vcl::TForm* form, const char* name, Place place, const char* caption) {
    // The label takes its text's size, as the font on this system draws it.
    auto* label = Make<vcl::TLabel>(form, name, place);
    label->Font = CaptionFont;
    label->Color = vcl::clBlack;
    label->SetCaption(caption);
    return label;
}

vcl::TButton* MakeButton(vcl::TForm* form, const char* name, Place place, const char* caption,
                         std::int32_t tabOrder) {
    auto* button = Make<vcl::TButton>(form, name, place);
    button->SetCaption(caption);
    button->TabOrder = tabOrder;
    return button;
}

vcl::TEdit* MakeBox(vcl::TForm* form, const char* name, Place place, std::int32_t tabOrder) {
    auto* box = Make<vcl::TEdit>(form, name, place);
    box->SetText("0");
    // A disabled box takes neither focus nor typing, so its text is only what the program puts
    // there, and Tab passes over its place in the order.
    box->SetEnabled(false);
    box->TabOrder = tabOrder;
    return box;
}

vcl::TBitBtn* MakeStepButton(vcl::TForm* form, const char* name, Place place, bool pointsLeft,
                             std::int32_t tabOrder) {
    auto* button = Make<vcl::TBitBtn>(form, name, place);
    button->SetGlyph(settings::StepArrowGlyph(pointsLeft));
    button->TabOrder = tabOrder;
    return button;
}

vcl::TCheckBox* MakeSwitch(vcl::TForm* form, const char* name, Place place, const char* caption,
                           vcl::TControl* group, std::int32_t tabOrder) {
    auto* box = Make<vcl::TCheckBox>(form, name, place, group);
    box->Font = CaptionFont;
    box->Color = vcl::clBlack;
    box->SetCaption(caption);
    box->TabOrder = tabOrder;
    return box;
}

} // namespace

Tconfig::Tconfig(vcl::TComponent* owner) : vcl::TForm(owner, ConfigWindow()) {
    // Wraps a member function as an event callback. The returned lambda copies this and the method
    // pointer, not a reference to the handler itself, so it stays valid after the constructor
    // returns, for as long as the form lives.
    auto handler = [this](void (Tconfig::*method)(vcl::TControl*)) {
        return [this, method](vcl::TControl* sender) { (this->*method)(sender); };
    };

    // Made first so that it lies beneath the controls that follow; created later, the picture
    // would paint over the labels.
    Image1 = Make<vcl::TImage>(
        this, "Image1",
        {0, 0, settings::ConfigBackgroundSize.width, settings::ConfigBackgroundSize.height});
    Image1->SetPicture(settings::ConfigBackground());

    Label1 = MakeLabel(this, "Label1", {8, 16, 118, 16}, "How Many Stars?:");
    // The picture shows through behind this label, while Label2 keeps the black ground from
    // MakeLabel.
    Label1->Transparent = true;
    Label2 = MakeLabel(this, "Label2", {8, 56, 53, 16}, "Speed?:");

    // Each bevel frames a pair of step buttons made further down: Bevel1 spans x from 275 to 305,
    // and BitBtn1 and BitBtn2 fill 276 to 305 inside it.
    Bevel1 = Make<vcl::TBevel>(this, "Bevel1", {275, 8, 30, 25});
    Bevel2 = Make<vcl::TBevel>(this, "Bevel2", {275, 48, 30, 25});

    Button1 = MakeButton(this, "Button1", {312, 8, 89, 25}, "&Ok", 0);
    Button1->OnClick = handler(&Tconfig::Button1Click);
    Button2 = MakeButton(this, "Button2", {312, 40, 89, 25}, "&Cancel", 1);
    Button2->OnClick = handler(&Tconfig::Button2Click);

    Edit1 = MakeBox(this, "Edit1", {136, 8, 121, 24}, 2);
    // Starts at 256, one pixel inside the box's right edge at 257, so that the two borders join.
    // The second row repeats this 40 pixels lower.
    SpinButton1 = Make<vcl::TSpinButton>(this, "SpinButton1", {256, 8, 20, 24});
    SpinButton1->TabOrder = 3;
    SpinButton1->OnUpClick = handler(&Tconfig::SpinButton1UpClick);
    SpinButton1->OnDownClick = handler(&Tconfig::SpinButton1DownClick);

    Edit2 = MakeBox(this, "Edit2", {136, 48, 121, 24}, 4);
    SpinButton2 = Make<vcl::TSpinButton>(this, "SpinButton2", {256, 48, 20, 24});
    SpinButton2->TabOrder = 5;
    SpinButton2->OnUpClick = handler(&Tconfig::SpinButton2UpClick);
    SpinButton2->OnDownClick = handler(&Tconfig::SpinButton2DownClick);

    BitBtn1 = MakeStepButton(this, "BitBtn1", {276, 8, 15, 24}, true, 6);
    BitBtn1->OnClick = handler(&Tconfig::BitBtn1Click);
    // BitBtn1 ends at 291, so the two arrows share the pixel column at 290 and look like one
    // divided button.
    BitBtn2 = MakeStepButton(this, "BitBtn2", {290, 8, 15, 24}, false, 7);
    BitBtn2->OnClick = handler(&Tconfig::BitBtn2Click);
    BitBtn3 = MakeStepButton(this, "BitBtn3", {276, 48, 15, 24}, true, 8);
    BitBtn3->OnClick = handler(&Tconfig::BitBtn3Click);
    BitBtn4 = MakeStepButton(this, "BitBtn4", {290, 48, 15, 24}, false, 9);
    BitBtn4->OnClick = handler(&Tconfig::BitBtn4Click);

    Button3 = MakeButton(this, "Button3", {312, 72, 89, 25}, "&Help", 10);
    Button3->OnClick = handler(&Tconfig::Button3Click);

    // Has to exist before the switches, which take it as their parent.
    GroupBox1 = Make<vcl::TGroupBox>(this, "GroupBox1", {24, 96, 161, 153});
    GroupBox1->Font = CaptionFont;
    GroupBox1->Color = vcl::clBlack;
    GroupBox1->SetCaption("Options");
    GroupBox1->TabOrder = 11;
    // Tab orders start again at 0 inside the group and do not follow the rows: Tab goes from
    // "Backdrop Stars" to "FPS Counter" and then to "Full Screen", which stands at the top.
    CheckBox3 = MakeSwitch(this, "CheckBox3", {16, 48, 137, 17}, "Backdrop Stars", GroupBox1, 0);
    CheckBox2 = MakeSwitch(this, "CheckBox2", {16, 72, 113, 17}, "FPS Counter", GroupBox1, 1);
    CheckBox1 = MakeSwitch(this, "CheckBox1", {16, 24, 113, 17}, "Full Screen", GroupBox1, 2);

    // Set once all the controls exist, because FormCreate fills the boxes and switches through the
    // pointers stored above.
    OnCreate = handler(&Tconfig::FormCreate);
    // The dialog opens with the first control of the tab order focused, as dialogs do.
    SelectNext(true);
}
