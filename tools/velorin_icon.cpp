// velorin-icon: writes the program's icon (core/icon.h) as the build installs it.
//   velorin-icon SIZE FILE.png   a size x size PNG with alpha
//   velorin-icon --ico FILE.ico  the Windows icon: 16 to 64 pixels as bitmaps, 256 as PNG
#include "core/icon.h"
#include "tools/png_writer.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Writes the two low bytes, low byte first, and drops anything above them: 0x0120 goes out as 20
// 01.
void PutLittle16(std::vector<unsigned char>& out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

// The low half goes first, so the four bytes come out in rising order of weight.
void PutLittle32(std::vector<unsigned char>& out, std::uint32_t value) {
    PutLittle16(out, value & 0xFFFF);
    PutLittle16(out, value >> 16);
}

// Builds the unpacked rows, deflates them in one call and wraps the result in chunks. An empty
// vector stands for a failed compression.
std::vector<unsigned char> PngBytes(std::int32_t size) {
    const std::vector<std::uint32_t> pixels = core::IconPixels(size);
    // Each row: filter type 0, then red, green, blue, alpha.
    std::vector<unsigned char> raw;
    for (std::int32_t y = 0; y < size; ++y) {
        raw.push_back(0);
        for (std::int32_t x = 0; x < size; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y * size + x)];
            // A pixel holds alpha in its top byte, then red, green and blue, while PNG wants alpha
            // last: 0x80FF0000 becomes FF 00 00 80.
            raw.insert(raw.end(),
                       {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                        static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 24)});
        }
    }
    // packedSize goes into compress2 as the room available, here zlib's worst case, and comes back
    // as the length used; hence the resize below.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK)
        return {};
    packed.resize(packedSize);
    std::vector<unsigned char> header;
    // PNG numbers are big-endian, so the little-endian helpers above must not be used here.
    tools::PutBig32(header, static_cast<std::uint32_t>(size));
    tools::PutBig32(header, static_cast<std::uint32_t>(size));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, deflate, no interlace
    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    tools::PutChunk(file, "IHDR", header);
    tools::PutChunk(file, "IDAT", packed);
    tools::PutChunk(file, "IEND", {});
    return file;
}

// An icon image as Windows stores it: a 32-bit bitmap twice as high as it is (the colours, then
// the transparency mask), rows bottom first.
std::vector<unsigned char> BitmapBytes(std::int32_t size) {
    const std::vector<std::uint32_t> pixels = core::IconPixels(size);
    const auto side = static_cast<std::uint32_t>(size);
    // The mask has one bit a pixel, with rows padded to whole 4-byte units: a side of 16 or 24
    // gives 4 bytes, a side of 48 gives 8.
    const std::uint32_t maskRow = (side + 31) / 32 * 4;
    std::vector<unsigned char> out;
    PutLittle32(out, 40); // BITMAPINFOHEADER
    PutLittle32(out, side);
    PutLittle32(out, side * 2);
    PutLittle16(out, 1);  // planes
    PutLittle16(out, 32); // bits a pixel
    PutLittle32(out, 0);  // BI_RGB
    // Colours plus mask, without the header: for a side of 16, 1024 + 64 = 1088 bytes.
    PutLittle32(out, side * side * 4 + maskRow * side);
    // Four unused fields, left zero, bring the header from 24 bytes to the 40 it declares.
    for (int i = 0; i < 4; ++i) PutLittle32(out, 0);
    // The test comes before the decrement, so y runs from size - 1 down to 0.
    for (std::int32_t y = size; y-- > 0;)
        for (std::int32_t x = 0; x < size; ++x)
            PutLittle32(out, pixels[static_cast<std::size_t>(y * size + x)]); // B G R A
    for (std::int32_t y = size; y-- > 0;) {
        std::vector<unsigned char> row(maskRow, 0);
        // A set bit marks a fully transparent pixel; partly transparent ones stay clear and rely
        // on their alpha. The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        for (std::int32_t x = 0; x < size; ++x)
            if ((pixels[static_cast<std::size_t>(y * size + x)] >> 24) == 0)
                row[static_cast<std::size_t>(x / 8)] |= static_cast<unsigned char>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// The images are built before the directory, because each directory entry states its image's
// length and offset.
std::vector<unsigned char> IcoBytes() {
    const std::int32_t sizes[] = {16, 24, 32, 48, 64, 256};
    std::vector<std::vector<unsigned char>> images;
    for (const std::int32_t size : sizes)
        images.push_back(size < 256 ? BitmapBytes(size) : PngBytes(size));
    std::vector<unsigned char> out;
    PutLittle16(out, 0);
    PutLittle16(out, 1); // an icon
    PutLittle16(out, static_cast<std::uint32_t>(images.size()));
    // Image data starts after the 6-byte header and one 16-byte entry an image: 102 for six. The
    // 16-pixel bitmap takes 40 + 1088 bytes, so the next image starts at 1230. The last loop must
    // append in this same order, with no gaps.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        // The side is a single byte in the entry, so 256 does not fit and is written as 0.
        const auto side = static_cast<unsigned char>(sizes[i] == 256 ? 0 : sizes[i]);
        out.insert(out.end(), {side, side, 0, 0});
        PutLittle16(out, 1);
        PutLittle16(out, 32);
        PutLittle32(out, static_cast<std::uint32_t>(images[i].size()));
        PutLittle32(out, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
    return out;
}

} // namespace

// Exits with 2 for a bad command line, 1 when compressing or writing fails, and 0 on success.
int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::vector<unsigned char> bytes;
    if (arguments.size() == 2 && arguments[0] == "--ico") {
        bytes = IcoBytes();
    } else if (arguments.size() == 2) {
        char* end = nullptr;
        const long size = std::strtol(arguments[0].c_str(), &end, 10);
        // The end pointer catches trailing text such as "16px"; an empty argument converts to 0
        // and fails the range. The upper limit also keeps the size * size arithmetic well inside
        // 32 bits.
        if (*end != '\0' || size < 1 || size > 1024) {
            std::fprintf(stderr, "velorin-icon: %s is no size from 1 to 1024\n",
                         arguments[0].c_str());
            return 2;
        }
        bytes = PngBytes(static_cast<std::int32_t>(size));
    } else {
        std::fputs("Usage: velorin-icon SIZE FILE.png | velorin-icon --ico FILE.ico\n", stderr);
        return 2;
    }
    std::string error;
    // Empty bytes skip the write, so error stays empty and the message falls back to "cannot
    // compress".
    if (bytes.empty() || !tools::WriteFileBytes(arguments[1], bytes, error)) {
        std::fprintf(stderr, "velorin-icon: %s\n",
                     error.empty() ? "cannot compress" : error.c_str());
        return 1;
    }
    return 0;
}
