#pragma once
#include "vcl/forms.h"

// The configuration dialog "Velorin Config".
class Tconfig : public vcl::TForm {
public:
    explicit Tconfig(vcl::TComponent* owner);
    void FormCreate(vcl::TControl* sender);
};

extern Tconfig* config;
