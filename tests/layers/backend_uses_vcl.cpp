// A backend uses only its system and core/.
#include "vcl/forms.h"
