#pragma once
// The Windows headers as this backend includes them: the lean set, without the min and max
// macros that would break std::min and std::max, and without the warnings of the system
// headers, which our -Werror build would otherwise turn into errors.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wshadow"
#include <windows.h>
#include <windowsx.h>
#pragma GCC diagnostic pop
