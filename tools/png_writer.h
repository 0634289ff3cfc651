#pragma once
#include "port/image.h"

#include <string>

namespace tools {

// Writes the image as an 8-bit RGB PNG; false with a reason when the file cannot be written.
bool WritePng(const std::string& path, const port::Image& image, std::string& error);

} // namespace tools
