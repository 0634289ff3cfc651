#pragma once
#include "port/image.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tools {

// An animated PNG (APNG) built one frame at a time and written whole at the end. The saver's
// frames hold a handful of colours, so the frames are stored with one palette: small enough
// for a README.
class ApngWriter {
public:
    // frameMs: how long each frame shows.
    explicit ApngWriter(std::uint32_t frameMs) : frameMs_(frameMs) {}

    // false with a reason when the frame differs in size from the first, or the frames hold
    // more than 256 colours between them.
    bool Add(const port::Image& frame, std::string& error);
    // Writes the file (looping for ever); false with a reason when it cannot.
    bool Write(const std::string& path, std::string& error) const;
    std::size_t Frames() const { return frames_.size(); }

private:
    std::uint32_t frameMs_;
    std::int32_t width_ = 0, height_ = 0;
    std::map<std::uint32_t, std::uint8_t> palette_;
    std::vector<std::vector<unsigned char>> frames_; // compressed, palette-indexed rows
};

} // namespace tools
