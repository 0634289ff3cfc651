#pragma once
// The saver's frames on the headless desktop, to hold a compositor's screenshot against.
#include "core/timeofday.h"
#include "port/image.h"

#include <optional>
#include <string>

namespace waytest {

struct FrameMatch {
    std::optional<int> frame; // the first headless frame equal to the screenshot
    long fewestDifferent = 0; // else at least how many pixels the closest frame differs in
};

// The saver with settings ini on a headless screen of size screen at clock, frame after frame
// with the virtual time standing still (the counter never ticks), up to frames of them; each
// shown at scale (every pixel a scale x scale block) against shot.
FrameMatch MatchSaverFrame(const port::Image& shot, port::Size screen, const std::string& ini,
                           const core::TimeOfDay& clock, int scale = 1, int frames = 20000);

} // namespace waytest
