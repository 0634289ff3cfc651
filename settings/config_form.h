#pragma once
#include "vcl/bevel.h"
#include "vcl/buttons.h"
#include "vcl/extctrls.h"
#include "vcl/forms.h"
#include "vcl/spin.h"
#include "vcl/stdctrls.h"

// The configuration dialog "Velorin Config": the star count and speed with their step
// buttons, the three switches, and OK (writes the file), Cancel and Help.
class Tconfig : public vcl::TForm {
public:
    explicit Tconfig(vcl::TComponent* owner);

    vcl::TButton* Button1 = nullptr; // OK
    vcl::TButton* Button2 = nullptr; // Cancel
    vcl::TLabel* Label1 = nullptr;
    vcl::TEdit* Edit1 = nullptr; // the star count
    vcl::TLabel* Label2 = nullptr;
    vcl::TSpinButton* SpinButton1 = nullptr;
    vcl::TEdit* Edit2 = nullptr; // the speed
    vcl::TSpinButton* SpinButton2 = nullptr;
    vcl::TBevel* Bevel1 = nullptr;
    vcl::TBitBtn* BitBtn1 = nullptr;
    vcl::TBitBtn* BitBtn2 = nullptr;
    vcl::TBevel* Bevel2 = nullptr;
    vcl::TBitBtn* BitBtn3 = nullptr;
    vcl::TBitBtn* BitBtn4 = nullptr;
    vcl::TButton* Button3 = nullptr; // Help
    vcl::TImage* Image1 = nullptr;
    vcl::TGroupBox* GroupBox1 = nullptr;
    vcl::TCheckBox* CheckBox3 = nullptr; // "back"
    vcl::TCheckBox* CheckBox2 = nullptr; // "fps"
    vcl::TCheckBox* CheckBox1 = nullptr; // "full"

    // Fills the boxes and switches from the file, or from the settings when there is none.
    void FormCreate(vcl::TControl* sender);
    void SpinButton1UpClick(vcl::TControl* sender);
    void SpinButton1DownClick(vcl::TControl* sender);
    void BitBtn2Click(vcl::TControl* sender);
    void BitBtn1Click(vcl::TControl* sender);
    void SpinButton2UpClick(vcl::TControl* sender);
    void SpinButton2DownClick(vcl::TControl* sender);
    void BitBtn4Click(vcl::TControl* sender);
    void BitBtn3Click(vcl::TControl* sender);
    // Writes the five settings and ends the program.
    void Button1Click(vcl::TControl* sender);
    void Button2Click(vcl::TControl* sender);
    void Button3Click(vcl::TControl* sender);
};

extern Tconfig* config;
