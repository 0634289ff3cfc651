// The icon's two sources draw one picture: velorin-icon's PNG (the program's own drawing) and
// data/icons/velorin.svg as an SVG renderer (rsvg-convert) draws it, pixel by pixel.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Draws the icon twice, once with the program's own tool and once by rendering the SVG, and
// compares the two PNG files. Bytes loads each file and DecodeRgbaPng walks its chunks with Big32,
// unpacks the image data and undoes the row filters, using Paeth for one of them. The test then
// weighs colours by their alpha and allows a small share of pixels to differ.
std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::uint32_t Big32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b. For a = 10, b = 20, c =
// 10 the estimate is 20, so b is taken.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

struct Picture {
    std::uint32_t width = 0, height = 0;
    std::vector<unsigned char> rgba; // row by row, straight alpha
};

// An 8-bit RGBA PNG without interlacing, as both sources write theirs; nothing for any other.
std::optional<Picture> DecodeRgbaPng(const std::string& file) {
    // 33 bytes are the 8-byte signature and a full IHDR chunk, so the header fields read below are
    // there.
    if (file.size() < 33 || file.compare(1, 3, "PNG") != 0) return std::nullopt;
    Picture picture;
    std::string packed;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = Big32(file, at);
        const std::string type = file.substr(at + 4, 4);
        if (type == "IHDR") {
            picture.width = Big32(file, at + 8);
            picture.height = Big32(file, at + 12);
            // The bytes after width and height are the depth, 8 bits, and the colour type, 6 for
            // RGBA; the last of the header is 0 without interlacing.
            if (file[at + 16] != 8 || file[at + 17] != 6 || file[at + 20] != 0) return std::nullopt;
        } else if (type == "IDAT") {
            // The image data may be split over several chunks that form one compressed stream, so
            // they are joined before unpacking.
            packed += file.substr(at + 8, length);
        }
        at += 12 + length;
    }
    const std::size_t stride = picture.width * 4;
    std::vector<unsigned char> raw((stride + 1) * picture.height);
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(packed.data()),
                   static_cast<uLong>(packed.size())) != Z_OK ||
        size != raw.size())
        return std::nullopt;
    picture.rgba.assign(stride * picture.height, 0);
    for (std::size_t y = 0; y < picture.height; ++y) {
        const unsigned char filter = raw[y * (stride + 1)];
        const unsigned char* in = raw.data() + y * (stride + 1) + 1;
        unsigned char* out = picture.rgba.data() + y * stride;
        // Filters refer to bytes already rebuilt, not to the packed ones, so rows must be done
        // from top to bottom and bytes from left to right.
        const unsigned char* above = y > 0 ? out - stride : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            // The neighbour is the same channel one pixel to the left, 4 bytes back; outside the
            // picture it counts as 0.
            const int a = i >= 4 ? out[i - 4] : 0;
            const int b = above ? above[i] : 0;
            const int c = above && i >= 4 ? above[i - 4] : 0;
            const int predicted = filter == 1   ? a
                                  : filter == 2 ? b
                                  : filter == 3 ? (a + b) / 2
                                  : filter == 4 ? Paeth(a, b, c)
                                                : 0;
            // The cast makes the sum wrap at 256, as the filters require: 200 + 100 gives 44.
            out[i] = static_cast<unsigned char>(in[i] + predicted);
        }
    }
    return picture;
}

TEST(IconTool, ThePngsAndTheSvgDrawOnePicture) {
    const fs::path folder =
        fs::temp_directory_path() / ("velorin-icon-test-" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path drawn = folder / "drawn.png";
    const fs::path rendered = folder / "rendered.png";
    ASSERT_EQ(std::system(("\"" VELORIN_ICON "\" 256 \"" + drawn.string() + "\"").c_str()), 0);
    ASSERT_EQ(std::system(("rsvg-convert -w 256 -h 256 -o \"" + rendered.string() + "\" \"" +
                           std::string(VELORIN_SOURCE_ICON) + "\"")
                              .c_str()),
              0)
        << "rsvg-convert (librsvg2-bin) renders the SVG";
    const auto ours = DecodeRgbaPng(Bytes(drawn));
    const auto theirs = DecodeRgbaPng(Bytes(rendered));
    // Both pictures are in memory by now, so the folder goes before the checks that may leave the
    // test early.
    fs::remove_all(folder);
    ASSERT_TRUE(ours && theirs);
    ASSERT_EQ(ours->width, 256u);
    ASSERT_EQ(theirs->width, 256u);
    ASSERT_EQ(ours->rgba.size(), theirs->rgba.size());
    // Edges may be smoothed a little differently; every pixel else is the same.
    std::size_t differing = 0;
    for (std::size_t i = 0; i < ours->rgba.size(); i += 4) {
        int worst = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // Colours weighed by their cover, so that a see-through pixel's colour counts little.
            const int mine = ours->rgba[i + k] * (k == 3 ? 255 : ours->rgba[i + 3]) / 255;
            // A colour of 200 under an alpha of 51 counts as 40. The alpha itself is multiplied by
            // 255 / 255 and stays as it is.
            const int other = theirs->rgba[i + k] * (k == 3 ? 255 : theirs->rgba[i + 3]) / 255;
            worst = std::max(worst, std::abs(mine - other));
        }
        // A pixel counts once, by its worst channel, and only if that is more than 24 steps of 255
        // off.
        differing += worst > 24;
    }
    // A two-hundredth of the 65536 pixels is 327, so at most 326 may differ.
    EXPECT_LT(differing, ours->rgba.size() / 4 / 200) << differing << " pixels differ";
}

} // namespace
