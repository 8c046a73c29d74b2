// A font: glyph rectangles on one texture, line metrics and optional
// kerning. Bitmap fonts read their glyphs from a ".fnt" control file beside
// a ".png" page; TrueType fonts rasterise a set of code points into a white
// atlas whose alpha is the coverage, and grow the set (rebuilding the atlas)
// when a text needs code points they have not drawn yet.
#pragma once

#include "core/GGGeometry.h"
#include "core/GGObject.h"
#include "core/GGRef.h"
#include "render/GGFontControl.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>

class GGData;
class GGGraphicsTexture;
class GGImage;
class GGString;

// Style word bits of a TrueType font.
constexpr int32_t kFontStyleFaceMask = 0xf;
constexpr int32_t kFontStyleLightHinting = 0x10;
// Suppresses the "Can't open" warnings.
constexpr int32_t kFontStyleQuiet = 0x200;

// The row width of a TrueType atlas and the margin around each glyph.
constexpr int32_t kFontAtlasRowWidth = 2048;
constexpr int32_t kFontAtlasGap = 2;

class GGBitmapFont final : public GGObject {
  public:
    // NAME.png as the page and NAME.fnt as the control file; autoreleased.
    // Null without the page. A control file that does not read is the fatal
    // error "Error reading font control file %@".
    static GGBitmapFont* loadBitmapFont(GGString* name);
    // A bitmap font of read control data over a page image (which may be
    // null where nothing is drawn: tools, fuzzing, benchmarks); autoreleased.
    static GGBitmapFont* makeWithControl(GGString* name, GGFontControl&& control, GGImage* page);
    // The font file rasterised at the pixel size (times the text screen
    // scaling) for the code points 32 to 255; autoreleased, or null after
    // the warnings "Can't open %@" or "Can't open %@ style %d" (both
    // silenced by kFontStyleQuiet) or a failed atlas build.
    static GGBitmapFont* loadTrueTypeFont(GGString* fileName, int32_t size, int32_t style);

    ~GGBitmapFont() override;
    const char* className() const override { return "GGBitmapFont"; }

    bool isTrueType() const { return m_trueType; }
    GGString* name() const { return m_name.get(); }
    int32_t size() const { return m_size; }
    int32_t style() const { return m_style; }
    // Script names "lineSpacing", "baseLine" and "spacing".
    int32_t lineHeight() const { return m_lineHeight; }
    // The base glyphs are placed by: the font's own until a script sets
    // one, which then outlives atlas rebuilds.
    int32_t base() const { return m_scriptBase.value_or(m_ownBase); }
    int32_t spacing() const { return m_spacing; }
    void setLineHeight(int32_t height) { m_lineHeight = height; }
    void setBase(int32_t base) { m_scriptBase = base; }
    void setSpacing(int32_t spacing) { m_spacing = spacing; }
    // The base the font was made with: its control file's, or a TrueType
    // face's ascender. Text sprites hang their first line from it, so a
    // base a script sets moves the glyphs by the difference.
    int32_t ownBase() const { return m_ownBase; }

    // The glyph of a code point, or null.
    const GGGlyph* glyph(char32_t codePoint) const;
    bool hasKerning() const { return m_hasKerning; }
    // 0 without kerning or for a pair the font does not list.
    int32_t kerning(char32_t first, char32_t second) const;
    size_t glyphCount() const { return m_glyphs.size(); }
    size_t kerningCount() const { return m_kerning.size(); }

    GGImage* textureImage() const { return m_image.get(); }
    GGGraphicsTexture* texture() const;
    // Game units per texture pixel: below 1 when a TrueType font was
    // rasterised larger so it stays sharp in a larger window.
    float unitScale() const { return m_unitScale; }

    // Adds the text's code points to a TrueType font's set and rebuilds the
    // atlas when one of them was new. False when the rebuild failed (the
    // font keeps its old atlas); bitmap fonts have nothing to do.
    bool prepareText(std::string_view text);
    // Adds or replaces the glyph of a code point on a TrueType font with RGBA
    // pixels (width × height × 4 bytes) placed at the offset (from the pen,
    // y up from the baseline) and advancing the pen by advance, and rebuilds
    // the atlas. False for a bitmap font, a code point below 1, pixels of
    // the wrong size or a failed rebuild.
    bool addIconGlyph(char32_t codePoint, std::span<const uint8_t> rgba, int32_t width, int32_t height,
                      GGPoint offset, int32_t advance);

  private:
    GGBitmapFont();
    void adoptControl(GGFontControl&& control);
    // Rasterises the set (icon glyphs copied) into a new atlas and replaces
    // glyphs, kerning and texture; on failure the font is left as it was.
    bool buildAtlas();

    GGRef<GGString> m_name;
    bool m_trueType = false;
    int32_t m_size = 0;
    int32_t m_lineHeight = 0;
    int32_t m_ownBase = 0;
    std::optional<int32_t> m_scriptBase;
    int32_t m_spacing = 0;
    std::unordered_map<char32_t, GGGlyph> m_glyphs;
    bool m_hasKerning = false;
    std::unordered_map<uint64_t, int32_t> m_kerning;
    GGRef<GGImage> m_image;
    float m_unitScale = 1;

    // TrueType only.
    GGRef<GGData> m_fileData;
    int32_t m_pixelSize = 0;
    int32_t m_style = 0;
    std::set<char32_t> m_charSet;
    std::map<char32_t, GGGlyph> m_icons;
};

inline bool isBitmapFont(const GGObject* obj) { return obj && obj->baseKind() == kKindBitmapFont; }

// Decodes one UTF-8 character at text[pos] and moves pos past it. A byte
// that starts no valid sequence reads as U+FFFD and moves pos by one.
char32_t nextCodePoint(std::string_view text, size_t& pos);
