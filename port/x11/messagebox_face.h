#pragma once
// The look of the message box: its layout worked out from the text, and its pixels. Knows
// nothing of X. Private to port/x11/.
#include "port/platform.h"

#include <string>
#include <string_view>
#include <vector>

namespace port::x11 {

class MessageBoxFace {
public:
    // text: lines split at '\n'; stopIcon: the red stop sign to the left of the text;
    // framed: draw our own frame and caption bar, for when no window manager puts one round.
    MessageBoxFace(Platform& platform, std::string_view text, bool stopIcon, bool framed,
                   std::string_view caption);

    Size clientSize() const { return size_; }
    const Rect& button() const { return button_; }
    // The whole client area, with the OK button up or held down.
    Image paint(bool buttonDown) const;

private:
    void paintFrame(Image& image) const;
    void paintIcon(Image& image) const;
    void paintButton(Image& image, bool down) const;

    Platform& platform_;
    std::vector<std::string> lines_;
    bool stopIcon_;
    bool framed_;
    std::string caption_;
    Point content_; // top-left of the area inside our frame and caption bar
    std::int32_t lineHeight_ = 0;
    Point textOrigin_;
    Rect button_;
    Size size_;
};

} // namespace port::x11
