#pragma once
#include "port/image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Writes the image as an 8-bit RGB PNG; false with a reason when the file cannot be written.
bool WritePng(const std::string& path, const port::Image& image, std::string& error);

// The pieces of a PNG file, for the animated writer.
void PutBig32(std::vector<unsigned char>& out, std::uint32_t value);
void PutChunk(std::vector<unsigned char>& out, const char type[4],
              const std::vector<unsigned char>& data);
// Writes the bytes to path whole or not at all; false with a reason.
bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes,
                    std::string& error);

} // namespace tools
