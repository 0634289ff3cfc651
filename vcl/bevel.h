#pragma once
#include "vcl/controls.h"
#include "vcl/forms.h"

namespace vcl {

enum class TBevelShape { bsBox };
enum class TBevelStyle { bsLowered, bsRaised };

// A decorative frame: a lowered box has dark grey top and left lines and white bottom and
// right ones, one pixel each; a raised one the other way round.
class TBevel : public TControl {
public:
    explicit TBevel(TForm* form, TControl* parent = nullptr);
    TBevelShape Shape = TBevelShape::bsBox;
    TBevelStyle Style = TBevelStyle::bsLowered;
    void Paint(TCanvas& canvas) override;
};

} // namespace vcl
