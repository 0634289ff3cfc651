#pragma once
// X keysyms to Windows virtual-key codes. Private to port/x11/.
#include <X11/X.h>

#include <cstdint>

namespace port::x11 {

// Code given to keys that have no Windows counterpart: stable, and never 0.
constexpr std::uint32_t UnmappedKey = 0xFF;

// The virtual-key code of the key whose unshifted keysym is keysym.
std::uint32_t VirtualKeyFromKeysym(KeySym keysym);

// The Alt keys: their own presses and releases are system keys on Windows.
bool IsAltKey(KeySym keysym);

} // namespace port::x11
