// The seat: the pointer and the keyboard into port::Messages. Keys go through the keymap the
// compositor sends (xkbcommon), never by raw code, and repeat at the compositor's rate.
#include "port/common/keymap.h"
#include "port/wayland/wayland_impl.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cmath>

namespace port {
namespace {

using wayland::Cover;
using wayland::OwnWindow;

// The pointer and keyboard listeners are both added with the Impl as their user data in
// seatCapabilities(); this cast holds only while that stays so.
WaylandPlatform::Impl& ImplOf(void* data) {
    return *static_cast<WaylandPlatform::Impl*>(data);
}

// Gives 0 where there is no message to send. The button handler counts the press or release before
// it looks at this result, so the extra buttons still take part in buttonsHeld.
std::uint32_t ButtonMessage(std::uint32_t button, bool press) {
    switch (button) {
    case BTN_LEFT:
        return press ? msg::LButtonDown : msg::LButtonUp;
    case BTN_MIDDLE:
        return press ? msg::MButtonDown : msg::MButtonUp;
    case BTN_RIGHT:
        return press ? msg::RButtonDown : msg::RButtonUp;
    default:
        return 0; // the extra buttons: nothing the program listens to
    }
}

// Rounds down rather than towards zero, so that a point just outside the left or top edge stays
// outside: -0.5 becomes -1, where a plain cast would make it 0, a pixel inside.
Point ToPoint(wl_fixed_t x, wl_fixed_t y) {
    return {static_cast<std::int32_t>(std::floor(wl_fixed_to_double(x))),
            static_cast<std::int32_t>(std::floor(wl_fixed_to_double(y)))};
}

// Where a surface's top-left corner is in the compositor's space: the saver's and the covers'
// are their outputs'; a toplevel's is not told, so its own corner stands for it.
Point OriginOf(const OwnWindow& window, const Cover* cover) {
    if (cover) return cover->output ? cover->output->position : Point{};
    if (window.saver() && window.output) return window.output->position;
    return {};
}

// A pointer event on surface at local: the global place, and the window and client point the
// program is told of.
struct PointerTarget {
    OwnWindow* window = nullptr;
    Cover* cover = nullptr;
    Point global;
    Point client;
};

// The window stays null when the surface belongs to none of ours, and callers must test it before
// using the points. For a cover, ownerOf() gives the saver as the window and fills in the cover as
// well.
PointerTarget TargetOf(WaylandPlatform::Impl& impl, wl_surface* surface, Point local) {
    PointerTarget target;
    target.window = impl.ownerOf(surface, &target.cover);
    if (!target.window) return target;
    const Point origin = OriginOf(*target.window, target.cover);
    target.global = {origin.x + local.x, origin.y + local.y};
    if (target.cover) {
        // Input on a cover counts for the saver, at the place it has in the saver's space.
        const Point saver = OriginOf(*target.window, nullptr);
        // With the saver's output at (1920, 0) and a cover's at (0, 0), local (10, 20) on the
        // cover is global (10, 20) and client (-1910, 20). Negative client points are therefore
        // normal here.
        target.client = {target.global.x - saver.x, target.global.y - saver.y};
    } else {
        const Point client = target.window->clientOrigin();
        // Local points count from the surface's corner, client points from inside the frame: with
        // the client area at (4, 30), local (10, 50) becomes (6, 20).
        target.client = {local.x - client.x, local.y - client.y};
    }
    return target;
}

// Shared by enter and motion. The surface and the local point are stored before anything can
// return, because a button event carries no position and the button handler works from these two.
void PointerAt(WaylandPlatform::Impl& impl, wl_surface* surface, Point local, bool entering) {
    impl.pointerSurface = surface;
    impl.pointerLocal = local;
    const PointerTarget target = TargetOf(impl, surface, local);
    if (!target.window) return;
    impl.pointerGlobal = target.global;
    // Comes before the return for entering, so that the place where the pointer enters can itself
    // be the start of the watch.
    if (impl.pointerWatched && !impl.watchOrigin) impl.watchOrigin = target.global;
    // Entering alone is no movement: a window that appears under a resting pointer gets no
    // MouseMove. With a button held from the client area the move is told, so that a drag goes on.
    if (entering && !impl.pressInClient) return;
    OwnWindow& window = *target.window;
    const Point origin = window.clientOrigin();
    const Rect client{origin.x, origin.y, origin.x + window.client.width,
                      origin.y + window.client.height};
    // Over a frame we draw ourselves the motion belongs to the caption. A press that began in the
    // client area keeps the motion for the client even outside it, which lets a control follow the
    // pointer off its edge.
    if (!target.cover && window.ownCaption && !impl.pressInClient && !client.contains(local)) {
        impl.captionMotion(window, local);
        return;
    }
    // While a message box is up, other windows get no mouse moves. The caption is served before
    // this test, so their frames still see the pointer.
    if (impl.modalWindow && window.id != impl.modalWindow) return;
    impl.post({.window = window.id,
               .message = msg::MouseMove,
               .point = target.client,
               .modifiers = impl.modifiers()});
}

const wl_pointer_listener pointerListener{
    .enter =
        [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
           wl_fixed_t y) {
            auto& impl = ImplOf(data);
            // Setting a cursor needs the serial of the latest enter, so this must be stored before
            // applyCursor() runs. The cursor is undefined after each enter until the client sets
            // it.
            impl.pointerSerial = serial;
            PointerAt(impl, surface, ToPoint(x, y), true);
            impl.applyCursor();
        },
    .leave = [](void* data, wl_pointer*, std::uint32_t,
                wl_surface*) { ImplOf(data).pointerSurface = nullptr; },
    .motion =
        [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
            auto& impl = ImplOf(data);
            if (impl.pointerSurface) PointerAt(impl, impl.pointerSurface, ToPoint(x, y), false);
        },
    .button =
        [](void* data, wl_pointer*, std::uint32_t serial, std::uint32_t, std::uint32_t button,
           std::uint32_t state) {
            auto& impl = ImplOf(data);
            const bool press = state == WL_POINTER_BUTTON_STATE_PRESSED;
            // Presses alone are recorded, here and in the key handler, so this is the serial of
            // the latest press on either device.
            if (press) impl.inputSerial = serial;
            const PointerTarget target = TargetOf(impl, impl.pointerSurface, impl.pointerLocal);
            if (!target.window) return;
            OwnWindow& window = *target.window;
            // The frame is asked first. What it takes is neither counted nor posted, so
            // buttonsHeld covers only presses that went past it. During a press from the client
            // area the frame is not asked, and the release reaches the client wherever it happens.
            if (!target.cover && !impl.pressInClient &&
                impl.captionButton(window, impl.pointerLocal, button, press)) {
                return;
            }
            if (press) {
                ++impl.buttonsHeld;
            } else if (impl.buttonsHeld > 0) {
                // A release whose press was never counted, such as one the caption took, must not
                // bring the count below zero.
                --impl.buttonsHeld;
            }
            // Holds until the last button is up: with left and right down the count is 2,
            // releasing left leaves 1 and the press goes on, releasing right ends it.
            impl.pressInClient = impl.buttonsHeld > 0;
            const std::uint32_t type = ButtonMessage(button, press);
            // Returns only after the count is updated, so that presses and releases nobody is told
            // of still balance.
            if (type == 0 || (impl.modalWindow && window.id != impl.modalWindow)) return;
            impl.post({.window = window.id,
                       .message = type,
                       .point = target.client,
                       .modifiers = impl.modifiers()});
        },
    .axis = [](void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, std::uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, std::uint32_t, std::uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
#ifdef WL_POINTER_AXIS_VALUE120_SINCE_VERSION
    .axis_value120 = [](void*, wl_pointer*, std::uint32_t, std::int32_t) {},
#endif
};

// The descriptor is ours once the event arrives, so every path closes it. A keymap that cannot be
// mapped or compiled leaves the previous one in use.
void OnKeymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    auto& impl = ImplOf(data);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
        close(fd);
        return;
    }
    // The mapping must be private: from version 7 of the seat the compositor may refuse a shared
    // one. It outlives the descriptor, which can be closed at once.
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return;
    // The size includes the text's closing null, which xkbcommon does not want counted. The test
    // for size 0 above keeps the subtraction from wrapping.
    xkb_keymap* keymap =
        xkb_keymap_new_from_buffer(impl.xkb, static_cast<const char*>(text), size - 1,
                                   XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (!keymap) return;
    if (impl.keyState) xkb_state_unref(impl.keyState);
    if (impl.keymap) xkb_keymap_unref(impl.keymap);
    impl.keymap = keymap;
    impl.keyState = xkb_state_new(keymap);
    // The held key was a code of the old keymap and may mean another key in the new one.
    impl.repeatKey = 0;
}

const wl_keyboard_listener keyboardListener{
    .keymap = OnKeymap,
    .enter = [](void* data, wl_keyboard*, std::uint32_t, wl_surface* surface,
                wl_array*) { ImplOf(data).keyboardSurface = surface; },
    .leave =
        [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
            auto& impl = ImplOf(data);
            // The release of a held key will not come to us once the focus has gone, so the repeat
            // has to end here or it would run on.
            impl.keyboardSurface = nullptr;
            impl.repeatKey = 0;
        },
    .key =
        [](void* data, wl_keyboard*, std::uint32_t serial, std::uint32_t, std::uint32_t key,
           std::uint32_t state) {
            auto& impl = ImplOf(data);
            const bool press = state == WL_KEYBOARD_KEY_STATE_PRESSED;
            if (press) impl.inputSerial = serial;
            // Evdev codes are the keymap's codes less 8.
            impl.postKey(key + 8, press);
        },
    .modifiers =
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
           std::uint32_t locked, std::uint32_t group) {
            auto& impl = ImplOf(data);
            if (impl.keyState) {
                // The compositor's group goes in as the locked layout, the last argument;
                // postKey() reads the layout in effect back from this state.
                xkb_state_update_mask(impl.keyState, depressed, latched, locked, 0, 0, group);
            }
        },
    .repeat_info =
        [](void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
            auto& impl = ImplOf(data);
            // The rate is in keys a second and the delay in milliseconds. A rate of 0 turns
            // repeating off, which is why each use tests for it before dividing.
            impl.repeatRate = rate;
            impl.repeatDelay = delay;
        },
};

// A seat older than version 3 has no release: the proxy just goes.
void ReleasePointer(wl_pointer* pointer) {
    if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) {
        wl_pointer_release(pointer);
    } else {
        wl_pointer_destroy(pointer);
    }
}

void ReleaseKeyboard(wl_keyboard* keyboard) {
    if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
        wl_keyboard_release(keyboard);
    } else {
        wl_keyboard_destroy(keyboard);
    }
}

} // namespace

// The capabilities are the whole present set, not a change, so each is compared with the device
// already held: hearing the same set twice creates nothing new.
void WaylandPlatform::Impl::seatCapabilities(std::uint32_t capabilities) {
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (hasPointer && !pointer) {
        pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(pointer, &pointerListener, this);
    } else if (!hasPointer && pointer) {
        ReleasePointer(pointer);
        pointer = nullptr;
        pointerSurface = nullptr;
    }
    if (hasKeyboard && !keyboard) {
        keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(keyboard, &keyboardListener, this);
    } else if (!hasKeyboard && keyboard) {
        ReleaseKeyboard(keyboard);
        keyboard = nullptr;
        keyboardSurface = nullptr;
        repeatKey = 0;
    }
}

std::uint32_t WaylandPlatform::Impl::modifiers() const {
    if (!keyState) return 0;
    const auto active = [&](const char* name) {
        // The call gives -1 for a modifier the keymap does not know, so the test is for more than
        // 0, not for non-zero.
        return xkb_state_mod_name_is_active(keyState, name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    std::uint32_t bits = 0;
    if (active(XKB_MOD_NAME_SHIFT)) bits |= mod::Shift;
    if (active(XKB_MOD_NAME_CTRL)) bits |= mod::Control;
    if (active(XKB_MOD_NAME_ALT)) bits |= mod::Alt;
    return bits;
}

void WaylandPlatform::Impl::postKey(std::uint32_t keycode, bool press) {
    if (!keymap || !keyState) return;
    OwnWindow* window = ownerOf(keyboardSurface);
    // The latest press takes over the repeat, and a key that does not repeat, such as Shift, stops
    // it. Releasing another key changes nothing: hold A, press B, release A, and B goes on
    // repeating.
    if (press) {
        const bool repeats = repeatRate > 0 && xkb_keymap_key_repeats(keymap, keycode);
        repeatKey = repeats ? keycode : 0;
        repeatDue = platform.tickCount() + static_cast<std::uint32_t>(repeatDelay);
    } else if (keycode == repeatKey) {
        repeatKey = 0;
    }
    if (!window || (modalWindow && window->id != modalWindow)) return;
    // Keys are named by their unshifted symbol, so that a key gives the same code whatever
    // modifiers are held, as on Windows.
    const xkb_layout_index_t layout = xkb_state_key_get_layout(keyState, keycode);
    const xkb_keysym_t* symbols = nullptr;
    // Level 0 is the symbol without Shift, so Shift with the 1 key still names 1 and not the
    // exclamation mark.
    const int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, 0, &symbols);
    xkb_keysym_t keysym = count > 0 ? symbols[0] : XKB_KEY_NoSymbol;
    // With Num Lock on the keypad gives its digits, as on Windows.
    if (xkb_state_mod_name_is_active(keyState, XKB_MOD_NAME_NUM, XKB_STATE_MODS_EFFECTIVE) > 0) {
        // The keypad's digits sit on level 1, with keys such as End on level 0. Other keys fail
        // the test for a keypad number and keep their unshifted symbol.
        const xkb_keysym_t* shifted = nullptr;
        if (xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, 1, &shifted) > 0 &&
            common::IsKeypadNumber(shifted[0])) {
            keysym = shifted[0];
        }
    }
    Message message;
    message.window = window->id;
    message.key = common::VirtualKeyFromKeysym(keysym);
    // The modifiers event follows the key event that causes it, so the state is one step behind
    // for a modifier key. Its own bit is put right by hand: Shift going down has held 0 and
    // reports Shift, Shift going up has held Shift and reports 0.
    const std::uint32_t held = modifiers();
    const std::uint32_t own = common::ModifierOfKey(message.key);
    message.modifiers = press ? held | own : held & ~own;
    // Keys pressed with Alt held, Alt itself and F10 are the system's keys on Windows.
    const bool system = (held & mod::Alt) || common::IsAltKey(keysym) || keysym == XKB_KEY_F10;
    if (system) {
        message.message = press ? msg::SysKeyDown : msg::SysKeyUp;
    } else {
        message.message = press ? msg::KeyDown : msg::KeyUp;
    }
    post(message);
}

// A held key repeats as a key on Windows does: further presses, no releases between them.
void WaylandPlatform::Impl::repeatKeys() {
    if (repeatKey == 0 || repeatRate <= 0) return;
    const std::uint32_t now = platform.tickCount();
    // The signed difference stays right when the 32-bit tick count wraps: now 5 and due 0xFFFFFFFB
    // give 10, so the key is due.
    if (static_cast<std::int32_t>(now - repeatDue) < 0) return;
    // postKey() treats this as a fresh press and sets the long first delay again, so the key and
    // the due time are written back after it. At a rate of 25 the next press is 40 ms on, counted
    // from now: a late call sends one press, not a burst.
    const std::uint32_t key = repeatKey;
    postKey(key, true);
    repeatKey = key;
    repeatDue = now + static_cast<std::uint32_t>(1000 / repeatRate);
}

// No value means no key is repeating; 0 means a press is due already.
std::optional<std::uint32_t> WaylandPlatform::Impl::untilRepeat() const {
    if (repeatKey == 0 || repeatRate <= 0) return std::nullopt;
    const auto left = static_cast<std::int32_t>(repeatDue - platform.tickCount());
    return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

// Over a saver hidden with the counter, the compositor draws no cursor at all; elsewhere it
// gets the theme's arrow.
void WaylandPlatform::Impl::applyCursor() {
    if (!pointer || !pointerSurface || !ownerOf(pointerSurface)) return;
    if (cursorCounter < 0) {
        wl_pointer_set_cursor(pointer, pointerSerial, nullptr, 0, 0);
        return;
    }
    // Loaded at first need and then kept, as is the cursor's surface. A null name asks for the
    // default theme.
    if (!cursorTheme) cursorTheme = wl_cursor_theme_load(nullptr, 24, shm);
    wl_cursor* arrow = cursorTheme ? wl_cursor_theme_get_cursor(cursorTheme, "left_ptr") : nullptr;
    if (!arrow || arrow->image_count == 0) return;
    wl_cursor_image* image = arrow->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (!buffer) return;
    if (!cursorSurface) cursorSurface = wl_compositor_create_surface(compositor);
    // The buffer belongs to the theme and must not be destroyed here.
    wl_surface_attach(cursorSurface, buffer, 0, 0);
    wl_surface_damage_buffer(cursorSurface, 0, 0, static_cast<std::int32_t>(image->width),
                             static_cast<std::int32_t>(image->height));
    wl_surface_commit(cursorSurface);
    wl_pointer_set_cursor(pointer, pointerSerial, cursorSurface,
                          static_cast<std::int32_t>(image->hotspot_x),
                          static_cast<std::int32_t>(image->hotspot_y));
}

// The pointers are not cleared, so this is for the end of the connection only, once and before the
// display is disconnected. The theme's buffers go with it, so the surface showing one goes first.
void WaylandPlatform::Impl::releaseInput() {
    if (cursorSurface) wl_surface_destroy(cursorSurface);
    if (cursorTheme) wl_cursor_theme_destroy(cursorTheme);
    if (pointer) ReleasePointer(pointer);
    if (keyboard) ReleaseKeyboard(keyboard);
    if (keyState) xkb_state_unref(keyState);
    if (keymap) xkb_keymap_unref(keymap);
    if (xkb) xkb_context_unref(xkb);
}

// A Wayland client learns nothing of the pointer before it reaches one of its surfaces: the
// watch starts where the compositor first reports it after the saver starts.
void WaylandPlatform::startPointerWatch() {
    impl_->pointerWatched = true;
    impl_->watchOrigin.reset();
}

bool WaylandPlatform::pointerMovedInBothAxes() {
    if (!impl_->pointerWatched || !impl_->watchOrigin) return false;
    // Compares the present place with the start, not the path between: from (100, 100), (140, 100)
    // is not enough and (140, 101) is.
    return impl_->pointerGlobal.x != impl_->watchOrigin->x &&
           impl_->pointerGlobal.y != impl_->watchOrigin->y;
}

int WaylandPlatform::showCursor(bool show) {
    const bool wasHidden = impl_->cursorCounter < 0;
    // The calls nest: from 0, two hides give -2 and it takes two shows to bring the cursor back.
    // Only the step between 0 and -1 reaches the compositor.
    impl_->cursorCounter += show ? 1 : -1;
    if ((impl_->cursorCounter < 0) != wasHidden) {
        impl_->applyCursor();
        impl_->flush();
    }
    return impl_->cursorCounter;
}

} // namespace port
