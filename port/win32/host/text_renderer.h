#pragma once
#include "port/host.h"
#include "port/win32/windows_headers.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>

namespace port {

// Text drawn by GDI into a memory bitmap of its own, white on black with no anti-aliasing, and
// copied from there into images, so that every lit pixel becomes exactly the text colour. The
// device context, the bitmap and the fonts are made on first use and kept for the platform's
// life, since text is drawn on every repaint.
struct HostPlatform::TextRenderer {
    TextRenderer() = default;
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Throws std::invalid_argument for a font height outside 1 to 4096 pixels and
    // std::runtime_error when GDI cannot provide the font or the bitmap.
    Size measure(const Font& font, const std::wstring& text);
    void draw(Image& image, Point origin, const Font& font, const std::wstring& text, Colour colour,
              bool opaque, Colour background);

private:
    HDC context();
    void select(const Font& font);
    // A bitmap of at least width x height pixels, selected into the context.
    std::uint32_t* bitmap(std::int32_t width, std::int32_t height);

    HDC context_ = nullptr;
    HGDIOBJ originalFont_ = nullptr;
    HGDIOBJ originalBitmap_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    std::uint32_t* bits_ = nullptr; // rows of bitmapWidth_ pixels, top row first
    std::int32_t bitmapWidth_ = 0;
    std::int32_t bitmapHeight_ = 0;
    std::map<std::tuple<std::string, std::int32_t, bool>, HFONT> fonts_;
};

} // namespace port
