// Each layer sees those below it.
#include "saver/saver_form.h"
#include "settings/load_settings.h"
