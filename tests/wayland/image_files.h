#pragma once
// The compositors' screenshots read back as images (0x00RRGGBB): grim's PPM, weston's PNG.
#include "port/image.h"

#include <filesystem>
#include <optional>

namespace waytest {

// Binary PPM (P6) of 8 bits a channel; none when the file is no such picture.
std::optional<port::Image> ReadPpm(const std::filesystem::path& file);
// 8-bit RGB or RGBA PNG without interlace, as weston-screenshooter writes; alpha is dropped.
std::optional<port::Image> ReadPng(const std::filesystem::path& file);

// The image with each pixel as a factor x factor block.
port::Image Enlarged(const port::Image& image, int factor);

} // namespace waytest
