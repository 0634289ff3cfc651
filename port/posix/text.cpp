#include "port/host.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace port {

// The font of last resort, carried inside the program (data/fonts/velorin-fallback.ttf): a sans
// bold cut down to Latin-1, so that every text of ours still draws on a system with no font.
extern const unsigned char FallbackFont[];
extern const std::size_t FallbackFontSize;

namespace {

// Fonts above this size are a mistake in the caller, not text anyone could read on a screen.
constexpr std::int32_t largestFontHeight = 4096;

// One rendered glyph, kept as set or unset pixels so that drawing needs no FreeType call.
struct Glyph {
    std::int32_t advance = 0; // whole pixels from this pen position to the next
    std::int32_t left = 0;    // from the pen to the bitmap's first column
    std::int32_t top = 0;     // from the baseline up to the bitmap's first row
    std::int32_t width = 0;
    std::int32_t rows = 0;
    std::vector<std::uint8_t> set; // width * rows, 1 where the glyph has ink

    bool isSet(std::int32_t x, std::int32_t y) const {
        return set[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] != 0;
    }
};

// Copies a rendered bitmap into glyph, reading any pixel mode a face can produce.
void CopyBitmap(const FT_Bitmap& bitmap, Glyph& glyph) {
    glyph.width = static_cast<std::int32_t>(bitmap.width);
    glyph.rows = static_cast<std::int32_t>(bitmap.rows);
    glyph.set.assign(static_cast<std::size_t>(bitmap.width) * bitmap.rows, 0);
    const std::size_t stride =
        static_cast<std::size_t>(bitmap.pitch < 0 ? -bitmap.pitch : bitmap.pitch);
    for (unsigned int y = 0; y < bitmap.rows; ++y) {
        // A negative pitch stores the rows bottom first.
        const unsigned int memoryRow = bitmap.pitch < 0 ? bitmap.rows - 1 - y : y;
        const unsigned char* source = bitmap.buffer + memoryRow * stride;
        std::uint8_t* target = glyph.set.data() + static_cast<std::size_t>(y) * bitmap.width;
        for (unsigned int x = 0; x < bitmap.width; ++x) {
            switch (bitmap.pixel_mode) {
            case FT_PIXEL_MODE_MONO:
                target[x] = (source[x >> 3] & (0x80u >> (x & 7u))) != 0;
                break;
            case FT_PIXEL_MODE_GRAY:
                target[x] = source[x] >= 128;
                break;
            case FT_PIXEL_MODE_BGRA:
                target[x] = source[x * 4 + 3] >= 128;
                break;
            default:
                break;
            }
        }
    }
}

// A FreeType face at one pixel size, with the glyphs rendered so far.
class SizedFace {
public:
    SizedFace(FT_Face face, bool embolden) : face_(face), embolden_(embolden) {
        const FT_Size_Metrics& metrics = face_->size->metrics;
        ascent_ = static_cast<std::int32_t>((metrics.ascender + 63) >> 6);
        descent_ = static_cast<std::int32_t>((-metrics.descender + 63) >> 6);
    }
    ~SizedFace() { FT_Done_Face(face_); }
    SizedFace(const SizedFace&) = delete;
    SizedFace& operator=(const SizedFace&) = delete;

    std::int32_t ascent() const { return ascent_; }
    std::int32_t lineHeight() const { return ascent_ + descent_; }

    const Glyph& glyph(char32_t codePoint) {
        auto found = glyphs_.find(codePoint);
        if (found == glyphs_.end()) found = glyphs_.emplace(codePoint, render(codePoint)).first;
        return found->second;
    }

private:
    // Hinted for a one-bit target and rendered one bit deep, so that every pixel is either
    // the text colour or untouched. A glyph that cannot be had draws as nothing.
    Glyph render(char32_t codePoint) {
        Glyph glyph;
        const FT_UInt index = FT_Get_Char_Index(face_, codePoint);
        if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return glyph;
        const FT_GlyphSlot slot = face_->glyph;
        if (embolden_) FT_GlyphSlot_Embolden(slot);
        glyph.advance = static_cast<std::int32_t>((slot->advance.x + 32) >> 6);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return glyph;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        CopyBitmap(slot->bitmap, glyph);
        return glyph;
    }

    FT_Face face_;
    bool embolden_;
    std::int32_t ascent_ = 0;
    std::int32_t descent_ = 0;
    std::unordered_map<char32_t, Glyph> glyphs_;
};

// What fontconfig is asked for: a font family, and for the faces of the controls ("System",
// "MS Sans Serif"), which no Linux system has, a sans-serif family of the same widths.
struct FontRequest {
    std::string family;
    bool bold = false;
    bool sansFallback = false; // the substitute must be a sans even where the family is missing
};

FontRequest Substitute(const Font& font) {
    // Liberation Sans keeps the narrow metrics the dialog was laid out for; DejaVu is wider.
    if (font.face == "System") return {"Liberation Sans", true, true};
    if (font.face == "MS Sans Serif") return {"Liberation Sans", font.bold, true};
    return {font.face, font.bold, false};
}

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
struct FontSetDeleter {
    void operator()(FcFontSet* set) const { FcFontSetDestroy(set); }
};
struct ConfigDeleter {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};
struct LibraryDeleter {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

Pattern MakePattern(const FontRequest& request, std::int32_t height) {
    Pattern pattern(FcPatternCreate());
    if (!pattern) throw std::bad_alloc();
    const auto family = reinterpret_cast<const FcChar8*>(request.family.c_str());
    FcPatternAddString(pattern.get(), FC_FAMILY, family);
    if (request.sansFallback) {
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8*>("sans-serif"));
    }
    FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                        request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddDouble(pattern.get(), FC_PIXEL_SIZE, static_cast<double>(height));
    return pattern;
}

} // namespace

// The fonts of one platform, loaded on first use and kept for its lifetime: text is measured
// and drawn on every repaint, and finding and opening a font file each time would show.
struct HostPlatform::TextRenderer {
    SizedFace& face(const Font& font) {
        if (font.height <= 0 || font.height > largestFontHeight) {
            throw std::invalid_argument("velorin: font height " + std::to_string(font.height) +
                                        " for \"" + font.face + "\" is not between 1 and " +
                                        std::to_string(largestFontHeight) + " pixels");
        }
        auto key = std::make_tuple(font.face, font.height, font.bold);
        auto found = faces.find(key);
        if (found == faces.end()) found = faces.emplace(std::move(key), open(font)).first;
        return *found->second;
    }

private:
    void start() {
        if (!library) {
            FT_Library created = nullptr;
            if (FT_Init_FreeType(&created) != 0) {
                throw std::runtime_error("velorin: the FreeType library could not be started");
            }
            library.reset(created);
        }
        // Without fontconfig there is still the font we carry.
        if (!config && !fontconfigFailed) {
            config.reset(FcInitLoadConfigAndFonts());
            fontconfigFailed = !config;
        }
    }

    // Takes fontconfig's candidates best first and keeps the first that FreeType can open at
    // the size asked for; a broken file or a bitmap font without that size is passed over.
    // When none is left, the font we carry stands in.
    std::unique_ptr<SizedFace> open(const Font& font) {
        start();
        const FontRequest request = Substitute(font);
        if (config) {
            const Pattern pattern = MakePattern(request, font.height);
            FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
            FcDefaultSubstitute(pattern.get());
            FcResult result = FcResultNoMatch;
            const std::unique_ptr<FcFontSet, FontSetDeleter> candidates(
                FcFontSort(config.get(), pattern.get(), FcTrue, nullptr, &result));
            for (int i = 0; candidates && i < candidates->nfont; ++i) {
                const Pattern prepared(
                    FcFontRenderPrepare(config.get(), pattern.get(), candidates->fonts[i]));
                if (auto face = openCandidate(prepared.get(), font.height)) return face;
            }
        }
        if (auto face = openCarried(font.height)) return face;
        throw std::runtime_error("velorin: no font could be found for \"" + font.face +
                                 "\" (looked for \"" + request.family +
                                 "\"); install a scalable font such as DejaVu Sans");
    }

    std::unique_ptr<SizedFace> openCandidate(FcPattern* candidate, std::int32_t height) {
        FcChar8* file = nullptr;
        int index = 0;
        FcBool embolden = FcFalse;
        if (!candidate || FcPatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch) {
            return nullptr;
        }
        FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
        FcPatternGetBool(candidate, FC_EMBOLDEN, 0, &embolden);
        FT_Face face = nullptr;
        if (FT_New_Face(library.get(), reinterpret_cast<const char*>(file), index, &face) != 0) {
            return nullptr;
        }
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(height)) != 0) {
            FT_Done_Face(face);
            return nullptr;
        }
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        // fontconfig asks for synthetic bold when the family has no bold face of its own.
        return std::make_unique<SizedFace>(face, embolden == FcTrue);
    }

    std::unique_ptr<SizedFace> openCarried(std::int32_t height) {
        FT_Face face = nullptr;
        if (FT_New_Memory_Face(library.get(), FallbackFont, static_cast<FT_Long>(FallbackFontSize),
                               0, &face) != 0) {
            return nullptr;
        }
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(height)) != 0) {
            FT_Done_Face(face);
            return nullptr;
        }
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        return std::make_unique<SizedFace>(face, false);
    }

    // Declared before the faces, which must be closed before the library goes.
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> library;
    std::unique_ptr<FcConfig, ConfigDeleter> config;
    bool fontconfigFailed = false; // tried once: it would fail the same way each time
    std::map<std::tuple<std::string, std::int32_t, bool>, std::unique_ptr<SizedFace>> faces;
};

namespace {

// The code points of text when all of it is valid UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF), otherwise nothing.
std::optional<std::u32string> DecodeUtf8(std::string_view text) {
    std::u32string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        char32_t codePoint = lead;
        char32_t smallest = 0;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07u;
            smallest = 0x10000;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0Fu;
            smallest = 0x800;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1Fu;
            smallest = 0x80;
        } else if (lead >= 0x80) {
            return std::nullopt;
        }
        if (length > text.size() - i) return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0u) != 0x80u) return std::nullopt;
            codePoint = (codePoint << 6) | (next & 0x3Fu);
        }
        const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        if (codePoint < smallest || surrogate || codePoint > 0x10FFFF) return std::nullopt;
        decoded.push_back(codePoint);
        i += length;
    }
    return decoded;
}

// Text is UTF-8 where it reads as such; any other byte string is taken as Latin-1, so that
// 8-bit text written for Windows still shows its accents.
std::u32string DecodeText(std::string_view text) {
    if (std::optional<std::u32string> utf8 = DecodeUtf8(text)) return *std::move(utf8);
    std::u32string latin1;
    latin1.reserve(text.size());
    for (const char c : text) latin1.push_back(static_cast<unsigned char>(c));
    return latin1;
}

std::int32_t TextWidth(SizedFace& face, const std::u32string& codePoints) {
    std::int64_t width = 0;
    for (const char32_t codePoint : codePoints) width += face.glyph(codePoint).advance;
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(width, std::numeric_limits<std::int32_t>::max()));
}

// origin + extent without overflowing, for cells placed near the ends of the coordinate range.
std::int32_t ClampedEnd(std::int32_t origin, std::int32_t extent) {
    const std::int64_t end = static_cast<std::int64_t>(origin) + extent;
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(end, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

HostPlatform::HostPlatform(std::vector<std::string> arguments)
    : arguments_(std::move(arguments)), text_(std::make_unique<TextRenderer>()) {}

HostPlatform::~HostPlatform() = default;

Size HostPlatform::measureText(const Font& font, std::string_view text) {
    SizedFace& face = text_->face(font);
    return {TextWidth(face, DecodeText(text)), face.lineHeight()};
}

// Glyph pixels are kept inside the cell as well as the image, so that drawing new text over an
// opaque cell leaves nothing of the old text behind.
void HostPlatform::drawText(Image& image, Point origin, const Font& font, std::string_view text,
                            Colour colour, bool opaque, Colour background) {
    SizedFace& face = text_->face(font);
    const std::u32string codePoints = DecodeText(text);
    const Rect cell{origin.x, origin.y, ClampedEnd(origin.x, TextWidth(face, codePoints)),
                    ClampedEnd(origin.y, face.lineHeight())};
    const Rect visible = Intersect(cell, image.bounds());
    if (visible.empty()) return;
    if (opaque) {
        for (std::int32_t y = visible.top; y < visible.bottom; ++y) {
            std::uint32_t* row = image.row(y);
            std::fill(row + visible.left, row + visible.right, background);
        }
    }
    const std::int64_t baseline = static_cast<std::int64_t>(origin.y) + face.ascent();
    std::int64_t pen = origin.x;
    for (const char32_t codePoint : codePoints) {
        const Glyph& glyph = face.glyph(codePoint);
        const std::int64_t left = pen + glyph.left;
        const std::int64_t top = baseline - glyph.top;
        pen += glyph.advance;
        const std::int64_t fromY = std::max<std::int64_t>(top, visible.top);
        const std::int64_t toY = std::min<std::int64_t>(top + glyph.rows, visible.bottom);
        const std::int64_t fromX = std::max<std::int64_t>(left, visible.left);
        const std::int64_t toX = std::min<std::int64_t>(left + glyph.width, visible.right);
        for (std::int64_t y = fromY; y < toY; ++y) {
            std::uint32_t* row = image.row(static_cast<std::int32_t>(y));
            for (std::int64_t x = fromX; x < toX; ++x) {
                if (glyph.isSet(static_cast<std::int32_t>(x - left),
                                static_cast<std::int32_t>(y - top))) {
                    row[x] = colour;
                }
            }
        }
    }
}

} // namespace port
