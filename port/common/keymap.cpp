// Keysyms to Windows virtual-key codes. Keys are named by their unshifted keysym, so that a
// key gives the same code whatever modifiers are held, as on Windows. The keysyms are the
// numbers of the X11 protocol, which xkbcommon keeps; each is named beside it.
#include "port/common/keymap.h"

#include "port/messages.h"

namespace port::common {
namespace {

// Ranges of keysyms that map by offset.
constexpr std::uint32_t LowerA = 0x0061, LowerZ = 0x007a;
constexpr std::uint32_t UpperA = 0x0041, UpperZ = 0x005a;
constexpr std::uint32_t Digit0 = 0x0030, Digit9 = 0x0039;
constexpr std::uint32_t KeypadDigit0 = 0xffb0, KeypadDigit9 = 0xffb9, KeypadDecimal = 0xffae;
constexpr std::uint32_t FunctionKey1 = 0xffbe, FunctionKey24 = 0xffd5;
constexpr std::uint32_t AltLeft = 0xffe9, AltRight = 0xffea, MetaLeft = 0xffe7, MetaRight = 0xffe8;

struct KeyPair {
    std::uint32_t keysym;
    std::uint32_t virtualKey;
};

constexpr KeyPair namedKeys[] = {
    {0xff08, vk::Back},    // BackSpace
    {0xff09, vk::Tab},     // Tab
    {0xfe20, vk::Tab},     // ISO_Left_Tab
    {0xff0b, 0x0C},        // Clear
    {0xff0d, vk::Return},  // Return
    {0xff8d, vk::Return},  // KP_Enter
    {0xffe1, vk::Shift},   // Shift_L
    {0xffe2, vk::Shift},   // Shift_R
    {0xffe3, vk::Control}, // Control_L
    {0xffe4, vk::Control}, // Control_R
    {0xffe9, vk::Menu},    // Alt_L
    {0xffea, vk::Menu},    // Alt_R
    {0xffe7, vk::Menu},    // Meta_L
    {0xffe8, vk::Menu},    // Meta_R
    {0xfe03, vk::Menu},    // ISO_Level3_Shift
    {0xff13, 0x13},        // Pause
    {0xffe5, 0x14},        // Caps_Lock
    {0xff1b, vk::Escape},  // Escape
    {0x0020, vk::Space},   // space
    {0xff80, vk::Space},   // KP_Space
    {0xff55, 0x21},        // Prior
    {0xff9a, 0x21},        // KP_Prior
    {0xff56, 0x22},        // Next
    {0xff9b, 0x22},        // KP_Next
    {0xff57, 0x23},        // End
    {0xff9c, 0x23},        // KP_End
    {0xff50, 0x24},        // Home
    {0xff95, 0x24},        // KP_Home
    {0xff51, vk::Left},    // Left
    {0xff96, vk::Left},    // KP_Left
    {0xff52, vk::Up},      // Up
    {0xff97, vk::Up},      // KP_Up
    {0xff53, vk::Right},   // Right
    {0xff98, vk::Right},   // KP_Right
    {0xff54, vk::Down},    // Down
    {0xff99, vk::Down},    // KP_Down
    {0xff60, 0x29},        // Select
    {0xff61, 0x2C},        // Print
    {0xff62, 0x2B},        // Execute
    {0xff63, 0x2D},        // Insert
    {0xff9e, 0x2D},        // KP_Insert
    {0xffff, 0x2E},        // Delete
    {0xff9f, 0x2E},        // KP_Delete
    {0xff6a, 0x2F},        // Help
    {0xffeb, 0x5B},        // Super_L
    {0xffec, 0x5C},        // Super_R
    {0xff67, 0x5D},        // Menu
    {0xff9d, 0x0C},        // KP_Begin
    {0xffaa, 0x6A},        // KP_Multiply
    {0xffab, 0x6B},        // KP_Add
    {0xffac, 0x6C},        // KP_Separator
    {0xffad, 0x6D},        // KP_Subtract
    {0xffae, 0x6E},        // KP_Decimal
    {0xffaf, 0x6F},        // KP_Divide
    {0xff7f, 0x90},        // Num_Lock
    {0xff14, 0x91},        // Scroll_Lock
    {0x003b, 0xBA},        // semicolon
    {0x003d, 0xBB},        // equal
    {0xffbd, 0xBB},        // KP_Equal
    {0x002c, 0xBC},        // comma
    {0x002d, 0xBD},        // minus
    {0x002e, 0xBE},        // period
    {0x002f, 0xBF},        // slash
    {0x0060, 0xC0},        // grave
    {0x005b, 0xDB},        // bracketleft
    {0x005c, 0xDC},        // backslash
    {0x005d, 0xDD},        // bracketright
    {0x0027, 0xDE},        // apostrophe
    {0x003c, 0xE2},        // less, the extra key of ISO keyboards
};

} // namespace

std::uint32_t VirtualKeyFromKeysym(std::uint32_t keysym) {
    if (keysym >= LowerA && keysym <= LowerZ) return keysym - LowerA + 'A';
    if (keysym >= UpperA && keysym <= UpperZ) return keysym;
    if (keysym >= Digit0 && keysym <= Digit9) return keysym;
    if (keysym >= KeypadDigit0 && keysym <= KeypadDigit9) return 0x60 + (keysym - KeypadDigit0);
    if (keysym >= FunctionKey1 && keysym <= FunctionKey24) return 0x70 + (keysym - FunctionKey1);
    for (const KeyPair& pair : namedKeys) {
        if (pair.keysym == keysym) return pair.virtualKey;
    }
    return UnmappedKey;
}

bool IsAltKey(std::uint32_t keysym) {
    return keysym == AltLeft || keysym == AltRight || keysym == MetaLeft || keysym == MetaRight;
}

bool IsKeypadNumber(std::uint32_t keysym) {
    return (keysym >= KeypadDigit0 && keysym <= KeypadDigit9) || keysym == KeypadDecimal;
}

std::uint32_t ModifierOfKey(std::uint32_t virtualKey) {
    switch (virtualKey) {
    case vk::Shift:
        return mod::Shift;
    case vk::Control:
        return mod::Control;
    case vk::Menu:
        return mod::Alt;
    default:
        return 0;
    }
}

} // namespace port::common
