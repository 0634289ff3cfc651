// The class library knows nothing of the program.
#include "settings/config_form.h"
