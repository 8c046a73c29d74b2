// Bitmap fonts through the cache and text layout with the test font:
// markup, replacement glyphs, wrapping, alignment, tabs, kerning, code
// points past the basic plane and fonts that lack "?".
#include "FontTestFiles.h"

#include "render/GGTextLayout.h"
#include "render/GGTextSprite.h"

#include <gtest/gtest.h>

namespace {

// Tests share one lazily loaded "Mono" font built by testFontControl with an extra code point,
// 0x1f600, which ReplacementGlyphs expects to have its own glyph.
class TextLayout : public FontWorld {
  protected:
    GGBitmapFont& font()
    {
        // Loads the font only on first use, so tests that never call font() leave the cache empty,
        // and every later call, including the glyph lookups in the expectations, sees the same
        // font.
        if (!m_font)
            m_font = putTestFont("Mono", testFontControl({0x1f600}));
        return *m_font;
    }
    GGTextLayout lay(std::string_view text, uint32_t flags = 0, std::span<const int32_t> stops = {})
    {
        // Lays out text in white at half alpha, so markup tests can check that a colour change
        // keeps the base alpha.
        return layoutText(font(), text, {.flags = flags, .tabStops = stops, .color = {1, 1, 1, 0.5f}});
    }
    std::string lineText(const GGTextLayout& layout, std::string_view text, size_t line)
    {
        // textBegin and textEnd are byte offsets into the UTF-8 text, so the line is a substring
        // of the original string.
        return std::string(text.substr(layout.lines[line].textBegin,
                                       layout.lines[line].textEnd - layout.lines[line].textBegin));
    }

    // Null until font() first loads the font.
    GGBitmapFont* m_font = nullptr;
};

TEST_F(TextLayout, BitmapFontIsCachedByName)
{
    GGBitmapFont* first = &font();
    // Asking by name again returns the font already loaded, so the cache holds just one font.
    EXPECT_EQ(bitmapFontNamed(stringWithText("Mono")), first);
    EXPECT_EQ(fontCacheCount(), 1);
    EXPECT_FALSE(first->isTrueType());
    EXPECT_EQ(first->lineHeight(), kTestLineHeight);
    EXPECT_EQ(first->base(), kTestBase);
    EXPECT_NE(first->texture(), nullptr);
    clearFontCache();
    EXPECT_EQ(fontCacheCount(), 0);
}

// Font ids outlive neither the cache nor each other: a second createFont of
// a cached font is the same font, and clearing the cache (a scene stops)
// ends the ids, so a restarted game does not keep the old fonts alive.
TEST_F(TextLayout, ClearingTheCacheEndsTheFontIds)
{
    GGBitmapFont* loaded = &font();
    const int32_t id = createFont(stringWithText("Mono"), 0);
    // A second createFont for a cached font still maps to that same font.
    const int32_t again = createFont(stringWithText("Mono"), 0);
    ASSERT_NE(id, 0);
    EXPECT_EQ(fontForId(id), loaded);
    EXPECT_EQ(fontForId(again), loaded);
    // Holds its own reference so the font outlives clearFontCache and its count can be read
    // afterwards.
    const GGRef<GGBitmapFont> watched = GGRef<GGBitmapFont>::retain(loaded);
    const int32_t held = watched->refCount();
    clearFontCache();
    EXPECT_EQ(fontForId(id), nullptr);
    EXPECT_EQ(fontForId(again), nullptr);
    EXPECT_EQ(watched->refCount(), held - 3) << "the cache and both ids let go";
}

TEST_F(TextLayout, NoPageNoFont)
{
    // Only the control file is written and no page image exists, so loading fails and nothing is
    // cached.
    putFile("Lonely.fnt", testFontControl());
    EXPECT_EQ(bitmapFontNamed(stringWithText("Lonely")), nullptr);
    EXPECT_EQ(fontCacheCount(), 0);
}

using TextLayoutDeath = TextLayout;
TEST_F(TextLayoutDeath, MalformedControlFileIsFatal)
{
    // The page image exists, so the failure can only come from the control file, which has nothing
    // but an info line.
    putPNG("Bad.png", 8, 8);
    putFile("Bad.fnt", "info face=Bad size=3\n");
    // A malformed control file ends the process with code 1 instead of returning null.
    EXPECT_EXIT(bitmapFontNamed(stringWithText("Bad")), testing::ExitedWithCode(1),
                "Error reading font control file Bad");
}

TEST_F(TextLayout, EmptyTextIsOneLineHigh)
{
    GGTextSprite* sprite = GGTextSprite::make(&font(), stringWithText(""), 0);
    ASSERT_NE(sprite, nullptr);
    // No text gives zero width and no quads, but still one full line of height.
    EXPECT_EQ(sprite->size().x, 0);
    EXPECT_EQ(sprite->size().y, kTestLineHeight);
    EXPECT_EQ(sprite->quadCount(), 0);
}

TEST_F(TextLayout, PlacesGlyphsFromTheBaseline)
{
    // The space draws no glyph, so three glyphs come out, each advancing 10: a at 0, b at 10, and
    // c at 30 after the space.
    const GGTextLayout layout = lay("ab c");
    ASSERT_EQ(layout.glyphs.size(), 3u);
    // y = pen y - (yoffset + height - base) = -(0 + 10 - 8).
    EXPECT_EQ(layout.glyphs[0].x, 0);
    EXPECT_EQ(layout.glyphs[0].y, -2);
    EXPECT_EQ(layout.glyphs[1].x, 10);
    EXPECT_EQ(layout.glyphs[2].x, 30);
    EXPECT_EQ(layout.widestLine, 40);
    EXPECT_EQ(layout.height, kTestLineHeight);
}

TEST_F(TextLayout, MarkupColoursAWordAndRestores)
{
    // "#{ff0000}" turns the following glyphs red until "#{}" restores the base colour. The spaces
    // draw nothing, so five glyphs are a, r, e, d, b.
    const GGTextLayout layout = lay("a #{ff0000}red#{} b");
    ASSERT_EQ(layout.glyphs.size(), 5u);
    const GGColor red{1, 0, 0, 0.5f};
    const GGColor base{1, 1, 1, 0.5f};
    const GGColor expected[] = {base, red, red, red, base};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(layout.glyphs[i].color.r, expected[i].r) << i;
        EXPECT_EQ(layout.glyphs[i].color.g, expected[i].g) << i;
        EXPECT_EQ(layout.glyphs[i].color.a, expected[i].a) << i;
    }
    // Markup draws nothing and takes no room: "red" follows "a " directly.
    EXPECT_EQ(layout.glyphs[1].x, 20);
    // A number sign that starts no markup is a character.
    EXPECT_EQ(lay("#{12}").glyphs.size(), 5u);
}

TEST_F(TextLayout, ReplacementGlyphs)
{
    struct Case {
        const char* name;
        const char* text;
        char32_t drawnAs;
    };
    // Typographic quotes become ASCII quotes and the ellipsis becomes one '.'. λ, the unmapped
    // emoji and a truncated UTF-8 lead byte become '?'. U+1F600 keeps the glyph the Mono font has
    // for it.
    const Case cases[] = {
        {"curly apostrophe", "\xE2\x80\x99", '\''},
        {"left single quote", "\xE2\x80\x98", '\''},
        {"left double quote", "\xE2\x80\x9C", '"'},
        {"right double quote", "\xE2\x80\x9D", '"'},
        {"ellipsis", "\xE2\x80\xA6", '.'},
        {"unknown", "\xCE\xBB", '?'},
        {"astral plane, own glyph", "\xF0\x9F\x98\x80", 0x1f600},
        {"astral plane, no glyph", "\xF0\x9F\x98\x81", '?'},
        {"broken UTF-8", "\xC3", '?'},
    };
    for (const Case& c : cases) {
        // Captures stderr so the test can check that only the cases drawn as '?' log "Illegal
        // character".
        testing::internal::CaptureStderr();
        const GGTextLayout layout = lay(c.text);
        const std::string logged = testing::internal::GetCapturedStderr();
        ASSERT_EQ(layout.glyphs.size(), 1u) << c.name;
        EXPECT_EQ(layout.glyphs[0].glyph, font().glyph(c.drawnAs)) << c.name;
        EXPECT_EQ(logged.find("Illegal character") != std::string::npos, c.drawnAs == '?')
            << c.name << logged;
    }
}

TEST_F(TextLayout, CodePointsAboveTheBasicPlaneDoNotEndTheText)
{
    // U+10000 has low 16 bits of 0.
    const GGTextLayout layout = lay("a\xF0\x90\x80\x80"
                                    "b");
    // Three glyphs, with b last, show that nothing after the 4-byte sequence was dropped.
    ASSERT_EQ(layout.glyphs.size(), 3u);
    EXPECT_EQ(layout.glyphs[2].glyph, font().glyph('b'));
}

TEST_F(TextLayout, SkipsSelectorsAndBreaksAtTheReturnSymbol)
{
    // U+FE0F after "a" takes no room; U+23CE breaks the line.
    const std::string text = "a\xEF\xB8\x8F"
                             "b\xE2\x8F\x8E"
                             "cd";
    const GGTextLayout layout = lay(text);
    ASSERT_EQ(layout.lines.size(), 2u);
    // The selector takes no room, so "ab" is 20 wide. The return symbol draws nothing and starts
    // the next line.
    EXPECT_EQ(layout.lines[0].width, 20);
    EXPECT_EQ(layout.lines[1].width, 20);
    EXPECT_EQ(lineText(layout, text, 1), "cd");
    ASSERT_EQ(layout.glyphs.size(), 4u);
    // c, the first glyph of the second line, sits one line height below the first line's baseline
    // offset of -2.
    EXPECT_EQ(layout.glyphs[2].y, -2 - kTestLineHeight);
}

TEST_F(TextLayout, WrapsAtTheLastSpaceBeforeTheWidth)
{
    const std::string text = "aaaa bbbb cccc dddd";
    // The value 100 is passed as flags, and the lines below break at a width of 100.
    const GGTextLayout layout = lay(text, 100);
    ASSERT_EQ(layout.lines.size(), 2u);
    // "aaaa bbbb cccc" would be 140 wide, so the break falls at the space before cccc, and the
    // first line's width of 90 leaves out that space.
    EXPECT_EQ(lineText(layout, text, 0), "aaaa bbbb");
    EXPECT_EQ(lineText(layout, text, 1), "cccc dddd");
    EXPECT_EQ(layout.lines[0].width, 90);
    EXPECT_EQ(layout.glyphs.size(), 16u);
    // Spaces give no glyphs, so glyph 8 is the first c, which starts the second line at x 0.
    EXPECT_EQ(layout.glyphs[8].x, 0);
    EXPECT_EQ(layout.glyphs[8].glyph, font().glyph('c'));

    // One long word does not break.
    const GGTextLayout word = lay("aaaaaaaaaaaaaaa", 100);
    // Fifteen letters are 150 wide but have no space to break at, so they stay on one line.
    EXPECT_EQ(word.lines.size(), 1u);
    EXPECT_EQ(word.widestLine, 150);

    // Without a wrap width nothing breaks.
    EXPECT_EQ(lay(text).lines.size(), 1u);
}

TEST_F(TextLayout, AlignsEachLine)
{
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t firstX;
        int32_t secondX;
    };
    // Lines of width 20 and 40.
    const Case cases[] = {
        {"left", 0, 0, 0},
        {"centred", kTextCentred, -10, -20},
        {"right", kTextRightAligned, -20, -40},
    };
    for (const Case& c : cases) {
        // Lines "aa" (20) and "bbbb" (40): centring shifts each by minus half its width, and right
        // alignment by minus its whole width. glyphs[2] is the first b.
        const GGTextLayout layout = lay("aa\nbbbb", c.flags);
        ASSERT_EQ(layout.glyphs.size(), 6u) << c.name;
        EXPECT_EQ(layout.glyphs[0].x, c.firstX) << c.name;
        EXPECT_EQ(layout.glyphs[2].x, c.secondX) << c.name;
        EXPECT_EQ(layout.widestLine, 40) << c.name;
    }
}

TEST_F(TextLayout, TabsMoveToTheNextStop)
{
    const int32_t stops[] = {25, 100};
    // a ends at 10, the tab goes to 25 and b ends at 35, the next tab goes to 100, and c ends at
    // 110.
    const GGTextLayout layout = lay("a\tb\tc\td", 0, stops);
    ASSERT_EQ(layout.glyphs.size(), 4u);
    EXPECT_EQ(layout.glyphs[1].x, 25);
    EXPECT_EQ(layout.glyphs[2].x, 100);
    // No stop left: the tab advances as a space.
    EXPECT_EQ(layout.glyphs[3].x, 120);
}

TEST_F(TextLayout, KerningMovesTheSecondOfAPair)
{
    // The header says two kernings, but only one well-formed kerning line follows; "not kerning"
    // is not counted.
    GGBitmapFont* kerned = putTestFont(
        "Kerned",
        testFontControl({}, "kernings count=2\nkerning first=65 second=86 amount=-3\nnot kerning\n"));
    ASSERT_NE(kerned, nullptr);
    EXPECT_TRUE(kerned->hasKerning());
    EXPECT_EQ(kerned->kerningCount(), 1u);
    const GGTextLayout pair = layoutText(*kerned, "AVA", {});
    ASSERT_EQ(pair.glyphs.size(), 3u);
    // The A-V pair moves V by -3, to 10 - 3 = 7. V-A has no entry, so the last A lands at 7 + 10 =
    // 17.
    EXPECT_EQ(pair.glyphs[1].x, 7);
    EXPECT_EQ(pair.glyphs[2].x, 17);
}

TEST_F(TextLayout, FontWithoutQuestionMarkDrawsNothingForUnknowns)
{
    GGBitmapFont* plain = putTestFont("NoQuestion", testFontControl({}, "", false));
    ASSERT_NE(plain, nullptr);
    // Captures stderr only to keep the illegal-character message out of the test output.
    testing::internal::CaptureStderr();
    const GGTextLayout layout = layoutText(*plain,
                                           "a\xCE\xBB"
                                           "b",
                                           {});
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(layout.glyphs.size(), 2u);
    // With no '?' in the font, λ adds neither a glyph nor an advance, so b follows a directly at
    // 10.
    EXPECT_EQ(layout.glyphs[1].x, 10);
}

TEST_F(TextLayout, RealBitmapFontsLoadOrAreRefused)
{
    const std::filesystem::path folder = realWorldFonts();
    // Skips when the exported fonts are not present.
    if (!std::filesystem::exists(folder / "lsans-15.fnt"))
        GTEST_SKIP() << "no exported fonts at " << folder;
    addSearchPath(folder.c_str());
    GGBitmapFont* lsans = bitmapFontNamed(stringWithText("lsans-15"));
    ASSERT_NE(lsans, nullptr);
    EXPECT_EQ(lsans->glyphCount(), 168u);
    EXPECT_EQ(lsans->kerning('F', '.'), -2);
    GGBitmapFont* font16 = bitmapFontNamed(stringWithText("font16"));
    ASSERT_NE(font16, nullptr);
    // font16 loads but has no glyph for 'A', so the lookup gives null.
    EXPECT_EQ(font16->glyph('A'), nullptr);
    // This export's control file is read as malformed and ends the process like the Bad font
    // above.
    EXPECT_EXIT(bitmapFontNamed(stringWithText("PressStart2P")), testing::ExitedWithCode(1),
                "Error reading font control file PressStart2P");
}

} // namespace
