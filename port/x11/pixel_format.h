#pragma once
// How our 0x00RRGGBB pixels become the server's: the visual our windows use, chosen once per
// connection, and the conversion of rows into its layout. Private to port/x11/.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace port::x11 {

// The visual our windows are made with and the colormap that goes with it.
struct ScreenVisual {
    Visual* visual = nullptr;
    int depth = 0;
    Colormap colormap = 0;
    bool ownColormap = false; // made for a visual other than the screen's default
};

// The screen's default visual when it is TrueColor; else its richest TrueColor visual of more
// than 8 colour bits, with a colormap of its own; else (an 8-bit screen) the default visual and
// colormap, whose colours are allocated as they are needed.
ScreenVisual ChooseVisual(Display* display, int screen);

class PixelFormat {
public:
    PixelFormat(Display* display, const ScreenVisual& visual);
    ~PixelFormat();
    PixelFormat(const PixelFormat&) = delete;
    PixelFormat& operator=(const PixelFormat&) = delete;

    // Exactly our 0x00RRGGBB words: rows can be copied as they are.
    bool native() const { return native_; }
    unsigned long pixelOf(std::uint32_t colour) const;
    // Writes width of our pixels as row y of target, in the server's layout.
    void convertRow(const std::uint32_t* from, std::size_t width, XImage& target, int y) const;

private:
    struct Channel {
        int shift = 0;
        int bits = 0;
    };
    struct Cell {
        unsigned long pixel;
        std::uint32_t colour;
    };
    unsigned long trueColourPixel(std::uint32_t colour) const;
    unsigned long colormapPixel(std::uint32_t colour) const;
    bool allocate(std::uint32_t colour, unsigned long& pixel) const;
    unsigned long nearest(std::uint32_t colour) const;

    Display* display_;
    Colormap colormap_;
    bool trueColour_ = false;
    bool native_ = false;
    int bitsPerPixel_ = 32;
    bool swap_ = false; // the server's pixels are stored in the other byte order
    Channel red_, green_, blue_;
    unsigned long opaque_ = 0; // bits of the depth that no colour uses (alpha): all set

    // An 8-bit screen's colours, allocated from the colormap on first use. Conversions are
    // const to the framebuffer, so what they learn is kept in mutable members.
    int entries_ = 0;           // cells of the colormap
    int budget_ = 0;            // how many cells we take before we make do with the nearest
    mutable bool full_ = false; // an allocation failed: no cell is free
    mutable std::unordered_map<std::uint32_t, unsigned long> known_;
    mutable std::vector<Cell> held_;    // cells we allocated
    mutable std::vector<Cell> offered_; // the whole colormap, read once it is full
    mutable std::uint32_t lastColour_ = 0xFFFFFFFFu;
    mutable unsigned long lastPixel_ = 0;
};

} // namespace port::x11
