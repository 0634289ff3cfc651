#include "settings/config_form.h"

Tconfig* config = nullptr;

namespace {

vcl::TFormDescription ConfigWindow() {
    vcl::TFormDescription d;
    d.Caption = "Velorin Config";
    d.BorderStyle = vcl::TFormBorderStyle::bsDialog;
    d.Position = {224, 111};
    d.ClientSize = {412, 273};
    d.Color = vcl::clBlack;
    d.Visible = true;
    d.Font = {"System", 13, false, vcl::clWindowText};
    return d;
}

} // namespace

Tconfig::Tconfig(vcl::TComponent* owner) : vcl::TForm(owner, ConfigWindow()) {
    OnCreate = [this](vcl::TControl* sender) { FormCreate(sender); };
}

void Tconfig::FormCreate(vcl::TControl*) {}
