// Keysyms to virtual-key codes for the keys the typing cases do not reach.
#include <gtest/gtest.h>

#include "port/messages.h"
#include "port/x11/keymap.h"

#include <X11/keysym.h>

namespace x11test {
namespace {

TEST(X11Keymap, GivesTheWindowsCodeOfEachKey) {
    struct Case {
        KeySym keysym;
        std::uint32_t virtualKey;
    };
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
    };
    for (const Case& c : cases) {
        EXPECT_EQ(port::x11::VirtualKeyFromKeysym(c.keysym), c.virtualKey) << std::hex << c.keysym;
    }
}

TEST(X11Keymap, KeysWithoutACounterpartStillGetACode) {
    for (const KeySym keysym : {KeySym{XK_adiaeresis}, KeySym{XK_dead_acute}, KeySym{NoSymbol},
                                KeySym{0x1008FF13} /* a media key */}) {
        EXPECT_EQ(port::x11::VirtualKeyFromKeysym(keysym), port::x11::UnmappedKey);
        EXPECT_NE(port::x11::UnmappedKey, 0u);
    }
}

} // namespace
} // namespace x11test
