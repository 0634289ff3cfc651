// A backend sees its own internals, what the backends share, and port's interface.
#include "port/common/no_display_error.h"
#include "port/host.h"
#include "port/x11/x11_impl.h"
