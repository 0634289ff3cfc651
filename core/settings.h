#pragma once
#include <cstdint>

// The five user settings, process-wide. Only LoadSettings changes them from the file; the star
// field and the saver read them. full, fps and back hold 0 or 1.
namespace settings {

extern std::int32_t amount;
extern std::int32_t speed;
extern std::int32_t full;
extern std::int32_t fps;
extern std::int32_t back;

// The built-in star count, speed and layout; fps and back are left as they are.
void ClearDefaults();

} // namespace settings
