/*
 * Builds the window in code: a fixed description for the base form and one image control holding
 * the drawn picture.
 */
#include "settings/contact_form.h"

#include "settings/pictures.h"

// The constructor does not set this; the Help handler does nothing while it is null.
TForm2* Form2 = nullptr;

namespace {

vcl::TFormDescription ContactWindow() {
    vcl::TFormDescription d;
    d.Caption = "Contact Info";
    d.BorderStyle = vcl::TFormBorderStyle::bsDialog;
    d.Position = {443, 206};
    d.ClientSize = settings::ContactClientSize;
    d.Font = {"System", 13, false, vcl::clWindowText};
    return d;
}

} // namespace

TForm2::TForm2(vcl::TComponent* owner) : vcl::TForm(owner, ContactWindow()) {
    Image1 = new vcl::TImage(this);
    Image1->SetBounds(0, 0, settings::ContactImageSize.width, settings::ContactImageSize.height);
    Image1->SetPicture(settings::ContactPicture());
}
