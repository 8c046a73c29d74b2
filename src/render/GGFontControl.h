// The reader of a bitmap font's control file (the ".fnt" text that an
// AngelCode-style exporter writes beside the font page). Needs no texture,
// so the text can be checked on its own (the fuzz target and the tools do);
// GGBitmapFont.h adds the page and the lookups.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// All fields in texture pixels. Image data is set only for icon glyphs of a
// TrueType font (RGBA, width × height × 4 bytes).
struct GGGlyph {
    int32_t codePoint = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t xoffset = 0;
    int32_t yoffset = 0;
    int32_t xadvance = 0;
    std::vector<uint8_t> imageData;
};

struct GGKerningPair {
    int32_t first = 0;
    int32_t second = 0;
    int32_t amount = 0;
};

struct GGFontControl {
    int32_t size = 0;
    int32_t lineHeight = 0;
    int32_t base = 0;
    // In file order; a later line for the same code point wins.
    std::vector<GGGlyph> glyphs;
    bool hasKerning = false;
    std::vector<GGKerningPair> kernings;
};

// The fields of the control text, or nothing when line 1, 2 or 4 or one of
// the counted "char" lines does not match. Counts are not trusted: a
// negative count reads no lines, and a count beyond the lines present stops
// at the end of the text.
std::optional<GGFontControl> parseFontControl(std::string_view text);
