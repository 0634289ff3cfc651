// The program never sees what the backends share.
#include "port/common/backend_choice.h"
