#pragma once
#include "tools/frame_options.h"

namespace tools {

// Times the real frame loop in both layouts against a memcpy of the same bytes, and prints
// frames per second for each and their ratio.
void RunFrameBenchmark(const FrameOptions& options);

} // namespace tools
