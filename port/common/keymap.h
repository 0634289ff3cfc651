#pragma once
// Key names: keysyms, as X11 and xkbcommon both number them, to Windows virtual-key codes.
#include <cstdint>

namespace port::common {

// Code given to keys that have no Windows counterpart: stable, and never 0.
constexpr std::uint32_t UnmappedKey = 0xFF;

// The virtual-key code of the key whose unshifted keysym is keysym.
std::uint32_t VirtualKeyFromKeysym(std::uint32_t keysym);

// The Alt keys: their own presses and releases are system keys on Windows.
bool IsAltKey(std::uint32_t keysym);

} // namespace port::common
