#include "port/host.h"
#include "port/win32/host/text_renderer.h"

#include <string>

namespace port {
namespace {

// Text is UTF-8 where all of it reads as such; any other byte string is taken as Latin-1, so
// that 8-bit text written for Windows still shows its accents and every backend reads the same
// bytes as the same characters.
std::wstring DecodeText(std::string_view text) {
    if (text.empty()) return {};
    const auto length = static_cast<int>(text.size());
    const int wide =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
    if (wide > 0) {
        std::wstring decoded(static_cast<std::size_t>(wide), L'\0');
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, decoded.data(),
                            wide);
        return decoded;
    }
    std::wstring latin1;
    latin1.reserve(text.size());
    for (const char c : text) latin1.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return latin1;
}

} // namespace

Size HostPlatform::measureText(const Font& font, std::string_view text) {
    return text_->measure(font, DecodeText(text));
}

void HostPlatform::drawText(Image& image, Point origin, const Font& font, std::string_view text,
                            Colour colour, bool opaque, Colour background) {
    text_->draw(image, origin, font, DecodeText(text), colour, opaque, background);
}

} // namespace port
