#pragma once

namespace core {

// A UTC time of day, as the clock reports it; the stars are seeded from it.
struct TimeOfDay {
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int milliseconds = 0;
};

} // namespace core
