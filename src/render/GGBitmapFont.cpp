// GGBitmapFont: the bitmap loader, glyph and kerning lookups and the code
// point decoder that layout shares. The TrueType side is GGTrueTypeFont.cpp.
#include "render/GGBitmapFont.h"

#include "core/GGArchive.h"
#include "core/GGData.h"
#include "core/GGLog.h"
#include "core/GGString.h"
#include "render/GGImage.h"

namespace {

uint64_t kerningKey(char32_t first, char32_t second)
{
    // The first code point fills the high 32 bits and the second the low 32, so every pair gets
    // its own key: ('A', 'V') = (0x41, 0x56) gives 0x0000004100000056.
    return (static_cast<uint64_t>(first) << 32) | static_cast<uint64_t>(second);
}

// UTF-8 continuation bytes have the bit form 10xxxxxx.
bool isContinuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

} // namespace

// pos must be below text.size(), since text[pos] is read without a check.
char32_t nextCodePoint(std::string_view text, size_t& pos)
{
    constexpr char32_t kReplacement = 0xfffd;
    const auto lead = static_cast<unsigned char>(text[pos]);
    int length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // The lead byte's top bits give the length (110xxxxx two bytes, 1110xxxx three, 11110xxx
    // four); least is the smallest value that needs that length, used to reject overlong forms.
    if ((lead & 0xe0) == 0xc0) {
        length = 2;
        value = lead & 0x1f;
        least = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        value = lead & 0x0f;
        least = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        value = lead & 0x07;
        least = 0x10000;
    } else {
        // A stray continuation byte, or a lead of 0xF8 or above.
        ++pos;
        return kReplacement;
    }
    // A sequence cut off by the end of the text: "\xE2\x82" at pos 0 has 2 bytes left where 3 are
    // needed, so it gives U+FFFD and pos becomes 1.
    if (text.size() - pos < static_cast<size_t>(length)) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + static_cast<size_t>(i)]);
        if (!isContinuation(byte)) {
            ++pos;
            return kReplacement;
        }
        // Each continuation byte adds 6 bits: E2 82 AC gives 0x02, then 0x82, then (0x82 << 6) |
        // 0x2C = 0x20AC.
        value = (value << 6) | (byte & 0x3f);
    }
    // Overlong forms, surrogates and values past the last plane are not
    // characters.
    if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
        // Every failure moves past the lead byte only, so the bytes after it are read again as
        // possible starts of characters.
        ++pos;
        return kReplacement;
    }
    pos += static_cast<size_t>(length);
    return value;
}

GGBitmapFont::GGBitmapFont() : GGObject(kKindBitmapFont) {}

GGBitmapFont::~GGBitmapFont() = default;

GGBitmapFont* GGBitmapFont::loadBitmapFont(GGString* name)
{
    if (!name)
        return nullptr;
    GGString* pageName = stringWithFormat("%@.png", name);
    GGImage* page = GGImage::imageNamed(pageName);
    if (!page) {
        logWarning("Font %@: its page image %@ can't be found.", name, pageName);
        return nullptr;
    }
    const GGString* text = loadText(stringWithFormat("%@.fnt", name)->text());
    // A control file that is missing and one that does not parse both end in the same fatal error.
    std::optional<GGFontControl> control = text ? parseFontControl(text->view()) : std::nullopt;
    if (!control)
        logFatal("Error reading font control file %@", name);
    return makeWithControl(name, std::move(*control), page);
}

GGBitmapFont* GGBitmapFont::makeWithControl(GGString* name, GGFontControl&& control, GGImage* page)
{
    auto* font = new GGBitmapFont();
    font->m_name = GGRef<GGString>::retain(name);
    font->m_image = GGRef<GGImage>::retain(page);
    font->adoptControl(std::move(control));
    return madeByFactory(font);
}

void GGBitmapFont::adoptControl(GGFontControl&& control)
{
    m_size = control.size;
    m_lineHeight = control.lineHeight;
    m_ownBase = control.base;
    // insert_or_assign means that when a code point is listed twice, the later glyph wins; the
    // same holds for a kerning pair listed twice.
    for (GGGlyph& glyph : control.glyphs) {
        const auto codePoint = static_cast<char32_t>(glyph.codePoint);
        m_glyphs.insert_or_assign(codePoint, std::move(glyph));
    }
    // The flag comes from the control data as given, not from whether any pairs were listed.
    m_hasKerning = control.hasKerning;
    for (const GGKerningPair& pair : control.kernings) {
        m_kerning.insert_or_assign(
            kerningKey(static_cast<char32_t>(pair.first), static_cast<char32_t>(pair.second)), pair.amount);
    }
}

const GGGlyph* GGBitmapFont::glyph(char32_t codePoint) const
{
    const auto found = m_glyphs.find(codePoint);
    return found != m_glyphs.end() ? &found->second : nullptr;
}

int32_t GGBitmapFont::kerning(char32_t first, char32_t second) const
{
    // Without kerning, no lookup is made.
    if (!m_hasKerning)
        return 0;
    const auto found = m_kerning.find(kerningKey(first, second));
    return found != m_kerning.end() ? found->second : 0;
}

// Null for a font made over a null page.
GGGraphicsTexture* GGBitmapFont::texture() const { return m_image ? m_image->texture() : nullptr; }
