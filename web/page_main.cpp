// The module's face to the page's script: plain C functions over one running session.
#include "web/page_session.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace {

std::unique_ptr<web::PageSession> session;
port::Point counterAt;

web::PagePlatform* Desktop() {
    return session ? &session->Platform() : nullptr;
}

} // namespace

extern "C" {

// Starts the saver afresh on a screen of width x height with these settings, the pointer at
// cursorX, cursorY, seeding its stars from the time of day given. Returns 1 when it runs, 0 when
// it ended at once.
EMSCRIPTEN_KEEPALIVE int velorin_start(int width, int height, int amount, int speed, int full,
                                       int fps, int back, int cursorX, int cursorY, int hours,
                                       int minutes, int seconds, int milliseconds) {
    session.reset();
    web::PageSettings s;
    s.screen = {width, height};
    s.amount = amount;
    s.speed = speed;
    s.full = full != 0;
    s.fps = fps != 0;
    s.back = back != 0;
    s.cursor = {cursorX, cursorY};
    s.clock = {hours, minutes, seconds, milliseconds};
    try {
        session = std::make_unique<web::PageSession>(s);
    } catch (const std::exception&) { // a size or a time the desktop cannot have
        session.reset();
        return 0;
    }
    return session->Ended() ? 0 : 1;
}

EMSCRIPTEN_KEEPALIVE void velorin_stop() {
    session.reset();
}

// The next frame, elapsedMs after the last one. Returns how many screen rectangles it changed
// (velorin_changed lists them), or -1 once the saver has ended.
EMSCRIPTEN_KEEPALIVE int velorin_frame(int elapsedMs) {
    if (!session || !session->NextFrame(static_cast<std::uint32_t>(elapsedMs < 0 ? 0 : elapsedMs)))
        return -1;
    return static_cast<int>(session->Platform().takeChanged().size() / 4);
}

// The changed rectangles of the last frame: left, top, right, bottom each.
EMSCRIPTEN_KEEPALIVE const std::int32_t* velorin_changed() {
    web::PagePlatform* desktop = Desktop();
    return desktop ? desktop->lastTaken().data() : nullptr;
}

// The screen's bytes, red, green, blue and opaque alpha, top row first.
EMSCRIPTEN_KEEPALIVE std::uint8_t* velorin_screen() {
    web::PagePlatform* desktop = Desktop();
    return desktop ? desktop->canvasBytes() : nullptr;
}

// Input as the saver's desktop takes it, in screen pixels.
EMSCRIPTEN_KEEPALIVE void velorin_key(int virtualKey) {
    if (web::PagePlatform* desktop = Desktop()) {
        desktop->pressKey(static_cast<std::uint32_t>(virtualKey));
        desktop->releaseKey(static_cast<std::uint32_t>(virtualKey));
    }
}

EMSCRIPTEN_KEEPALIVE void velorin_cursor(int x, int y, int queued) {
    web::PagePlatform* desktop = Desktop();
    if (!desktop) return;
    if (queued)
        desktop->moveCursor({x, y});
    else
        desktop->setCursorPos({x, y});
}

// button: 0 left, 1 right, 2 middle; down: pressed or released.
EMSCRIPTEN_KEEPALIVE void velorin_button(int button, int down) {
    web::PagePlatform* desktop = Desktop();
    if (!desktop || button < 0 || button > 2) return;
    const auto which = static_cast<port::HeadlessPlatform::Button>(button);
    if (down)
        desktop->pressButton(which);
    else
        desktop->releaseButton(which);
}

// Whether the saver shows the cursor (its display counter at 0 or above).
EMSCRIPTEN_KEEPALIVE int velorin_cursor_shown() {
    web::PagePlatform* desktop = Desktop();
    return desktop && desktop->cursorCounter() < 0 ? 0 : 1;
}

// The frame-rate counter's number as the saver shows it ("" for none), and where its cell
// starts on the screen; velorin_counter_x and _y tell the place of the last one asked for.
EMSCRIPTEN_KEEPALIVE const char* velorin_counter() {
    static std::string text;
    text.clear();
    if (session) text = session->Counter(counterAt);
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE int velorin_counter_x() {
    return counterAt.x;
}

EMSCRIPTEN_KEEPALIVE int velorin_counter_y() {
    return counterAt.y;
}

} // extern "C"
