// The program never sees a backend's internals.
#include "port/x11/x11_impl.h"
