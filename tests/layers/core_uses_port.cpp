// core/ uses nothing above it.
#include "port/platform.h"
