// The modal message box: a window of its own, the same face as on X11, and its own loop on the
// connection until the user answers. What arrives for the program's other windows meanwhile
// waits in the queue, except their input, which Windows would not deliver to a disabled owner
// either.
#include "port/common/messagebox_face.h"
#include "port/wayland/decorations.h"
#include "port/wayland/wayland_impl.h"

#include <algorithm>

namespace port {
namespace {

// Room kept between the box and the output's edges, beside what a frame adds.
constexpr std::int32_t ScreenMargin = 16;
constexpr std::int32_t ServerTitleBar = 32;

class MessageBoxProc : public WindowProc {
public:
    MessageBoxProc(WaylandPlatform& platform, const common::MessageBoxFace& face)
        : platform_(platform), face_(face) {}

    void attach(WindowId window) { window_ = window; }
    bool answered() const { return answered_; }

    void handleMessage(const Message& message) override {
        switch (message.message) {
        case msg::Paint:
            paint();
            break;
        case msg::KeyDown:
        case msg::SysKeyDown:
            if (message.key == vk::Return || message.key == vk::Escape) {
                answered_ = true;
            } else if (message.key == vk::F4 && (message.modifiers & mod::Alt)) {
                answered_ = true; // Alt+F4 closes it as the close box does
            } else if (message.key == vk::Space) {
                spaceDown_ = true; // the button clicks when the space bar comes up
            }
            break;
        case msg::KeyUp:
        case msg::SysKeyUp:
            if (spaceDown_ && message.key == vk::Space) answered_ = true;
            break;
        case msg::LButtonDown:
            buttonDown_ = true;
            pointerOnButton_ = face_.button().contains(message.point);
            paint();
            break;
        case msg::MouseMove:
            if (buttonDown_) track(message.point);
            break;
        case msg::LButtonUp:
            if (!buttonDown_) break;
            track(message.point);
            answered_ = pointerOnButton_;
            buttonDown_ = false;
            paint();
            break;
        case msg::Close:
            answered_ = true;
            break;
        default:
            break;
        }
    }

private:
    void paint() {
        const Image image = face_.paint(buttonDown_ && pointerOnButton_);
        platform_.present(window_, image, image.bounds(), {});
    }

    // The button shows pressed only while the held pointer is over it.
    void track(Point point) {
        const bool on = face_.button().contains(point);
        if (on == pointerOnButton_) return;
        pointerOnButton_ = on;
        paint();
    }

    WaylandPlatform& platform_;
    const common::MessageBoxFace& face_;
    WindowId window_ = 0;
    bool answered_ = false;
    bool buttonDown_ = false;
    bool pointerOnButton_ = false;
    bool spaceDown_ = false;
};

} // namespace

std::int32_t WaylandPlatform::messageBox(WindowId owner, std::string_view text,
                                         std::string_view caption, std::uint32_t flags) {
    Impl& impl = *impl_;
    const Size screen = screenSize();
    // Whoever draws the frame, it goes round the box: leave room for it.
    const Size frame = impl.decorations ? Size{0, ServerTitleBar} : wayland::CaptionFrame;
    const Size room{screen.width - 2 * ScreenMargin - frame.width,
                    screen.height - 2 * ScreenMargin - frame.height};
    const common::MessageBoxFace face(*this, text, (flags & mb::IconStop) != 0, false, caption,
                                      room);
    MessageBoxProc proc(*this, face);
    const WindowId window =
        createWindow({WindowKind::Dialog, std::string(caption), {}, face.clientSize()}, proc);
    proc.attach(window);
    wayland::OwnWindow& record = *impl.own(window);
    record.modal = true;
    if (const wayland::OwnWindow* parent = impl.own(owner)) {
        record.parent = parent->kind == WindowKind::Application ? parent->mainWindow : owner;
    }

    std::deque<Message> messages;
    const WindowId outerModal = impl.modalWindow;
    std::deque<Message>* outerMessages = impl.modalMessages;
    impl.modalWindow = window;
    impl.modalMessages = &messages;
    impl.map(record);
    while (!proc.answered() && !impl.signals.raised() && !impl.lost) {
        if (messages.empty()) impl.pump(-1);
        while (!messages.empty() && !proc.answered()) {
            const Message message = messages.front();
            messages.pop_front();
            if (message.message == msg::Paint) record.paintQueued = false;
            proc.handleMessage(message);
        }
    }
    impl.modalWindow = outerModal;
    impl.modalMessages = outerMessages;
    destroyWindow(window);
    return mb::IdOk;
}

} // namespace port
