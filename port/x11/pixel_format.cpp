// Choosing the visual and converting pixels into it. A TrueColor visual of any channel layout
// takes each channel's top bits; on an 8-bit screen without one, colours come from the default
// colormap: the few the program uses are allocated exactly, greys are rounded to a ramp of 17
// so that the pictures' many dim greys take 17 cells and not a hundred, and once our share of
// the cells is taken (or the colormap is full) a colour gets the nearest cell there is.
#include "port/x11/pixel_format.h"

#include <bit>
#include <cstring>
#include <limits>

namespace port::x11 {
namespace {

constexpr int NativeByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

// The ramp's step: 0x00, 0x10, ... 0xF0, and 0xFF for white.
constexpr std::uint32_t GreyStep = 0x10;

std::uint32_t Red(std::uint32_t colour) {
    return (colour >> 16) & 0xFF;
}
std::uint32_t Green(std::uint32_t colour) {
    return (colour >> 8) & 0xFF;
}
std::uint32_t Blue(std::uint32_t colour) {
    return colour & 0xFF;
}

bool IsGrey(std::uint32_t colour) {
    return Red(colour) == Green(colour) && Green(colour) == Blue(colour);
}

std::uint32_t RampGrey(std::uint32_t level) {
    const std::uint32_t rounded = (level + GreyStep / 2) / GreyStep * GreyStep;
    const std::uint32_t value = rounded > 0xF0 ? 0xFF : rounded;
    return value << 16 | value << 8 | value;
}

// Squared distance, weighted as the eye weighs the channels.
long Distance(std::uint32_t a, std::uint32_t b) {
    const auto d = [](std::uint32_t x, std::uint32_t y) {
        const long diff = static_cast<long>(x) - static_cast<long>(y);
        return diff * diff;
    };
    return 3 * d(Red(a), Red(b)) + 4 * d(Green(a), Green(b)) + 2 * d(Blue(a), Blue(b));
}

// A cell a grey may take: its channels nearly equal.
bool NearlyGrey(std::uint32_t colour) {
    const auto spread = [](std::uint32_t x, std::uint32_t y) { return x > y ? x - y : y - x; };
    return spread(Red(colour), Green(colour)) <= 8 && spread(Green(colour), Blue(colour)) <= 8;
}

int Bits(unsigned long mask) {
    return std::popcount(mask);
}

} // namespace

ScreenVisual ChooseVisual(Display* display, int screen) {
    ScreenVisual chosen{DefaultVisual(display, screen), DefaultDepth(display, screen),
                        DefaultColormap(display, screen), false};
    if (chosen.visual->c_class == TrueColor) return chosen;
    XVisualInfo wanted{};
    wanted.screen = screen;
    wanted.c_class = TrueColor;
    int count = 0;
    XVisualInfo* infos =
        XGetVisualInfo(display, VisualScreenMask | VisualClassMask, &wanted, &count);
    const XVisualInfo* best = nullptr;
    int bestBits = 8; // an 8-bit TrueColor tints greys: the colormap does better
    for (int i = 0; i < count; ++i) {
        const XVisualInfo& info = infos[i];
        const int bits = Bits(info.red_mask | info.green_mask | info.blue_mask);
        // Of equal colour, the shallower: a 32-bit visual's alpha is for compositing.
        if (bits > bestBits || (best && bits == bestBits && info.depth < best->depth)) {
            best = &info;
            bestBits = bits;
        }
    }
    if (best) {
        chosen.visual = best->visual;
        chosen.depth = best->depth;
        chosen.colormap =
            XCreateColormap(display, RootWindow(display, screen), best->visual, AllocNone);
        chosen.ownColormap = true;
    }
    if (infos) XFree(infos);
    return chosen;
}

PixelFormat::PixelFormat(Display* display, const ScreenVisual& visual)
    : display_(display), colormap_(visual.colormap) {
    // A one-pixel image tells the server's pixel size and byte order for the depth.
    static char probePixel[8];
    XImage* probe = XCreateImage(display_, visual.visual, static_cast<unsigned>(visual.depth),
                                 ZPixmap, 0, probePixel, 1, 1, 32, 0);
    if (probe) {
        bitsPerPixel_ = probe->bits_per_pixel;
        swap_ = bitsPerPixel_ > 8 && probe->byte_order != NativeByteOrder;
        probe->data = nullptr;
        XDestroyImage(probe);
    }
    const Visual& v = *visual.visual;
    trueColour_ = v.c_class == TrueColor;
    if (trueColour_) {
        const auto channel = [](unsigned long mask) {
            return mask == 0 ? Channel{} : Channel{std::countr_zero(mask), Bits(mask)};
        };
        red_ = channel(v.red_mask);
        green_ = channel(v.green_mask);
        blue_ = channel(v.blue_mask);
        const unsigned long depthMask = visual.depth >= std::numeric_limits<unsigned long>::digits
                                            ? ~0ul
                                            : (1ul << visual.depth) - 1;
        opaque_ = depthMask & ~(v.red_mask | v.green_mask | v.blue_mask);
        native_ = bitsPerPixel_ == 32 && !swap_ && v.red_mask == 0xFF0000 &&
                  v.green_mask == 0x00FF00 && v.blue_mask == 0x0000FF && opaque_ == 0;
    } else {
        entries_ = v.map_entries;
        budget_ = entries_ / 2; // the other half is left to other programs
    }
}

PixelFormat::~PixelFormat() {
    if (held_.empty()) return;
    std::vector<unsigned long> pixels;
    for (const Cell& cell : held_) pixels.push_back(cell.pixel);
    XFreeColors(display_, colormap_, pixels.data(), static_cast<int>(pixels.size()), 0);
}

unsigned long PixelFormat::pixelOf(std::uint32_t colour) const {
    return trueColour_ ? trueColourPixel(colour) : colormapPixel(colour);
}

unsigned long PixelFormat::trueColourPixel(std::uint32_t colour) const {
    // A channel of fewer than 8 bits keeps the top ones; one of more stretches 0xFF to full.
    const auto scale = [](std::uint32_t value8, Channel channel) -> unsigned long {
        if (channel.bits <= 0) return 0;
        const std::uint64_t value =
            channel.bits <= 8 ? value8 >> (8 - channel.bits)
                              : (value8 * ((std::uint64_t{1} << channel.bits) - 1) + 127) / 255;
        return static_cast<unsigned long>(value) << channel.shift;
    };
    return scale(Red(colour), red_) | scale(Green(colour), green_) | scale(Blue(colour), blue_) |
           opaque_;
}

unsigned long PixelFormat::colormapPixel(std::uint32_t colour) const {
    colour &= 0xFFFFFF;
    if (colour == lastColour_) return lastPixel_;
    auto found = known_.find(colour);
    if (found == known_.end()) {
        // A grey is the ramp's grey, which has a cell of its own once any grey near it was
        // asked for; what cannot have a cell takes the nearest to itself.
        const std::uint32_t wanted = IsGrey(colour) ? RampGrey(Red(colour)) : colour;
        const auto ramp = known_.find(wanted);
        unsigned long pixel = 0;
        if (ramp != known_.end()) {
            pixel = ramp->second;
        } else if (allocate(wanted, pixel)) {
            known_.emplace(wanted, pixel);
        } else {
            pixel = nearest(colour);
        }
        found = known_.emplace(colour, pixel).first;
    }
    lastColour_ = colour;
    lastPixel_ = found->second;
    return lastPixel_;
}

bool PixelFormat::allocate(std::uint32_t colour, unsigned long& pixel) const {
    if (full_ || static_cast<int>(held_.size()) >= budget_) return false;
    XColor request{};
    request.red = static_cast<unsigned short>(Red(colour) * 0x101);
    request.green = static_cast<unsigned short>(Green(colour) * 0x101);
    request.blue = static_cast<unsigned short>(Blue(colour) * 0x101);
    request.flags = DoRed | DoGreen | DoBlue;
    if (!XAllocColor(display_, colormap_, &request)) {
        full_ = true; // every cell is someone's: the colours there are must do
        return false;
    }
    pixel = request.pixel;
    // What the cell shows, which on a fixed colormap is the server's nearest, not ours.
    held_.push_back({pixel, (static_cast<std::uint32_t>(request.red) >> 8) << 16 |
                                (static_cast<std::uint32_t>(request.green) >> 8) << 8 |
                                static_cast<std::uint32_t>(request.blue) >> 8});
    return true;
}

// The nearest of the cells we hold, a grey preferring the greys among them; once the colormap
// is full, of all it holds, which are then all in use by someone.
unsigned long PixelFormat::nearest(std::uint32_t colour) const {
    const std::vector<Cell>* cells = &held_;
    if (full_ || held_.empty()) {
        if (offered_.empty()) {
            std::vector<XColor> colours(static_cast<std::size_t>(entries_ > 0 ? entries_ : 0));
            for (std::size_t i = 0; i < colours.size(); ++i) colours[i].pixel = i;
            XQueryColors(display_, colormap_, colours.data(), static_cast<int>(colours.size()));
            for (const XColor& c : colours) {
                offered_.push_back({c.pixel, (static_cast<std::uint32_t>(c.red) >> 8) << 16 |
                                                 (static_cast<std::uint32_t>(c.green) >> 8) << 8 |
                                                 static_cast<std::uint32_t>(c.blue) >> 8});
            }
        }
        cells = &offered_;
    }
    const bool grey = IsGrey(colour);
    const Cell* best = nullptr;
    long bestDistance = std::numeric_limits<long>::max();
    for (const bool greysOnly : {true, false}) {
        if (greysOnly && !grey) continue;
        for (const Cell& cell : *cells) {
            if (greysOnly && !NearlyGrey(cell.colour)) continue;
            const long distance = Distance(colour, cell.colour);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = &cell;
            }
        }
        if (best) break;
    }
    return best ? best->pixel : 0;
}

void PixelFormat::convertRow(const std::uint32_t* from, std::size_t width, XImage& target,
                             int y) const {
    char* to = target.data + static_cast<std::ptrdiff_t>(y) * target.bytes_per_line;
    if (native_) {
        std::memcpy(to, from, width * sizeof(std::uint32_t));
        return;
    }
    switch (bitsPerPixel_) {
    case 32: {
        auto* words = reinterpret_cast<std::uint32_t*>(to);
        for (std::size_t x = 0; x < width; ++x) {
            const auto pixel = static_cast<std::uint32_t>(pixelOf(from[x]));
            words[x] = swap_ ? __builtin_bswap32(pixel) : pixel;
        }
        break;
    }
    case 16: {
        auto* halves = reinterpret_cast<std::uint16_t*>(to);
        for (std::size_t x = 0; x < width; ++x) {
            const auto pixel = static_cast<std::uint16_t>(pixelOf(from[x]));
            halves[x] = swap_ ? __builtin_bswap16(pixel) : pixel;
        }
        break;
    }
    case 8: {
        auto* bytes = reinterpret_cast<std::uint8_t*>(to);
        for (std::size_t x = 0; x < width; ++x) {
            bytes[x] = static_cast<std::uint8_t>(pixelOf(from[x]));
        }
        break;
    }
    default: // 24-bit packed and the like
        for (std::size_t x = 0; x < width; ++x) {
            XPutPixel(&target, static_cast<int>(x), y, pixelOf(from[x]));
        }
        break;
    }
}

} // namespace port::x11
