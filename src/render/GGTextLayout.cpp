// The layout walk. One pass places glyphs and ends lines; wrapping goes
// back to the last break point (the end of a word followed by a space) and
// continues after that space, so the text is never walked twice.
#include "render/GGTextLayout.h"

#include "core/GGLog.h"
#include "render/GGBitmapFont.h"

#include <algorithm>

namespace {

constexpr char32_t kSpace = 32;

// -1 marks a non-hex byte, which makes readMarkup reject the whole markup.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Markup at text[pos] (a '#'): "#{rrggbb}" sets the colour, "#{}" restores
// the one before. Answers the bytes it spans, or 0 when it is no markup.
size_t readMarkup(std::string_view text, size_t pos, GGColor& color, GGColor& previous, float alpha)
{
    const std::string_view rest = text.substr(pos);
    // Checked first: "#{}" is 3 bytes and holds no digits.
    if (rest.starts_with("#{}")) {
        color = previous;
        return 3;
    }
    // "#{ff8000}" is 9 bytes: '#', '{', six hex digits and '}' at index 8.
    if (rest.size() < 9 || rest[1] != '{' || rest[8] != '}')
        return 0;
    int value = 0;
    for (size_t i = 2; i < 8; ++i) {
        const int digit = hexValue(rest[i]);
        if (digit < 0)
            return 0;
        value = value * 16 + digit;
    }
    // Only one colour is kept for restoring. After A, then "#{B}", then "#{C}", two "#{}" both
    // give B.
    previous = color;
    // ff8000 gives red 1, green 128/255 and blue 0; alpha always comes from the style, never from
    // the markup.
    color = {static_cast<float>((value >> 16) & 0xff) / 255.0f,
             static_cast<float>((value >> 8) & 0xff) / 255.0f, static_cast<float>(value & 0xff) / 255.0f,
             alpha};
    return 9;
}

bool isLineBreak(char32_t c) { return c == '\n' || c == kReturnSymbol; }

bool isVariationSelector(char32_t c) { return c >= 0xfe00 && c <= 0xfe0f; }

// Used only when the font lacks the glyph itself; 0 means there is no substitute.
char32_t replacementFor(char32_t c)
{
    switch (c) {
    case '\t':
    case '\n':
    case kReturnSymbol: return kSpace;
    case 0x2018:
    case 0x2019: return '\'';
    case 0x201c:
    case 0x201d: return '"';
    case 0x2026: return '.';
    default: return 0;
    }
}

const GGGlyph* findGlyph(const GGBitmapFont& font, char32_t c)
{
    if (const GGGlyph* glyph = font.glyph(c))
        return glyph;
    if (const char32_t replacement = replacementFor(c))
        return font.glyph(replacement);
    logMessage("Illegal character %d", static_cast<int>(c));
    // The font may have no '?' either; place and the advance both skip a null glyph.
    return font.glyph('?');
}

class Layout {
  public:
    Layout(const GGBitmapFont& font, std::string_view text, const GGTextStyle& style)
        : m_font(font), m_text(text), m_style(style), m_color(style.color), m_previousColor(style.color)
    {
        const uint32_t wrap = style.flags & kTextWrapMask;
        // The low bits of the flags give the wrap width; with them all 0 the width is the mask's
        // full value, the largest those bits can hold.
        m_wrapWidth = wrap != 0 ? static_cast<int32_t>(wrap) : static_cast<int32_t>(kTextWrapMask);
    }

    GGTextLayout run()
    {
        size_t pos = 0;
        char32_t previous = 0;
        while (pos < m_text.size()) {
            // Only well-formed markup is consumed; otherwise the '#' is laid out as an ordinary
            // glyph.
            if (m_text[pos] == '#') {
                if (const size_t markup =
                        readMarkup(m_text, pos, m_color, m_previousColor, m_style.color.a)) {
                    pos += markup;
                    continue;
                }
            }
            const size_t start = pos;
            const char32_t c = nextCodePoint(m_text, pos);
            // The text ends at a NUL, as a C string would.
            if (c == 0)
                break;
            // Variation selectors are dropped before kerning, so they neither take space nor break
            // a kerning pair.
            if (isVariationSelector(c))
                continue;
            if (m_font.hasKerning() && previous != 0)
                m_g += m_font.kerning(previous, c);
            previous = c;
            const GGGlyph* glyph = findGlyph(m_font, c);
            if (isLineBreak(c)) {
                // The line ends at the current pen width, just before the break character, and the
                // next line's text begins after it.
                endLine(m_g, start);
                m_lineBegin = pos;
                continue;
            }
            place(glyph);
            if (c == '\t')
                advanceTab(glyph);
            else if (glyph)
                m_g += glyph->xadvance;
            // Wraps only when this line has a break point, so a single word wider than the width
            // stays on one line.
            if (m_g > m_wrapWidth && m_breakG != 0) {
                wrapAtBreak();
                // The walk resumes just after the space, so the bytes past the break are read
                // again and placed on the new line.
                pos = m_breakResume;
                m_breakG = 0;
                previous = 0;
                continue;
            }
            // For "ab cd" a break is recorded after 'b', with its width taken before the spacing
            // is added.
            if (c != kSpace && pos < m_text.size() && m_text[pos] == ' ')
                recordBreak(pos);
            m_g += m_font.spacing();
        }
        endLine(m_g, m_text.size());
        // endLine always runs once more, so even empty text has one line and the height of one
        // line.
        m_layout.height = static_cast<int32_t>(m_layout.lines.size()) * m_font.lineHeight();
        return std::move(m_layout);
    }

  private:
    void place(const GGGlyph* glyph)
    {
        if (!glyph || glyph->width == 0 || glyph->height == 0)
            return;
        m_layout.glyphs.push_back({.glyph = glyph,
                                   .x = glyph->xoffset + m_g,
                                   .y = m_penY - (glyph->yoffset + glyph->height - m_font.base()),
                                   .color = m_color});
    }

    void advanceTab(const GGGlyph* glyph)
    {
        // The first stop strictly past the pen, so tabStops must be sorted ascending: with stops
        // {40, 80} a pen at 40 moves to 80.
        const auto stop = std::upper_bound(m_style.tabStops.begin(), m_style.tabStops.end(), m_g);
        if (stop != m_style.tabStops.end())
            m_g = *stop;
        else if (glyph)
            m_g += glyph->xadvance;
    }

    void recordBreak(size_t spacePos)
    {
        m_breakG = m_g;
        // Kept so that wrapping can drop the glyphs placed after the break.
        m_breakGlyphs = m_layout.glyphs.size();
        m_breakEnd = spacePos;
        m_breakResume = spacePos + 1;
        // Kept so that markup read after the break is undone and read again on the new line.
        m_breakColor = m_color;
        m_breakPreviousColor = m_previousColor;
    }

    void wrapAtBreak()
    {
        m_layout.glyphs.resize(m_breakGlyphs);
        m_color = m_breakColor;
        m_previousColor = m_breakPreviousColor;
        endLine(m_breakG, m_breakEnd);
        m_lineBegin = m_breakResume;
    }

    // Aligns the glyphs of the ending line and starts the next one.
    void endLine(int32_t width, size_t textEnd)
    {
        int32_t shift = 0;
        // Centring shifts by half the width in integer division: a width of 101 shifts 50. Only
        // this line's glyphs, from m_lineFirstGlyph on, move.
        if (m_style.flags & kTextCentred)
            shift = width / 2;
        else if (m_style.flags & kTextRightAligned)
            shift = width;
        for (size_t i = m_lineFirstGlyph; i < m_layout.glyphs.size(); ++i)
            m_layout.glyphs[i].x -= shift;
        m_layout.lines.push_back({.width = width, .textBegin = m_lineBegin, .textEnd = textEnd});
        m_layout.widestLine = std::max(m_layout.widestLine, width);
        m_lineFirstGlyph = m_layout.glyphs.size();
        m_penY -= m_font.lineHeight();
        m_g = 0;
        // Clears the break point, so a new line never wraps back to one from the line before.
        m_breakG = 0;
    }

    const GGBitmapFont& m_font;
    std::string_view m_text;
    const GGTextStyle& m_style;
    GGTextLayout m_layout;
    int32_t m_wrapWidth = 0;
    int32_t m_g = 0;
    int32_t m_penY = 0;
    GGColor m_color;
    GGColor m_previousColor;
    size_t m_lineFirstGlyph = 0;
    size_t m_lineBegin = 0;
    int32_t m_breakG = 0;
    size_t m_breakGlyphs = 0;
    size_t m_breakEnd = 0;
    size_t m_breakResume = 0;
    GGColor m_breakColor;
    GGColor m_breakPreviousColor;
};

} // namespace

GGTextLayout layoutText(const GGBitmapFont& font, std::string_view text, const GGTextStyle& style)
{
    return Layout(font, text, style).run();
}
