// Only the entry points pick the backend.
#include "port/native.h"
