// Each layer sees those below it.
#include "core/settings.h"
#include "port/platform.h"
#include "settings/config_form.h"
#include "starfield/starfield.h"
#include "vcl/forms.h"
