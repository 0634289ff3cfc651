/*
 * Builds a looping APNG in memory. Add turns each picture into zlib-packed rows of palette indices
 * and keeps just those, while one palette grows across the frames; Write then lays down all chunks
 * in one pass. The split is needed because the colour table stands before the picture data in the
 * file, yet is complete only after the last Add.
 */
#include "tools/apng_writer.h"

#include "tools/png_writer.h"

#include <zlib.h>

namespace tools {

bool ApngWriter::Add(const port::Image& frame, std::string& error) {
    // A first frame that is refused adds nothing to frames_, so the next one sets the size again.
    if (frames_.empty()) {
        width_ = frame.width;
        height_ = frame.height;
    } else if (frame.width != width_ || frame.height != height_) {
        error = "the frames differ in size";
        return false;
    }
    // Each row: filter type 0, then one palette index a pixel.
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width) + 1;
    std::vector<unsigned char> raw(rowBytes * static_cast<std::size_t>(frame.height));
    for (std::int32_t y = 0; y < frame.height; ++y) {
        unsigned char* out = raw.data() + rowBytes * static_cast<std::size_t>(y);
        *out++ = 0;
        const std::uint32_t* in = frame.row(y);
        for (std::int32_t x = 0; x < frame.width; ++x) {
            // The top byte is dropped, so pixels that differ only there share one palette entry.
            const std::uint32_t colour = in[x] & 0xFFFFFF;
            auto found = palette_.find(colour);
            if (found == palette_.end()) {
                // Tested before the insert: the 256th colour gets index 255, the last that fits a
                // byte.
                if (palette_.size() == 256) {
                    error = "the frames hold more than 256 colours";
                    return false;
                }
                // The size before the insert becomes the new index: 0, then 1, and so on. An index
                // never changes afterwards, so frames already packed keep their meaning.
                found = palette_.emplace(colour, static_cast<std::uint8_t>(palette_.size())).first;
            }
            *out++ = found->second;
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK) {
        error = "cannot compress a frame";
        return false;
    }
    packed.resize(packedSize);
    frames_.push_back(std::move(packed));
    return true;
}

bool ApngWriter::Write(const std::string& path, std::string& error) const {
    if (frames_.empty()) {
        error = path + ": no frames to write";
        return false;
    }
    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    PutBig32(header, static_cast<std::uint32_t>(width_));
    PutBig32(header, static_cast<std::uint32_t>(height_));
    header.insert(header.end(), {8, 3, 0, 0, 0}); // 8-bit palette indices, deflate, no interlace
    PutChunk(file, "IHDR", header);

    std::vector<unsigned char> control;
    PutBig32(control, static_cast<std::uint32_t>(frames_.size()));
    PutBig32(control, 0); // plays for ever
    PutChunk(file, "acTL", control);

    std::vector<unsigned char> colours(palette_.size() * 3);
    // The map runs in order of colour, not of index, so each entry is placed by its index:
    // 0xFF8000 with index 2 fills bytes 6, 7 and 8 with FF, 80 and 00.
    for (const auto& [colour, index] : palette_) {
        colours[index * 3u] = static_cast<unsigned char>(colour >> 16);
        colours[index * 3u + 1] = static_cast<unsigned char>(colour >> 8);
        colours[index * 3u + 2] = static_cast<unsigned char>(colour);
    }
    PutChunk(file, "PLTE", colours);

    // fcTL and fdAT chunks share one count, and IDAT takes no number. Three frames give fcTL 0,
    // IDAT, fcTL 1, fdAT 2, fcTL 3, fdAT 4.
    std::uint32_t sequence = 0;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        std::vector<unsigned char> frameControl;
        PutBig32(frameControl, sequence++);
        PutBig32(frameControl, static_cast<std::uint32_t>(width_));
        PutBig32(frameControl, static_cast<std::uint32_t>(height_));
        PutBig32(frameControl, 0); // x offset
        PutBig32(frameControl, 0); // y offset
        // The delay as a fraction of a second: frameMs / 1000.
        frameControl.push_back(static_cast<unsigned char>(frameMs_ >> 8));
        frameControl.push_back(static_cast<unsigned char>(frameMs_));
        // Big-endian like the other fields: 1000 is 0x03E8, so the bytes are 3 and 232.
        frameControl.push_back(1000 >> 8);
        frameControl.push_back(1000 & 0xFF);
        // Every frame covers the whole picture, so nothing of the one before needs clearing or
        // blending.
        frameControl.push_back(0); // dispose: none
        frameControl.push_back(0); // blend: source
        PutChunk(file, "fcTL", frameControl);
        if (i == 0) {
            PutChunk(file, "IDAT", frames_[i]); // the first frame is also the still picture
        } else {
            std::vector<unsigned char> data;
            PutBig32(data, sequence++);
            data.insert(data.end(), frames_[i].begin(), frames_[i].end());
            PutChunk(file, "fdAT", data);
        }
    }
    PutChunk(file, "IEND", {});
    return WriteFileBytes(path, file, error);
}

} // namespace tools
