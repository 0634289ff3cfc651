#pragma once
#include "vcl/extctrls.h"
#include "vcl/forms.h"

// The contact window "Contact Info", shown by the dialog's Help button.
class TForm2 : public vcl::TForm {
public:
    explicit TForm2(vcl::TComponent* owner);
    vcl::TImage* Image1 = nullptr;
};

extern TForm2* Form2;
