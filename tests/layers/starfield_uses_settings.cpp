// The engine takes the settings' values from core/, not the dialog's folder.
#include "settings/load_settings.h"
