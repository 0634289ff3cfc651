// A backend sees its own internals and port's interface.
#include "port/host.h"
#include "port/native.h"
#include "port/x11/x11_impl.h"
