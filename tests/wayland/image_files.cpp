/*
 * Turns PPM and PNG files into port::Image and enlarges images by whole factors, so that pictures
 * can be compared pixel by pixel. Both readers load the whole file first, then check its header
 * and sizes before taking pixels, and give no image for a file they cannot read. Either way a
 * pixel ends up as 0xRRGGBB, so images from both formats compare directly. Only 8-bit colour is
 * taken, and a PNG's alpha is dropped.
 */
#include "tests/wayland/image_files.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace waytest {
namespace {

// A file that cannot be opened gives no bytes, which both readers then refuse like any other
// malformed file.
std::vector<std::uint8_t> Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Needs four readable bytes at p. The bytes 0, 0, 1, 0 give 256.
std::uint32_t BigEndian(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Picks whichever neighbour lies nearest to a + b - c. With a = 50, b = 60, c = 40 the estimate is
// 70, the distances are 20, 10 and 30, and b wins. Ties go to a, then b; the order is part of the
// PNG format, and another one would decode wrong pixels.
int Paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

} // namespace

std::optional<port::Image> ReadPpm(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = Bytes(file);
    std::size_t at = 0;
    // The header: P6, width, height, the greatest value, each after white space or comments.
    auto field = [&]() -> std::string {
        // White space and comments may alternate, so after each comment the skipping starts again.
        for (;;) {
            while (at < bytes.size() && std::isspace(bytes[at])) ++at;
            if (at < bytes.size() && bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
                continue;
            }
            break;
        }
        // Stops at the white space after the field without consuming it, which is why one byte is
        // skipped before the pixels. At the end of the file the text is empty and fails the checks
        // below.
        std::string text;
        while (at < bytes.size() && !std::isspace(bytes[at]))
            text += static_cast<char>(bytes[at++]);
        return text;
    };
    if (field() != "P6") return std::nullopt;
    // Text that is not a number becomes 0 here and is refused with the other sizes below 1.
    const int width = std::atoi(field().c_str());
    const int height = std::atoi(field().c_str());
    if (field() != "255" || width <= 0 || height <= 0) return std::nullopt;
    ++at; // the one white-space byte before the pixels
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // Three bytes a pixel: a 4 x 2 picture needs 24 after the header. Surplus bytes are ignored.
    if (bytes.size() < at + 3 * count) return std::nullopt;
    port::Image image(width, height);
    for (std::size_t i = 0; i < count; ++i, at += 3)
        image.pixels[i] =
            std::uint32_t{bytes[at]} << 16 | std::uint32_t{bytes[at + 1]} << 8 | bytes[at + 2];
    return image;
}

std::optional<port::Image> ReadPng(const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = Bytes(file);
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || !std::equal(signature, signature + 8, bytes.begin()))
        return std::nullopt;
    std::uint32_t width = 0, height = 0;
    int channels = 0;
    std::vector<std::uint8_t> compressed;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so it takes 12
    // bytes besides its data.
    for (std::size_t at = 8; at + 12 <= bytes.size();) {
        const std::uint32_t length = BigEndian(&bytes[at]);
        const std::string type(bytes.begin() + static_cast<long>(at) + 4,
                               bytes.begin() + static_cast<long>(at) + 8);
        const std::uint8_t* data = &bytes[at + 8];
        if (at + 12 + length > bytes.size()) return std::nullopt;
        if (type == "IHDR" && length >= 13) {
            width = BigEndian(data);
            height = BigEndian(data + 4);
            const int depth = data[8], colour = data[9], interlace = data[12];
            // Colour type 2 is RGB and 6 is RGB with alpha; palettes, greys, other depths and
            // interlacing are refused.
            if (depth != 8 || interlace != 0 || (colour != 2 && colour != 6)) return std::nullopt;
            channels = colour == 2 ? 3 : 4;
        } else if (type == "IDAT") {
            // The IDAT chunks are pieces of one zlib stream and can only be unpacked once joined.
            compressed.insert(compressed.end(), data, data + length);
        } else if (type == "IEND") {
            break;
        }
        at += 12 + length;
    }
    // No channels means that no header was seen. The upper limit keeps the buffers below from
    // growing with whatever size a file claims.
    if (channels == 0 || width == 0 || height == 0 || width > 16384 || height > 16384)
        return std::nullopt;
    const std::size_t stride = width * static_cast<std::size_t>(channels);
    // Each row has a filter byte in front: an RGB picture 2 pixels wide has a stride of 6 and
    // takes 7 bytes a row.
    std::vector<std::uint8_t> raw((stride + 1) * height);
    // Goes in as the room available and comes back as the bytes written, so a stream that unpacks
    // to too little is caught as well.
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &size, compressed.data(), static_cast<uLong>(compressed.size())) !=
            Z_OK ||
        size != raw.size())
        return std::nullopt;

    port::Image image(static_cast<int>(width), static_cast<int>(height));
    // The row above the first one counts as all zeros.
    std::vector<std::uint8_t> previous(stride, 0), row(stride);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* in = &raw[y * (stride + 1) + 1];
        for (std::size_t i = 0; i < stride; ++i) {
            // a is the same channel of the pixel to the left, b the one above, c the one above
            // left. They are decoded values, so rows and bytes must be worked through in order.
            const int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
            const int b = previous[i];
            const int c = i >= static_cast<std::size_t>(channels) ? previous[i - channels] : 0;
            int predicted = 0;
            switch (filter) {
            case 0:
                predicted = 0;
                break;
            case 1:
                predicted = a;
                break;
            case 2:
                predicted = b;
                break;
            case 3:
                predicted = (a + b) / 2;
                break;
            case 4:
                predicted = Paeth(a, b, c);
                break;
            default:
                return std::nullopt;
            }
            // The sum wraps at 256, as the filters require: 250 + 10 gives 4.
            row[i] = static_cast<std::uint8_t>(in[i] + predicted);
        }
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* p = &row[x * static_cast<std::size_t>(channels)];
            image.pixels[y * width + x] =
                std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
        }
        // The finished row becomes the one above. The old buffer can be reused uncleared, because
        // each byte is written before it is read as a left neighbour.
        previous.swap(row);
    }
    return image;
}

// Each pixel becomes a factor x factor block: with factor 2, columns 0 and 1 both come from column
// 0, and columns 2 and 3 from column 1.
port::Image Enlarged(const port::Image& image, int factor) {
    port::Image out(image.width * factor, image.height * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.row(y)[x] = image.at(x / factor, y / factor);
    return out;
}

} // namespace waytest
