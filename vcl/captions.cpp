/*
 * Turns captions with '&' marks into plain text, an accelerator key, a size and drawn text. The
 * public functions all go through one parser, so measuring, drawing and key lookup agree on which
 * character is marked. Drawing puts the text down first, then places the underline from measured
 * prefixes and a trial drawing of the marked character.
 */
#include "vcl/captions.h"

#include "port/platform.h"

#include <cctype>

namespace vcl {

namespace {

struct ParsedCaption {
    std::string text;
    std::size_t accelerator = std::string::npos; // index into text
};

// The first single '&' sets the accelerator; later ones are dropped from the text without effect,
// and an '&' at the very end stays as text. "A&&B &Cd" gives "A&B Cd" with accelerator 4.
ParsedCaption Parse(const std::string& caption) {
    ParsedCaption parsed;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
            if (caption[i] != '&' && parsed.accelerator == std::string::npos)
                parsed.accelerator = parsed.text.size();
        }
        parsed.text += caption[i];
    }
    return parsed;
}

// Where the underline goes: one row clear of the character's lowest ink (the baseline for
// letters without a descender), or the cell's last row when that is nearer.
std::int32_t UnderlineRow(const TFont& font, char character, std::int32_t cellHeight) {
    auto& platform = port::Current();
    const std::string text(1, character);
    const port::Size size = platform.measureText(font.PortFont(), text);
    port::Image scratch(size.width, size.height, 0);
    platform.drawText(scratch, {0, 0}, font.PortFont(), text, 1, false, 0);
    // Scans upwards for the lowest inked row and leaves one row blank below it: ink ending at row
    // 10 puts the line at 12 in a 16-row cell, but at 11 in a 12-row one.
    for (std::int32_t y = scratch.height - 1; y >= 0; --y)
        for (std::int32_t x = 0; x < scratch.width; ++x)
            if (scratch.at(x, y) != 0) return y + 2 < cellHeight ? y + 2 : cellHeight - 1;
    // A character without ink, such as a space, gets the last row.
    return cellHeight - 1;
}

} // namespace

std::string CaptionText(const std::string& caption) {
    return Parse(caption).text;
}

char AcceleratorOf(const std::string& caption) {
    const ParsedCaption parsed = Parse(caption);
    if (parsed.accelerator == std::string::npos) return 0;
    // The cast matters: std::isalnum is undefined for negative char values.
    const auto c = static_cast<unsigned char>(parsed.text[parsed.accelerator]);
    // A marked character that is no letter or digit is still underlined by DrawCaption, but has no
    // key.
    if (!std::isalnum(c)) return 0;
    return static_cast<char>(std::toupper(c));
}

port::Size CaptionExtent(const TCanvas& canvas, const std::string& caption) {
    return canvas.TextExtent(CaptionText(caption));
}

void DrawCaption(TCanvas& canvas, std::int32_t x, std::int32_t y, const std::string& caption) {
    const ParsedCaption parsed = Parse(caption);
    canvas.TextOutTransparent(x, y, parsed.text);
    if (parsed.accelerator == std::string::npos) return;
    // The widths of the text before the character and up to its end give the underline's two ends.
    const std::int32_t from =
        x + canvas.TextExtent(parsed.text.substr(0, parsed.accelerator)).width;
    const std::int32_t to =
        x + canvas.TextExtent(parsed.text.substr(0, parsed.accelerator + 1)).width;
    const std::int32_t cellHeight = canvas.TextExtent(parsed.text).height;
    const std::int32_t row =
        y + UnderlineRow(canvas.Font, parsed.text[parsed.accelerator], cellHeight);
    // The underline is a filled rectangle, so it needs the brush, which keeps the font's colour
    // afterwards. It stops one pixel before the character's measured end.
    canvas.Brush.Color = canvas.Font.Color;
    canvas.FillRect({from, row, to - 1, row + 1});
}

} // namespace vcl
