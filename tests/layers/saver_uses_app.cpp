// saver/ lies below the mode dispatch.
#include "app/program.h"
