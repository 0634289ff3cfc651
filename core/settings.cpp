/*
 * Defines the settings with their starting values; ClearDefaults repeats three of them.
 */
#include "core/settings.h"

namespace settings {

std::int32_t amount = 35;
std::int32_t speed = 1;
std::int32_t full = 0;
std::int32_t fps = 0;
std::int32_t back = 0;

void ClearDefaults() {
    amount = 35;
    speed = 1;
    full = 0;
}

} // namespace settings
