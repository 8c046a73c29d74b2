// Text layout: a UTF-8 string and a font become positioned glyphs in lines,
// with colour markup, tab stops, wrapping at the last space and line
// alignment. Pure: it reads the font and never changes it, so tools and
// tests can lay out text without drawing it.
#pragma once

#include "core/GGGeometry.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class GGBitmapFont;
struct GGGlyph;

// Text flags: bits 0-19 the wrap width in pixels (0: no wrapping).
constexpr uint32_t kTextWrapMask = 0xfffff;
constexpr uint32_t kTextLeftAnchored = 0x10000000;
constexpr uint32_t kTextCentred = 0x20000000;
constexpr uint32_t kTextRightAligned = 0x40000000;

// The character that breaks a line as the return key's symbol.
constexpr char32_t kReturnSymbol = 0x23ce;

// One glyph in font pixels: x from the line's start (after alignment), y of
// its bottom edge with the first line's baseline at 0 and y up.
struct GGPlacedGlyph {
    const GGGlyph* glyph = nullptr;
    int32_t x = 0;
    int32_t y = 0;
    GGColor color;
};

struct GGTextLine {
    // g at the line's end: the pen's advance, spacing included.
    int32_t width = 0;
    // The bytes of the text the line shows (no break character).
    size_t textBegin = 0;
    size_t textEnd = 0;
};

struct GGTextLayout {
    std::vector<GGPlacedGlyph> glyphs;
    std::vector<GGTextLine> lines;
    // Widest line and line count × line height, in font pixels.
    int32_t widestLine = 0;
    int32_t height = 0;
};

struct GGTextStyle {
    uint32_t flags = 0;
    // x positions in font pixels, ascending.
    std::span<const int32_t> tabStops;
    GGColor color{1, 1, 1, 1};
};

// Lays the text out; glyphs without a quad (width or height 0) are left
// out of glyphs but still advance the pen. Characters the font lacks take
// their replacement glyph (tab and line breaks a space, curly quotes the
// straight ones, the ellipsis a full stop) or, after "Illegal character %d",
// the "?" glyph; a font without that draws nothing for them.
GGTextLayout layoutText(const GGBitmapFont& font, std::string_view text, const GGTextStyle& style);
