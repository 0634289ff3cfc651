// Keysyms to virtual-key codes for the keys the typing cases do not reach.
#include <gtest/gtest.h>

#include "port/common/keymap.h"
#include "port/messages.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace x11test {
namespace {

TEST(X11Keymap, GivesTheWindowsCodeOfEachKey) {
    struct Case {
        KeySym keysym;
        std::uint32_t virtualKey;
    };
    // Letters give the capital's code whatever the case of the keysym, and digits their ASCII
    // code. The two runs count up from their first key: keypad 9 is 0x60 + 9 = 0x69, and F24 is
    // 0x70 + 23 = 0x87. Left and right modifiers share one code.
    const Case cases[] = {
        {XK_a, 'A'},
        {XK_z, 'Z'},
        {XK_Q, 'Q'},
        {XK_0, '0'},
        {XK_9, '9'},
        {XK_KP_0, 0x60},
        {XK_KP_9, 0x69},
        {XK_KP_Enter, 0x0D},
        {XK_KP_Add, 0x6B},
        {XK_F1, 0x70},
        {XK_F10, 0x79},
        {XK_F24, 0x87},
        {XK_ISO_Left_Tab, 0x09},
        {XK_Shift_R, 0x10},
        {XK_Control_R, 0x11},
        {XK_Alt_R, 0x12},
        {XK_Home, 0x24},
        {XK_Prior, 0x21},
        {XK_Delete, 0x2E},
        {XK_minus, 0xBD},
        {XK_Super_L, 0x5B},
        {XK_Escape, 0x1B},
        {XK_space, 0x20},
        {XK_KP_Left, 0x25},
        {XK_Return, 0x0D},
        {XK_BackSpace, 0x08},
        {XK_apostrophe, 0xDE},
        {XK_less, 0xE2},
        {XK_ISO_Level3_Shift, 0x12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(port::common::VirtualKeyFromKeysym(static_cast<std::uint32_t>(c.keysym)),
                  c.virtualKey)
            << std::hex << c.keysym;
    }
}

TEST(X11Keymap, KeysWithoutACounterpartStillGetACode) {
    // NoSymbol is keysym 0, so even an empty keysym has to come back as UnmappedKey and not as 0.
    for (const KeySym keysym : {KeySym{XK_adiaeresis}, KeySym{XK_dead_acute}, KeySym{NoSymbol},
                                KeySym{0x1008FF13} /* a media key */}) {
        EXPECT_EQ(port::common::VirtualKeyFromKeysym(static_cast<std::uint32_t>(keysym)),
                  port::common::UnmappedKey);
        // Without this the comparison above would also pass if both sides were 0, which a caller
        // could not tell from no key.
        EXPECT_NE(port::common::UnmappedKey, 0u);
    }
}

TEST(X11Keymap, TheAltKeysAreTheSystemsOwn) {
    for (const KeySym keysym : {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R})
        EXPECT_TRUE(port::common::IsAltKey(static_cast<std::uint32_t>(keysym))) << keysym;
    // ISO_Level3_Shift gives 0x12 in the table above, the same code as Alt_R, yet must not count
    // as Alt here. The test therefore has to go by the keysym, not by the virtual-key code.
    for (const KeySym keysym : {XK_ISO_Level3_Shift, XK_Control_L, XK_a})
        EXPECT_FALSE(port::common::IsAltKey(static_cast<std::uint32_t>(keysym))) << keysym;
}

} // namespace
} // namespace x11test
