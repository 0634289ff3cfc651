#include "port/win32/host/text_renderer.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace port {
namespace {

// Fonts above this size are a mistake in the caller, not text anyone could read on a screen.
constexpr std::int32_t LargestFontHeight = 4096;

constexpr COLORREF Lit = RGB(255, 255, 255);
constexpr COLORREF Unlit = RGB(0, 0, 0);

int Length(const std::wstring& text) {
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::invalid_argument("velorin: text too long to draw");
    }
    return static_cast<int>(text.size());
}

// origin + extent without overflowing, for cells placed near the ends of the coordinate range.
std::int32_t ClampedEnd(std::int32_t origin, std::int32_t extent) {
    const std::int64_t end = static_cast<std::int64_t>(origin) + extent;
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(end, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

HostPlatform::TextRenderer::~TextRenderer() {
    if (context_ != nullptr) {
        if (originalFont_ != nullptr) SelectObject(context_, originalFont_);
        if (originalBitmap_ != nullptr) SelectObject(context_, originalBitmap_);
        DeleteDC(context_);
    }
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    for (const auto& [key, font] : fonts_) DeleteObject(font);
}

HDC HostPlatform::TextRenderer::context() {
    if (context_ != nullptr) return context_;
    context_ = CreateCompatibleDC(nullptr);
    if (context_ == nullptr) throw std::runtime_error("velorin: no device context for text");
    SetBkMode(context_, OPAQUE);
    SetTextColor(context_, Lit);
    SetBkColor(context_, Unlit);
    SetTextAlign(context_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    return context_;
}

// "System" is the system's own bold face whatever the flag says; every other face name goes to
// the font mapper as it is, which finds the nearest font the system has.
void HostPlatform::TextRenderer::select(const Font& font) {
    if (font.height <= 0 || font.height > LargestFontHeight) {
        throw std::invalid_argument("velorin: font height " + std::to_string(font.height) +
                                    " for \"" + font.face + "\" is not between 1 and " +
                                    std::to_string(LargestFontHeight) + " pixels");
    }
    const bool bold = font.bold || font.face == "System";
    auto key = std::make_tuple(font.face, font.height, bold);
    auto found = fonts_.find(key);
    if (found == fonts_.end()) {
        // A negative height asks for the character height, without the internal leading.
        const HFONT created =
            CreateFontA(-font.height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                        DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.face.c_str());
        if (created == nullptr) {
            throw std::runtime_error("velorin: the font \"" + font.face + "\" could not be made");
        }
        found = fonts_.emplace(std::move(key), created).first;
    }
    const HGDIOBJ previous = SelectObject(context(), found->second);
    if (originalFont_ == nullptr) originalFont_ = previous;
}

std::uint32_t* HostPlatform::TextRenderer::bitmap(std::int32_t width, std::int32_t height) {
    if (bitmap_ != nullptr && width <= bitmapWidth_ && height <= bitmapHeight_) return bits_;
    const std::int32_t newWidth = std::max(width, bitmapWidth_);
    const std::int32_t newHeight = std::max(height, bitmapHeight_);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = newWidth;
    info.bmiHeader.biHeight = -newHeight; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP created = CreateDIBSection(context(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (created == nullptr || bits == nullptr) {
        throw std::runtime_error("velorin: no bitmap of " + std::to_string(newWidth) + "x" +
                                 std::to_string(newHeight) + " pixels for text");
    }
    const HGDIOBJ previous = SelectObject(context_, created);
    if (originalBitmap_ == nullptr) originalBitmap_ = previous;
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    bitmap_ = created;
    bits_ = static_cast<std::uint32_t*>(bits);
    bitmapWidth_ = newWidth;
    bitmapHeight_ = newHeight;
    return bits_;
}

Size HostPlatform::TextRenderer::measure(const Font& font, const std::wstring& text) {
    select(font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(context_, &metrics);
    SIZE extent{};
    if (!text.empty()) GetTextExtentPoint32W(context_, text.data(), Length(text), &extent);
    return {static_cast<std::int32_t>(extent.cx), static_cast<std::int32_t>(metrics.tmHeight)};
}

// Only the part of the cell that lies on the image is drawn, so the bitmap never needs to be
// larger than the image however long the text is.
void HostPlatform::TextRenderer::draw(Image& image, Point origin, const Font& font,
                                      const std::wstring& text, Colour colour, bool opaque,
                                      Colour background) {
    const Size cellSize = measure(font, text);
    const Rect cell{origin.x, origin.y, ClampedEnd(origin.x, cellSize.width),
                    ClampedEnd(origin.y, cellSize.height)};
    const Rect visible = Intersect(cell, image.bounds());
    if (visible.empty()) return;
    const std::uint32_t* bits = bitmap(visible.width(), visible.height());
    RECT area{0, 0, visible.width(), visible.height()};
    ExtTextOutW(context_, origin.x - visible.left, origin.y - visible.top, ETO_OPAQUE | ETO_CLIPPED,
                &area, text.data(), Length(text), nullptr);
    GdiFlush(); // the bitmap's bits are read directly: GDI must have finished with them
    for (std::int32_t y = 0; y < visible.height(); ++y) {
        const std::uint32_t* lit = bits + static_cast<std::size_t>(y) * bitmapWidth_;
        std::uint32_t* target = image.row(visible.top + y) + visible.left;
        for (std::int32_t x = 0; x < visible.width(); ++x) {
            if ((lit[x] & 0x00FFFFFFu) != 0) {
                target[x] = colour;
            } else if (opaque) {
                target[x] = background;
            }
        }
    }
}

} // namespace port
