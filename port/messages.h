#pragma once
#include "port/geometry.h"

#include <cstdint>

namespace port {

// Window messages use the Windows message numbers, so the Win32 backend passes them straight
// through and the other backends speak the same language.
namespace msg {
constexpr std::uint32_t Activate = 0x0006;
constexpr std::uint32_t Paint = 0x000F;
constexpr std::uint32_t Close = 0x0010;
constexpr std::uint32_t Quit = 0x0012;
constexpr std::uint32_t KeyDown = 0x0100;
constexpr std::uint32_t KeyUp = 0x0101;
constexpr std::uint32_t Char = 0x0102;
constexpr std::uint32_t SysKeyDown = 0x0104;
constexpr std::uint32_t SysKeyUp = 0x0105;
constexpr std::uint32_t Timer = 0x0113;
constexpr std::uint32_t MouseMove = 0x0200;
constexpr std::uint32_t LButtonDown = 0x0201;
constexpr std::uint32_t LButtonUp = 0x0202;
constexpr std::uint32_t RButtonDown = 0x0204;
constexpr std::uint32_t RButtonUp = 0x0205;
constexpr std::uint32_t MButtonDown = 0x0207;
constexpr std::uint32_t MButtonUp = 0x0208;
// Another copy of the program asks this application window to bring the program to the front.
constexpr std::uint32_t RestoreRequest = 0x8001;
constexpr std::uint32_t RaiseRequest = 0x8002;
// The class library's own request to repaint what it invalidated; posted like any message.
constexpr std::uint32_t Repaint = 0x8003;
} // namespace msg

// Virtual-key codes: the Windows ones. Letters and digits are their upper-case ASCII codes.
namespace vk {
constexpr std::uint32_t Back = 0x08;
constexpr std::uint32_t Tab = 0x09;
constexpr std::uint32_t Return = 0x0D;
constexpr std::uint32_t Shift = 0x10;
constexpr std::uint32_t Control = 0x11;
constexpr std::uint32_t Menu = 0x12; // Alt
constexpr std::uint32_t Escape = 0x1B;
constexpr std::uint32_t Space = 0x20;
constexpr std::uint32_t Left = 0x25;
constexpr std::uint32_t Up = 0x26;
constexpr std::uint32_t Right = 0x27;
constexpr std::uint32_t Down = 0x28;
constexpr std::uint32_t F4 = 0x73;
constexpr std::uint32_t F10 = 0x79;
} // namespace vk

namespace mod {
constexpr std::uint32_t Shift = 1;
constexpr std::uint32_t Control = 2;
constexpr std::uint32_t Alt = 4;
} // namespace mod

using WindowId = std::uintptr_t; // 0 is no window

struct Message {
    WindowId window = 0;
    std::uint32_t message = 0;
    std::uint32_t key = 0;       // virtual-key code of a key message; timer id of a timer message
    Point point{};               // client coordinates of a mouse message
    std::uint32_t modifiers = 0; // mod:: bits held when the message arose
    bool active = false;         // Activate: true when the window becomes the active one
};

} // namespace port
