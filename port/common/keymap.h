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

// The keypad's digits and decimal point, which take their shifted keysym when Num Lock is on.
bool IsKeypadNumber(std::uint32_t keysym);

// The modifier bit (port's mod::) a key is itself, if any: X11 and xkbcommon report the state
// before the key, Windows the state with the key's own change applied.
std::uint32_t ModifierOfKey(std::uint32_t virtualKey);

} // namespace port::common
