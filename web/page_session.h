#pragma once
// The program as the page runs it: started with "/s" on the page's desktop, with the page's
// settings in its velorin.ini, one frame at a time from the program's own idle step.
#include "app/program.h"
#include "web/page_platform.h"

#include <memory>
#include <string>

namespace web {

struct PageSettings {
    port::Size screen{800, 500};
    std::int32_t amount = 35;
    std::int32_t speed = 1;
    bool full = false;
    bool fps = false;
    bool back = false;
    core::TimeOfDay clock{}; // the UTC time of day the stars are seeded from
    port::Point cursor{};    // where the pointer is as the saver starts
};

class PageSession {
public:
    explicit PageSession(const PageSettings& settings);
    ~PageSession();
    PageSession(const PageSession&) = delete;
    PageSession& operator=(const PageSession&) = delete;

    // Moves the clock on, then runs loop turns until one more frame has been composed; false
    // when the program has ended (the saver's ending input, or a start-up error).
    bool NextFrame(std::uint32_t elapsedMs);
    bool Ended() const { return ended_; }
    // The frame-rate counter's number as the saver shows it now ("" when none), and the
    // top-left corner of its cell on the screen.
    std::string Counter(port::Point& at);
    PagePlatform& Platform() { return *platform_; }

private:
    std::unique_ptr<PagePlatform> platform_;
    std::unique_ptr<app::ProgramSession> session_;
    bool composed_ = false;
    bool ended_ = false;
};

} // namespace web
