// Keysyms to Windows virtual-key codes. Keys are named by their unshifted keysym, so that a
// key gives the same code whatever modifiers are held, as on Windows.
#include "port/x11/keymap.h"

#include "port/messages.h"

#include <X11/keysym.h>

namespace port::x11 {
namespace {

// Turns an X keysym into a Windows virtual-key code in two stages: contiguous runs of keysyms are
// converted by arithmetic, and the rest are looked up in a table. A keysym that neither stage
// knows gets UnmappedKey, so callers always receive a code. The Alt test stands apart from the
// table and compares keysyms directly.
struct KeyPair {
    KeySym keysym;
    std::uint32_t virtualKey;
};

// Searched from the top, first match wins, so a keysym belongs here once. Several keysyms may
// share a code: left and right Shift both give vk::Shift, and the side is lost.
constexpr KeyPair namedKeys[] = {
    {XK_BackSpace, vk::Back},
    {XK_Tab, vk::Tab},
    {XK_ISO_Left_Tab, vk::Tab},
    {XK_Clear, 0x0C},
    {XK_Return, vk::Return},
    {XK_KP_Enter, vk::Return},
    {XK_Shift_L, vk::Shift},
    {XK_Shift_R, vk::Shift},
    {XK_Control_L, vk::Control},
    {XK_Control_R, vk::Control},
    {XK_Alt_L, vk::Menu},
    {XK_Alt_R, vk::Menu},
    {XK_Meta_L, vk::Menu},
    {XK_Meta_R, vk::Menu},
    {XK_ISO_Level3_Shift, vk::Menu},
    {XK_Pause, 0x13},
    {XK_Caps_Lock, 0x14},
    {XK_Escape, vk::Escape},
    {XK_space, vk::Space},
    {XK_KP_Space, vk::Space},
    {XK_Prior, 0x21},
    {XK_KP_Prior, 0x21},
    {XK_Next, 0x22},
    {XK_KP_Next, 0x22},
    {XK_End, 0x23},
    {XK_KP_End, 0x23},
    {XK_Home, 0x24},
    {XK_KP_Home, 0x24},
    {XK_Left, vk::Left},
    {XK_KP_Left, vk::Left},
    {XK_Up, vk::Up},
    {XK_KP_Up, vk::Up},
    {XK_Right, vk::Right},
    {XK_KP_Right, vk::Right},
    {XK_Down, vk::Down},
    {XK_KP_Down, vk::Down},
    {XK_Select, 0x29},
    {XK_Print, 0x2C},
    {XK_Execute, 0x2B},
    {XK_Insert, 0x2D},
    {XK_KP_Insert, 0x2D},
    {XK_Delete, 0x2E},
    {XK_KP_Delete, 0x2E},
    {XK_Help, 0x2F},
    {XK_Super_L, 0x5B},
    {XK_Super_R, 0x5C},
    {XK_Menu, 0x5D},
    {XK_KP_Begin, 0x0C},
    {XK_KP_Multiply, 0x6A},
    {XK_KP_Add, 0x6B},
    {XK_KP_Separator, 0x6C},
    {XK_KP_Subtract, 0x6D},
    {XK_KP_Decimal, 0x6E},
    {XK_KP_Divide, 0x6F},
    {XK_Num_Lock, 0x90},
    {XK_Scroll_Lock, 0x91},
    {XK_semicolon, 0xBA},
    {XK_equal, 0xBB},
    {XK_KP_Equal, 0xBB},
    {XK_comma, 0xBC},
    {XK_minus, 0xBD},
    {XK_period, 0xBE},
    {XK_slash, 0xBF},
    {XK_grave, 0xC0},
    {XK_bracketleft, 0xDB},
    {XK_backslash, 0xDC},
    {XK_bracketright, 0xDD},
    {XK_apostrophe, 0xDE},
    {XK_less, 0xE2}, // the extra key of ISO keyboards
};

} // namespace

// Both letter cases give the capital's code, so XK_a and XK_A both return 'A'.
std::uint32_t VirtualKeyFromKeysym(KeySym keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return static_cast<std::uint32_t>(keysym - XK_a + 'A');
    if (keysym >= XK_A && keysym <= XK_Z) return static_cast<std::uint32_t>(keysym);
    if (keysym >= XK_0 && keysym <= XK_9) return static_cast<std::uint32_t>(keysym);
    // The keypad digits get codes of their own, apart from the main row: XK_KP_5 gives 0x65, XK_5
    // gives '5'.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
        return static_cast<std::uint32_t>(0x60 + (keysym - XK_KP_0));
    }
    // XK_F1 to XK_F24 are consecutive, so XK_F5 gives 0x70 + 4 = 0x74.
    if (keysym >= XK_F1 && keysym <= XK_F24) {
        return static_cast<std::uint32_t>(0x70 + (keysym - XK_F1));
    }
    for (const KeyPair& pair : namedKeys) {
        if (pair.keysym == keysym) return pair.virtualKey;
    }
    return UnmappedKey;
}

// Narrower than the table's vk::Menu entries: XK_ISO_Level3_Shift maps to vk::Menu too but is not
// counted as Alt here.
bool IsAltKey(KeySym keysym) {
    return keysym == XK_Alt_L || keysym == XK_Alt_R || keysym == XK_Meta_L || keysym == XK_Meta_R;
}

} // namespace port::x11
