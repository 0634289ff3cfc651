/*
 * Encodes a picture as a PNG held in memory, then writes it to disk in one go. WritePng packs the
 * rows with zlib and wraps the header, the picture data and the end mark with PutChunk, which
 * relies on PutBig32 for its numbers. The animated writer shares these helpers and WriteFileBytes.
 */
#include "tools/png_writer.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

// PNG by hand over zlib: Debian has no libpng for the Windows cross build, and one encoder
// makes both builds write the same bytes for the same frame.
namespace tools {

// Highest byte first: 1024 is 0x00000400 and gives 0, 0, 4, 0.
void PutBig32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void PutChunk(std::vector<unsigned char>& out, const char type[4],
              const std::vector<unsigned char>& data) {
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because the checksum covers the type and the data but not
    // the length. An empty IEND chunk has length 0 and a checksum over its four letters.
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const auto crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    PutBig32(out, static_cast<std::uint32_t>(crc));
}

bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& file,
                    std::string& error) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // Buffered bytes may fail to reach the disk only at fclose, so its result counts too. It
    // stands first in the test so that the file is closed even after a short write.
    if (std::fclose(out) != 0 || !written) {
        // The message is built before the partial file is removed, since remove could change
        // errno.
        error = path + ": " + std::strerror(errno);
        std::remove(path.c_str());
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const port::Image& image, std::string& error) {
    // Each row: filter type 0, then red, green, blue.
    const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3 + 1;
    // An image 2 pixels wide takes 7 bytes a row.
    std::vector<unsigned char> raw(rowBytes * static_cast<std::size_t>(image.height));
    for (std::int32_t y = 0; y < image.height; ++y) {
        unsigned char* out = raw.data() + rowBytes * static_cast<std::size_t>(y);
        *out++ = 0;
        const std::uint32_t* in = image.row(y);
        for (std::int32_t x = 0; x < image.width; ++x) {
            *out++ = static_cast<unsigned char>(in[x] >> 16);
            *out++ = static_cast<unsigned char>(in[x] >> 8);
            *out++ = static_cast<unsigned char>(in[x]);
        }
    }
    // compressBound gives the largest size the packed data can reach; compress2 then puts the real
    // size in packedSize, and the buffer is cut to it.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) !=
        Z_OK) {
        error = path + ": cannot compress the image";
        return false;
    }
    packed.resize(packedSize);

    std::vector<unsigned char> header;
    PutBig32(header, static_cast<std::uint32_t>(image.width));
    PutBig32(header, static_cast<std::uint32_t>(image.height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, deflate, no interlace

    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", packed);
    PutChunk(file, "IEND", {});
    return WriteFileBytes(path, file, error);
}

} // namespace tools
