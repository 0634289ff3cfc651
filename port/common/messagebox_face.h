#pragma once
// The look of the message box: its layout worked out from the text, and its pixels. Knows
// no window system: a backend without a system message box shows this one.
#include "port/platform.h"

#include <string>
#include <string_view>
#include <vector>

namespace port::common {

class MessageBoxFace {
public:
    // text: lines split at '\n'; stopIcon: the red stop sign to the left of the text;
    // framed: draw our own frame and caption bar, for when no window manager puts one round;
    // room: the most the box may take (the screen, less what a window manager adds). A line too
    // wide for it wraps, at spaces where it has them; lines too many for it end in "...".
    MessageBoxFace(Platform& platform, std::string_view text, bool stopIcon, bool framed,
                   std::string_view caption, Size room);

    Size clientSize() const { return size_; }
    const Rect& button() const { return button_; }
    // The lines as shown, wrapped and cut.
    const std::vector<std::string>& lines() const { return lines_; }
    // The whole client area, with the OK button up or held down.
    Image paint(bool buttonDown) const;

private:
    void paintFrame(Image& image) const;
    void paintIcon(Image& image) const;
    void paintButton(Image& image, bool down) const;
    std::vector<std::string> wrap(const std::string& line, std::int32_t width) const;
    std::string withEllipsis(std::string line, std::int32_t width) const;
    std::int32_t widthOf(std::string_view text) const;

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

} // namespace port::common
