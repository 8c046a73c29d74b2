// TrueType fonts through FreeType: one library per process, a face opened
// from the file bytes for each build, the glyphs of the character set packed
// in rows of a white RGBA atlas whose alpha is the coverage, and the kerning
// of every pair of the set.
#include "render/GGBitmapFont.h"

#include "core/GGArchive.h"
#include "core/GGData.h"
#include "core/GGLog.h"
#include "core/GGString.h"
#include "render/GGFontCache.h"
#include "render/GGGraphicsTexture.h"
#include "render/GGImage.h"
#include "render/GGImageDecoder.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Owns the process's FreeType library and shuts it down during static destruction.
struct FreeTypeLibrary {
    FreeTypeLibrary() = default;
    FreeTypeLibrary(const FreeTypeLibrary&) = delete;
    FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
    ~FreeTypeLibrary()
    {
        if (library)
            FT_Done_FreeType(library);
    }
    FT_Library library = nullptr;
};

// The process's FreeType library, made by the first TrueType build.
FreeTypeLibrary g_freeType;

FT_Library freeTypeLibrary()
{
    // Initialised lazily; after a failure the result stays null and the next call tries again.
    if (!g_freeType.library && FT_Init_FreeType(&g_freeType.library) != 0)
        g_freeType.library = nullptr;
    return g_freeType.library;
}

// Lets a unique_ptr close the face on every early return in buildAtlas.
struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using FacePtr = std::unique_ptr<FT_FaceRec_, FaceCloser>;

// A Windows Unicode map (full repertoire, then the basic plane) wins over
// the older ones; Unicode platform maps come last.
bool selectCharMap(FT_Face face)
{
    // Returns the face's first charmap that the predicate accepts, in the face's own order.
    const auto find = [face](auto matches) -> FT_CharMap {
        for (FT_Int i = 0; i < face->num_charmaps; ++i) {
            if (matches(face->charmaps[i]))
                return face->charmaps[i];
        }
        return nullptr;
    };
    FT_CharMap chosen = find([](FT_CharMap map) { return map->platform_id == 3 && map->encoding_id == 10; });
    if (!chosen) {
        chosen = find([](FT_CharMap map) {
            // Within this second pass the face's order decides among the matches; they are not
            // ranked.
            return (map->platform_id == 3 && (map->encoding_id == 0 || map->encoding_id == 1)) ||
                   (map->platform_id == 2 && map->encoding_id == 1) || map->platform_id == 0;
        });
    }
    // False when no map matched or selecting it failed.
    return chosen && FT_Set_Charmap(face, chosen) == 0;
}

// A glyph's metrics and, for a rendered one, its coverage rows.
struct RasterGlyph {
    GGGlyph glyph;
    std::vector<uint8_t> coverage;
    // The number of bytes per row of coverage.
    int32_t pitch = 0;
};

// Packs the glyphs in rows from (2, 2) and answers the atlas size.
GGIntSize packGlyphs(std::vector<RasterGlyph>& glyphs)
{
    int32_t penX = kFontAtlasGap;
    int32_t penY = kFontAtlasGap;
    int32_t rowBottom = kFontAtlasGap;
    int32_t usedWidth = kFontAtlasGap;
    for (RasterGlyph& raster : glyphs) {
        GGGlyph& glyph = raster.glyph;
        // A glyph moves to a new row when its width plus the gap after it would pass the row
        // width. For example, with a gap of 2 and a 256-pixel row, a 16-pixel glyph at penX 240
        // gives 258, so it moves down.
        if (penX + glyph.width + kFontAtlasGap > kFontAtlasRowWidth) {
            penX = kFontAtlasGap;
            penY = rowBottom;
        }
        glyph.x = penX;
        glyph.y = penY;
        // A zero-width glyph gets a position but takes no space and leaves the row's bottom
        // unchanged.
        if (glyph.width != 0) {
            penX += glyph.width + kFontAtlasGap;
            rowBottom = std::max(rowBottom, penY + glyph.height + kFontAtlasGap);
            usedWidth = std::max(usedWidth, penX);
        }
    }
    // The atlas is only as wide as the widest packed row reaches, and its height runs to the last
    // row's bottom, gap included.
    return {usedWidth, rowBottom};
}

// The atlas must already be atlasWidth × height × 4 bytes, as packGlyphs sized it.
void fillAtlas(std::vector<uint8_t>& atlas, int32_t atlasWidth, const std::vector<RasterGlyph>& glyphs)
{
    for (const RasterGlyph& raster : glyphs) {
        const GGGlyph& glyph = raster.glyph;
        for (int32_t row = 0; row < glyph.height; ++row) {
            uint8_t* out =
                atlas.data() + (static_cast<size_t>(glyph.y + row) * static_cast<size_t>(atlasWidth) +
                                static_cast<size_t>(glyph.x)) *
                                   4;
            for (int32_t column = 0; column < glyph.width; ++column, out += 4) {
                // Icons copy their own RGBA pixels, while face glyphs become white with their
                // coverage as the alpha.
                if (!glyph.imageData.empty()) {
                    std::copy_n(glyph.imageData.data() +
                                    (static_cast<size_t>(row) * static_cast<size_t>(glyph.width) +
                                     static_cast<size_t>(column)) *
                                        4,
                                4, out);
                    continue;
                }
                out[0] = out[1] = out[2] = 255;
                out[3] = raster.coverage[static_cast<size_t>(row) * static_cast<size_t>(raster.pitch) +
                                         static_cast<size_t>(column)];
            }
        }
    }
}

// The FreeType glyph of a code point, rendered to 8-bit coverage; nothing
// when it does not load.
std::optional<RasterGlyph> renderGlyph(FT_Face face, char32_t codePoint, int32_t style, int32_t ascender)
{
    const FT_Int32 flags = FT_LOAD_RENDER | ((style & kFontStyleLightHinting) ? FT_LOAD_TARGET_LIGHT : 0);
    if (FT_Load_Char(face, codePoint, flags) != 0)
        return std::nullopt;
    const FT_GlyphSlot slot = face->glyph;
    // Only 8-bit gray bitmaps are accepted, except for empty bitmaps such as a space's, which pass
    // in any mode.
    if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && slot->bitmap.width != 0)
        return std::nullopt;
    RasterGlyph raster;
    GGGlyph& glyph = raster.glyph;
    glyph.codePoint = static_cast<int32_t>(codePoint);
    // FreeType metrics are in 26.6 fixed point, and the division truncates toward zero: 608 (9.5
    // pixels) becomes 9.
    glyph.width = static_cast<int32_t>(slot->metrics.width / 64);
    glyph.height = static_cast<int32_t>(slot->metrics.height / 64);
    // The bitmap is what gets copied, so its size wins where rounding made
    // the metrics differ from it.
    glyph.width = std::min(glyph.width, static_cast<int32_t>(slot->bitmap.width));
    glyph.height = std::min(glyph.height, static_cast<int32_t>(slot->bitmap.rows));
    glyph.xoffset = static_cast<int32_t>(slot->metrics.horiBearingX / 64);
    // Offsets are kept from the line's top, as in a bitmap font, so both
    // kinds lay out alike with the ascender as the base.
    glyph.yoffset = ascender - static_cast<int32_t>(slot->metrics.horiBearingY / 64);
    glyph.xadvance = static_cast<int32_t>(slot->metrics.horiAdvance / 64);
    // A negative pitch means FreeType stored the bitmap's rows bottom-up.
    raster.pitch = std::abs(slot->bitmap.pitch);
    const size_t bytes = static_cast<size_t>(raster.pitch) * slot->bitmap.rows;
    if (bytes != 0 && slot->bitmap.pitch > 0)
        raster.coverage.assign(slot->bitmap.buffer, slot->bitmap.buffer + bytes);
    else if (bytes != 0) {
        // Upward rows: copy them top-down.
        raster.coverage.resize(bytes);
        for (unsigned row = 0; row < slot->bitmap.rows; ++row) {
            const uint8_t* source = slot->bitmap.buffer + static_cast<ptrdiff_t>(row) * slot->bitmap.pitch;
            std::copy_n(source, raster.pitch,
                        raster.coverage.data() + static_cast<size_t>(row) * raster.pitch);
        }
    }
    return raster;
}

} // namespace

GGBitmapFont* GGBitmapFont::loadTrueTypeFont(GGString* fileName, int32_t size, int32_t style)
{
    if (!fileName)
        return nullptr;
    // The file is read through loadFile, from the content FreeType then opens.
    GGData* data = loadFile(fileName->text());
    if (!data) {
        if (!(style & kFontStyleQuiet))
            logWarning("Can't open %@", fileName);
        return nullptr;
    }
    auto* font = new GGBitmapFont();
    font->m_name = GGRef<GGString>::retain(fileName);
    font->m_trueType = true;
    font->m_size = size;
    font->m_style = style;
    const float scaling = fontRasterScale();
    // For example, a size of 16 with a raster scale of 2 gives 32 pixels and a unit scale of 0.5.
    // The font is never smaller than 1 pixel.
    font->m_pixelSize = std::max(1, static_cast<int32_t>(std::lround(static_cast<float>(size) * scaling)));
    font->m_unitScale = static_cast<float>(size) / static_cast<float>(font->m_pixelSize);
    // The bytes are kept because every rebuild opens a new face from them.
    font->m_fileData = GGRef<GGData>::retain(data);
    // The starting set is the codes 32 to 255; prepareText and addIconGlyph add more.
    for (char32_t c = 32; c <= 255; ++c)
        font->m_charSet.insert(c);
    // The font has no atlas if the first build fails, so it is released rather than returned.
    if (!font->buildAtlas()) {
        release(font);
        return nullptr;
    }
    return madeByFactory(font);
}

bool GGBitmapFont::buildAtlas()
{
    FT_Library library = freeTypeLibrary();
    FT_Face rawFace = nullptr;
    // The face index within the file comes from the face bits of the style.
    if (!library || FT_New_Memory_Face(library, m_fileData->bytes(), m_fileData->length(),
                                       m_style & kFontStyleFaceMask, &rawFace) != 0) {
        if (!(m_style & kFontStyleQuiet))
            logWarning("Can't open %@ style %d", m_name.get(), m_style);
        return false;
    }
    const FacePtr face(rawFace);
    // A char width of 0 means the same as the height; the size is given in 26.6 units.
    if (FT_Set_Char_Size(face.get(), 0, static_cast<FT_F26Dot6>(m_pixelSize) * 64, 0, 0) != 0) {
        logWarning("Can't set size %d of %@", m_size, m_name.get());
        return false;
    }
    selectCharMap(face.get());
    const FT_Size_Metrics& metrics = face->size->metrics;
    const auto ascender = static_cast<int32_t>(metrics.ascender / 64);
    // A line height set earlier is kept, so a rebuild reuses the height of the first build.
    const int32_t lineHeight =
        m_lineHeight != 0 ? m_lineHeight : static_cast<int32_t>((metrics.ascender - metrics.descender) / 64);

    std::vector<RasterGlyph> glyphs;
    glyphs.reserve(m_charSet.size());
    // A glyph that cannot fit a row would be packed past the atlas's edge.
    const auto fitsARow = [this](const GGGlyph& glyph) {
        if (glyph.width + 2 * kFontAtlasGap <= kFontAtlasRowWidth)
            return true;
        logWarning("Glyph %d of %@ at size %d is wider than the %d-pixel font atlas", glyph.codePoint,
                   m_name.get(), m_size, kFontAtlasRowWidth);
        return false;
    };
    for (const char32_t codePoint : m_charSet) {
        // An icon takes the place of the face's glyph for the same code point.
        if (const auto icon = m_icons.find(codePoint); icon != m_icons.end()) {
            RasterGlyph raster{.glyph = icon->second, .coverage = {}, .pitch = 0};
            // Icon offsets are given from the baseline, y up.
            raster.glyph.yoffset = ascender - raster.glyph.yoffset - raster.glyph.height;
            if (!fitsARow(raster.glyph))
                return false;
            glyphs.push_back(std::move(raster));
            continue;
        }
        // A code point the face lacks gets no glyph, so layout's replacement
        // rules apply to it instead of the face's empty box.
        if (FT_Get_Char_Index(face.get(), codePoint) == 0)
            continue;
        std::optional<RasterGlyph> raster = renderGlyph(face.get(), codePoint, m_style, ascender);
        // Any failure returns before the members are assigned at the end, so the previous atlas
        // and glyphs stay in use.
        if (!raster) {
            logWarning("Can't load glyph %d of %@", static_cast<int>(codePoint), m_name.get());
            return false;
        }
        if (!fitsARow(raster->glyph))
            return false;
        glyphs.push_back(std::move(*raster));
    }
    const GGIntSize atlasSize = packGlyphs(glyphs);
    // Only the height needs checking here, because fitsARow already keeps every row within the row
    // width.
    if (atlasSize.height > kMaxImageSide) {
        logWarning("Font atlas of %@ at size %d would be %dx%d, beyond the texture limit %d", m_name.get(),
                   m_size, atlasSize.width, atlasSize.height, kMaxImageSide);
        return false;
    }
    std::vector<uint8_t> atlas(static_cast<size_t>(atlasSize.width) * static_cast<size_t>(atlasSize.height) *
                               4);
    fillAtlas(atlas, atlasSize.width, glyphs);

    std::unordered_map<uint64_t, int32_t> kerning;
    const bool hasKerning = FT_HAS_KERNING(face.get());
    if (hasKerning) {
        std::vector<std::pair<char32_t, FT_UInt>> indices;
        indices.reserve(m_charSet.size());
        for (const char32_t codePoint : m_charSet)
            indices.emplace_back(codePoint, FT_Get_Char_Index(face.get(), codePoint));
        // This queries every ordered pair of the set: 224 code points give 50176 pairs.
        for (const auto& [first, firstIndex] : indices) {
            for (const auto& [second, secondIndex] : indices) {
                FT_Vector delta{};
                if (FT_Get_Kerning(face.get(), firstIndex, secondIndex, FT_KERNING_DEFAULT, &delta) != 0)
                    continue;
                // The kerning amount is truncated to whole pixels, and zero amounts are not
                // stored. The key is the first code point in the high 32 bits and the second in
                // the low 32 bits.
                if (const auto amount = static_cast<int32_t>(delta.x / 64); amount != 0)
                    kerning.emplace((static_cast<uint64_t>(first) << 32) | second, amount);
            }
        }
    }

    GGRef<GGTexture2D> texture = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
    if (!texture || !texture->createRGBA8(atlas.data(), atlasSize.width, atlasSize.height)) {
        logWarning("Can't make the font atlas of %@", m_name.get());
        return false;
    }
    GGImage* image = GGImage::imageWithTexture(texture.get());
    if (!image)
        return false;
    m_image = GGRef<GGImage>::retain(image);
    m_glyphs.clear();
    for (RasterGlyph& raster : glyphs) {
        const auto codePoint = static_cast<char32_t>(raster.glyph.codePoint);
        // The icon pixels now live in the atlas texture, so the stored glyphs drop their copy.
        raster.glyph.imageData.clear();
        m_glyphs.insert_or_assign(codePoint, std::move(raster.glyph));
    }
    m_kerning = std::move(kerning);
    m_hasKerning = hasKerning;
    m_lineHeight = lineHeight;
    // The ascender is the font's own base, which GGTextSprite uses to place the first line's top.
    m_ownBase = ascender;
    return true;
}

bool GGBitmapFont::prepareText(std::string_view text)
{
    // A bitmap font has a fixed set of glyphs, so there is nothing to build for it.
    if (!m_trueType)
        return true;
    bool grown = false;
    for (size_t pos = 0; pos < text.size();) {
        const char32_t codePoint = nextCodePoint(text, pos);
        // Control characters below 32 are never added to the set.
        if (codePoint >= 32 && m_charSet.insert(codePoint).second)
            grown = true;
    }
    // The atlas is rebuilt only when new code points came in; otherwise the call answers true.
    return !grown || buildAtlas();
}

bool GGBitmapFont::addIconGlyph(char32_t codePoint, std::span<const uint8_t> rgba, int32_t width,
                                int32_t height, GGPoint offset, int32_t advance)
{
    // The pixel data must be exactly width × height RGBA bytes.
    if (!m_trueType || codePoint < 1 || width < 0 || height < 0 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return false;
    GGGlyph glyph{.codePoint = static_cast<int32_t>(codePoint),
                  .width = width,
                  .height = height,
                  .xoffset = static_cast<int32_t>(offset.x),
                  .yoffset = static_cast<int32_t>(offset.y),
                  .xadvance = advance,
                  .imageData = std::vector<uint8_t>(rgba.begin(), rgba.end())};
    // A second icon for the same code point replaces the first.
    m_icons.insert_or_assign(codePoint, std::move(glyph));
    m_charSet.insert(codePoint);
    // Every call rebuilds the whole atlas, so adding n icons costs n rebuilds.
    return buildAtlas();
}
