// What every backend shares knows no window system, and no backend.
#include "port/x11/x11_impl.h"
