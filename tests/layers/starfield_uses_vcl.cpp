// The engine knows nothing of windows.
#include "vcl/forms.h"
