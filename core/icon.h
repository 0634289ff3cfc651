#pragma once
// The program's picture, for its icons: a pale star and three small ones on a round night sky,
// transparent around it. data/icons/velorin.svg draws the same shapes.
#include <cstdint>
#include <vector>

namespace core {

// The picture at size x size pixels, row by row, each 0xAARRGGBB with straight (not
// premultiplied) alpha. Sizes below 1 give nothing.
std::vector<std::uint32_t> IconPixels(std::int32_t size);

} // namespace core
