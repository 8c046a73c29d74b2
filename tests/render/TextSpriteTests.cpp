// TrueType fonts built from a system font file, the object id registry and
// the font operations, and text sprites drawn on the recording backend:
// bounds, outline and shadow passes, and batches of 16-bit indices.
#include "FontTestFiles.h"
#include "LogCapture.h"

#include "core/GGArchive.h"
#include "core/GGDictionary.h"
#include "core/GGNumber.h"
#include "render/GGEventManager.h"
#include "render/GGGraphicsTexture.h"
#include "render/GGTextSprite.h"

#include <gtest/gtest.h>

namespace {

// Fixture that adds a lazily made Mono test font to FontWorld; tests that never call font() put no
// Mono font of their own.
class TextSprite : public FontWorld {
  protected:
    // The first call puts the Mono font and keeps the pointer in m_font; every later call returns
    // that same font without putting it again.
    GGBitmapFont& font()
    {
        if (!m_font)
            m_font = putTestFont("Mono", testFontControl());
        return *m_font;
    }
    // The translation of a recorded draw's "modelViewProj" (the projection
    // is the identity here).
    static GGPoint drawnOffset(const GGRecordedDraw& draw)
    {
        // The projection is the identity here, so the translation of this matrix is the offset the
        // draw was made at.
        const auto matrix = draw.parameter(GGParameterSlot::ModelViewProj);
        // Elements 12 and 13 of the flat 16-float matrix are read as the x and y translation.
        return {matrix[12], matrix[13]};
    }

    // Null until font() first runs.
    GGBitmapFont* m_font = nullptr;
};

TEST_F(TextSprite, BoundsFollowTheAnchorFlag)
{
    // Two lines, "abcd" and "ab"; the block is as wide as its longer line.
    GGTextSprite* sprite = GGTextSprite::make(&font(), stringWithText("abcd\nab"), 0);
    ASSERT_NE(sprite, nullptr);
    // Four glyphs make 40, so each glyph of the test font advances 10.
    EXPECT_EQ(sprite->size().x, 40);
    EXPECT_EQ(sprite->size().y, 2 * kTestLineHeight);
    // With flags 0 the box is centred on the origin: half the 40 width each way across, and half
    // of 2 * kTestLineHeight (24, so 12) each way up.
    const GGRect centred = sprite->bounds();
    EXPECT_EQ((std::array{centred.x0, centred.y0, centred.x1, centred.y1}),
              (std::array{-20.f, -12.f, 20.f, 12.f}));
    // Left anchoring moves only x, to 0..40; y stays centred at -12..12.
    sprite->setFlags(kTextLeftAnchored);
    const GGRect anchored = sprite->bounds();
    EXPECT_EQ((std::array{anchored.x0, anchored.y0, anchored.x1, anchored.y1}),
              (std::array{0.f, -12.f, 40.f, 12.f}));
    // The first glyph's quad starts at the left edge; the first line's top
    // (base above the baseline, glyph top) is the block's top.
    const std::span<const float> quads = sprite->quadPositions();
    EXPECT_EQ(quads[0], 0);
    EXPECT_EQ(quads[5], 12);
    // Scaling lays out again at the new size.
    sprite->setScale(2);
    // Doubling the scale doubles the width, 40 to 80, and the first line's top, 12 to 24.
    EXPECT_EQ(sprite->size().x, 80);
    EXPECT_EQ(sprite->quadPositions()[5], 24);
}

TEST_F(TextSprite, DrawsOutlineThenShadowThenText)
{
    // The #{00ff00} markup colours the text after it green; "ab" makes two quads, so every pass
    // below draws 12 indices.
    GGTextSprite* sprite = GGTextSprite::make(&font(), stringWithText("#{00ff00}ab"), 0);
    ASSERT_NE(sprite, nullptr);
    // Outline in red, 2 units wide; the shadow is offset (3, -3) in half-transparent blue.
    sprite->setOutline({1, 0, 0, 1}, 2);
    sprite->setDropShadow({3, -3}, {0, 0, 1, 0.5f});
    sprite->draw();
    // Ten draws in all: eight outline copies, then one shadow, then the text.
    ASSERT_EQ(draws().size(), 10u);
    // The eight outline offsets ring the text at the outline width, 2: x = -2 with y = -2, 0, 2,
    // then x = 2 the same, then straight up and straight down; the shadow sits at its own offset
    // and the text last at (0, 0).
    const GGPoint expected[] = {{-2, -2}, {-2, 0}, {-2, 2}, {2, -2}, {2, 0},
                                {2, 2},   {0, 2},  {0, -2}, {3, -3}, {0, 0}};
    for (size_t i = 0; i < 10; ++i) {
        const GGRecordedDraw& draw = draws()[i];
        EXPECT_EQ(draw.pipelineKind, kPipelineText) << i;
        // Two quads at six indices each.
        EXPECT_EQ(draw.indexCount, 12) << i;
        EXPECT_EQ(drawnOffset(draw).x, expected[i].x) << i;
        EXPECT_EQ(drawnOffset(draw).y, expected[i].y) << i;
    }
    // Outline copies are tinted by the outline colour over white vertices;
    // the text itself carries its markup colour per vertex.
    const auto outlineTint = draws()[0].parameter(GGParameterSlot::Color);
    EXPECT_EQ((std::array{outlineTint[0], outlineTint[1], outlineTint[2]}), (std::array{1.f, 0.f, 0.f}));
    EXPECT_EQ(backend().vertices(draws()[0])[0].vertexColor[1], 1);
    // A red channel of 1 on an outline vertex shows that the green markup colour is not used
    // there, only white.
    EXPECT_EQ(backend().vertices(draws()[0])[0].vertexColor[0], 1);
    const GGRecordedVertex& textVertex = backend().vertices(draws()[9])[0];
    EXPECT_EQ((std::array{textVertex.vertexColor[0], textVertex.vertexColor[1], textVertex.vertexColor[2]}),
              (std::array{0.f, 1.f, 0.f}));
    const auto shadowTint = draws()[8].parameter(GGParameterSlot::Color);
    // The shadow's alpha comes from the shadow colour, 0.5.
    EXPECT_EQ(shadowTint[3], 0.5f);
}

TEST_F(TextSprite, ManyGlyphsDrawInBatchesOfSixteenBitIndices)
{
    // One glyph more than a batch holds.
    const std::string text(static_cast<size_t>(kTextQuadsPerBatch) + 1, 'a');
    GGTextSprite* sprite = GGTextSprite::make(&font(), stringWithText(text.c_str()), 0);
    ASSERT_NE(sprite, nullptr);
    // One quad per glyph.
    EXPECT_EQ(sprite->quadCount(), kTextQuadsPerBatch + 1);
    sprite->draw();
    // A full batch, then a second draw for the one glyph left over.
    ASSERT_EQ(draws().size(), 2u);
    // Six indices per quad.
    EXPECT_EQ(draws()[0].indexCount, kTextQuadsPerBatch * 6);
    EXPECT_EQ(draws()[1].indexCount, 6);
    // The last quad of the first batch and the lone quad of the second both
    // index their own vertices, from 0.
    const std::span<const uint16_t> first = backend().indices(draws()[0]);
    // Each quad uses four vertices indexed 0, 1, 2, 3, 2, 1 from its first vertex, so quad k ends
    // on 4k + 1; the last quad of the batch is k = kTextQuadsPerBatch - 1.
    EXPECT_EQ(first.back(), 4 * (kTextQuadsPerBatch - 1) + 1);
    const std::span<const uint16_t> second = backend().indices(draws()[1]);
    // The second batch starts its vertices again at 0, so its lone quad uses the same six indices
    // as the first quad of a batch.
    EXPECT_EQ((std::vector<uint16_t>(second.begin(), second.end())),
              (std::vector<uint16_t>{0, 1, 2, 3, 2, 1}));
}

TEST_F(TextSprite, RegistryHandsOutIdsAndFindsOnlyFonts)
{
    // The font's files are not put yet, so creation fails and returns 0.
    const int32_t id = createFont(stringWithText("Mono"), 0);
    putTestFont("Mono", testFontControl());
    EXPECT_EQ(id, 0) << "no page yet, so nothing registered";
    // The first id handed out is 1.
    const int32_t first = createFont(stringWithText("Mono"), 0);
    EXPECT_EQ(first, 1);
    // The id leads to the same font object as looking the font up by name.
    EXPECT_EQ(fontForId(first), bitmapFontNamed(stringWithText("Mono")));
    // Ids for any object come from the same count, so the string gets the next id, 2.
    const int32_t other = registerObject(stringWithText("not a font"));
    EXPECT_EQ(other, 2);
    // fontForId gives null both for an object that is not a font and for an id never handed out.
    EXPECT_EQ(fontForId(other), nullptr);
    EXPECT_EQ(fontForId(99), nullptr);

    // After the last id the count starts again at 1, skipping ids in use.
    g_objectRegistry.nextId = 2147483647;
    EXPECT_EQ(registerObject(stringWithText("last")), 2147483647);
    EXPECT_EQ(registerObject(stringWithText("wrapped")), 3);
}

// A font that cannot be made is reported where createFont is called, with
// the name, the size and the places searched; a bitmap font without its page
// also names the page it looked for.
TEST_F(TextSprite, CreateFontThatFailsSaysWhatItLookedFor)
{
    // Only the control file for Pageless is put, so it fails on its page image; Tny has neither
    // file and fails on its page image as well.
    putFile("Pageless.fnt", testFontControl());
    // The places searched end every createFont warning, followed by a full stop.
    const std::string searched = "looked in " + contentLocations() + ".";
    struct Case {
        const char* name;
        int32_t size;
        std::vector<std::string> warnings;
    };
    // A name ending in .ttf takes the TrueType path and its warning gives the size; the other
    // names are bitmap fonts, reported with their .png and .fnt files.
    const Case cases[] = {
        {"Tny",
         0,
         {"Font Tny: its page image Tny.png can't be found.",
          "createFont: bitmap font Tny (Tny.png and Tny.fnt) can't be made; " + searched}},
        {"Pageless",
         0,
         {"Font Pageless: its page image Pageless.png can't be found.",
          "createFont: bitmap font Pageless (Pageless.png and Pageless.fnt) can't be made; " + searched}},
        {"Tny.ttf",
         12,
         {"Can't open Tny.ttf", "createFont: TrueType font Tny.ttf at size 12 can't be made; " + searched}},
    };
    // Cleared before each row, so each row is compared only with its own warnings.
    LogCapture log;
    for (const Case& row : cases) {
        log.clear();
        // A failed creation hands out no id and returns 0.
        EXPECT_EQ(createFont(stringWithText(row.name), row.size), 0) << row.name;
        EXPECT_EQ(log.warnings(), row.warnings) << row.name;
    }
}

TEST_F(TextSprite, FontPropsReadsIntegerFieldsOnly)
{
    putTestFont("Mono", testFontControl());
    const int32_t id = createFont(stringWithText("Mono"), 0);
    GGDictionary* props = autorelease(GGDictionary::make());
    props->setObjectOwned("lineSpacing", GGNumber::makeInt(30));
    // Given as a float, so it is not read: the base stays kTestBase below.
    props->setObjectOwned("baseLine", GGNumber::makeFloat(4.5f));
    props->setObjectOwned("spacing", GGNumber::makeInt(2));
    // True when the id names a font and the dictionary is given.
    EXPECT_TRUE(fontProps(id, props));
    GGBitmapFont* mono = fontForId(id);
    EXPECT_EQ(mono->lineHeight(), 30);
    EXPECT_EQ(mono->base(), kTestBase);
    EXPECT_EQ(mono->spacing(), 2);
    // No dictionary, or an id with no font behind it, returns false.
    EXPECT_FALSE(fontProps(id, nullptr));
    EXPECT_FALSE(fontProps(id + 1, props));
    // Spacing follows every character.
    EXPECT_EQ(layoutText(*mono, "ab", {}).glyphs[1].x, 12);
}

TEST_F(TextSprite, SceneStopEmptiesTheFontCache)
{
    // Making the fixture's font puts one entry in the font cache.
    font();
    EXPECT_EQ(fontCacheCount(), 1);
    setEventManager(autorelease(GGEventManager::make()));
    // Clearing a newly set event manager empties the cache to 0.
    eventManager()->clearAll();
    EXPECT_EQ(fontCacheCount(), 0);
}

// Fixture for the TrueType tests, which skip when no TrueType file can be found on the machine.
class TrueType : public TextSprite {
  protected:
    void SetUp() override
    {
        TextSprite::SetUp();
        m_file = systemTrueTypeFile();
        if (m_file.empty())
            GTEST_SKIP() << "no TrueType file on this machine";
    }
    GGBitmapFont* load(int32_t size, int32_t style = 0)
    {
        // Loads by the system file's path, at a size and style that default to 0.
        return trueTypeFontNamed(stringWithText(m_file.c_str()), size, style);
    }
    std::string m_file;
};

TEST_F(TrueType, BuildsAWhiteAtlasOfTheFirstCodePoints)
{
    GGBitmapFont* font = load(20);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->isTrueType());
    // The line height is greater than the size asked for, 20.
    EXPECT_GT(font->lineHeight(), 20);
    ASSERT_NE(font->glyph('A'), nullptr);
    // 0xe9 is in the range of code points built up front, 0x3bb is not; the next test shows text
    // that asks for it adding it.
    ASSERT_NE(font->glyph(0xe9), nullptr);
    EXPECT_EQ(font->glyph(0x3bb), nullptr);
    const GGGlyph& a = *font->glyph('A');
    EXPECT_GT(a.width, 8);
    EXPECT_GT(a.xadvance, 8);
    // Packed in rows from (2, 2) with 2-pixel gaps.
    EXPECT_EQ(font->glyph('!')->x, 2);
    EXPECT_EQ(font->glyph('!')->y, 2);
    EXPECT_EQ(font->glyph('"')->x, 2 + font->glyph('!')->width + 2);
    GGGraphicsTexture* atlas = font->texture();
    ASSERT_NE(atlas, nullptr);
    // The atlas is no wider than kFontAtlasRowWidth.
    EXPECT_LE(atlas->imageWidth(), kFontAtlasRowWidth);
    // Coverage is the alpha of white pixels.
    GGData* pixels = atlas->readPixels(0);
    ASSERT_NE(pixels, nullptr);
    int covered = 0;
    for (int32_t y = a.y; y < a.y + a.height; ++y) {
        for (int32_t x = a.x; x < a.x + a.width; ++x) {
            // Byte offset = (y * imageWidth + x) * 4.
            const uint8_t* p = pixels->bytes() + (static_cast<size_t>(y) * atlas->imageWidth() + x) * 4;
            // Red is 255 in every pixel of the box, since coverage is carried in alpha alone.
            EXPECT_EQ(p[0], 255);
            covered += p[3] > 128;
        }
    }
    // More than a fifth of the glyph's box must be mostly covered.
    EXPECT_GT(covered, a.width * a.height / 5);
}

TEST_F(TrueType, RebuildsOnceForANewCodePoint)
{
    GGBitmapFont* font = load(16);
    ASSERT_NE(font, nullptr);
    const GGGraphicsTexture* first = font->texture();
    // 'a', 'b' and 'c' are already in the atlas, so the texture stays the same.
    GGTextSprite* sprite = GGTextSprite::make(font, stringWithText("abc"), 0);
    EXPECT_EQ(font->texture(), first) << "no new code point, no rebuild";
    // "\xCE\xBB" is the UTF-8 form of U+03BB, which is not in the atlas, so setting this text
    // builds a new texture that holds it.
    sprite->setText(stringWithText("\xCE\xBB-calculus"));
    const GGGraphicsTexture* rebuilt = font->texture();
    EXPECT_NE(rebuilt, first);
    ASSERT_NE(font->glyph(0x3bb), nullptr);
    // U+03BB is in the atlas now, so the same texture is kept.
    sprite->setText(stringWithText("\xCE\xBB again"));
    EXPECT_EQ(font->texture(), rebuilt);
    // The first glyph laid out is the new glyph for U+03BB.
    EXPECT_EQ(sprite->layout().glyphs[0].glyph, font->glyph(0x3bb));
}

TEST_F(TrueType, KerningIsAppliedBetweenAPair)
{
    GGBitmapFont* font = load(40);
    ASSERT_NE(font, nullptr);
    // Fonts without kerning data make the test skip rather than fail.
    if (!font->hasKerning())
        GTEST_SKIP() << "the font has no kerning table";
    const int32_t amount = font->kerning('A', 'V');
    ASSERT_NE(amount, 0);
    const GGTextLayout pair = layoutText(*font, "AV", {});
    ASSERT_EQ(pair.glyphs.size(), 2u);
    // The pen after 'A' moves by A's advance plus the A-V kerning, and V is then placed at its own
    // x offset from there.
    EXPECT_EQ(pair.glyphs[1].x, font->glyph('A')->xadvance + amount + font->glyph('V')->xoffset);
}

TEST_F(TrueType, MissingFileAndFaceWarn)
{
    LogCapture log;
    EXPECT_EQ(trueTypeFontNamed(stringWithText("Nothing.ttf"), 12, 0), nullptr);
    // The quiet style bit suppresses the warning, so each pair below logs only once.
    EXPECT_EQ(trueTypeFontNamed(stringWithText("Nothing.ttf"), 12, kFontStyleQuiet), nullptr);
    putFile("Junk.ttf", "not a font");
    // A file that opens but holds no font face warns with the style, 3.
    EXPECT_EQ(trueTypeFontNamed(stringWithText("Junk.ttf"), 12, 3), nullptr);
    EXPECT_EQ(trueTypeFontNamed(stringWithText("Junk.ttf"), 12, 3 | kFontStyleQuiet), nullptr);
    // Only the two calls without kFontStyleQuiet are logged.
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{"Can't open Nothing.ttf", "Can't open Junk.ttf style 3"}));
    EXPECT_EQ(createFont(stringWithText("Junk.ttf"), 12), 0);
    // A failed TrueType font leaves nothing in the cache.
    EXPECT_EQ(fontCacheCount(), 0);
}

TEST_F(TrueType, AtlasBeyondItsLimitsFailsTheBuild)
{
    struct Case {
        int32_t size;
        const char* message;
    };
    // At 2400 the failure names the 2048-pixel atlas width, at 1400 the 16384 texture limit; only
    // the last warning is checked.
    const Case cases[] = {
        {2400, "wider than the 2048-pixel font atlas"},
        {1400, "beyond the texture limit 16384"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so each case sees only its own warnings.
        LogCapture log;
        EXPECT_EQ(load(c.size), nullptr) << c.size;
        ASSERT_FALSE(log.warnings().empty()) << c.size;
        EXPECT_NE(log.warnings().back().find(c.message), std::string::npos) << log.warnings().back();
    }
}

TEST_F(TrueType, ScreenScalingRasterisesLargerAndDrawsAtTheSize)
{
    // Loaded before the raster scale is set; sharp is loaded after it, with the light hinting
    // style.
    GGBitmapFont* plain = load(16);
    setFontRasterScale(2);
    GGBitmapFont* sharp = load(16, kFontStyleLightHinting);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(sharp, nullptr);
    // With raster scale 2 the glyphs are drawn at 1/2 of their rasterised size.
    EXPECT_EQ(sharp->unitScale(), 0.5f);
    // Rasterised about twice as large; the check asks for more than 1.5 times the plain glyph.
    EXPECT_GT(sharp->glyph('M')->width, plain->glyph('M')->width * 3 / 2);
    GGTextSprite* small = GGTextSprite::make(plain, stringWithText("MMMM"), 0);
    GGTextSprite* large = GGTextSprite::make(sharp, stringWithText("MMMM"), 0);
    // The 0.5 unit scale brings the drawn width back to within 4 units of the plain font's.
    EXPECT_NEAR(large->size().x, small->size().x, 4);
}

} // namespace

namespace {

// A sheet frame becomes an icon glyph with the frame's pixels, drawn from
// the offset and advancing by the given amount.
TEST_F(TrueType, FontAddImageMakesAnIconGlyphFromASheetFrame)
{
    // A 32 × 16 sheet whose red and green give each pixel's x and y, with blue 7, as the corner
    // check below reads it.
    putPNG("Icons.png", 32, 16, 7);
    // One frame, "star", 8 × 6 at (4, 2) of the sheet.
    putFile("Icons.json",
            R"({"frames": {"star": {"frame": {"x":4,"y":2,"w":8,"h":6}, "sourceSize": {"w":8,"h":6}}},
                              "meta": {"version": "1.0"}})");
    const int32_t id = createFont(stringWithText(m_file.c_str()), 20);
    ASSERT_NE(id, 0);
    // U+E000 gets the "star" frame of the "Icons" sheet, drawn from offset (1, -2) and advancing
    // 12.
    EXPECT_TRUE(fontAddImage(id, 0xe000, stringWithText("Icons:star"), {1, -2}, 12));
    const GGGlyph* icon = fontForId(id)->glyph(0xe000);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width, 8);
    EXPECT_EQ(icon->height, 6);
    EXPECT_EQ(icon->xadvance, 12);
    // The frame's pixels, red = x and green = y of the page, are in the atlas.
    GGData* pixels = fontForId(id)->texture()->readPixels(0);
    ASSERT_NE(pixels, nullptr);
    const uint8_t* corner =
        pixels->bytes() +
        (static_cast<size_t>(icon->y) * fontForId(id)->texture()->imageWidth() + icon->x) * 4;
    // The glyph's top-left atlas pixel holds the sheet pixel at (4, 2), the frame's origin.
    EXPECT_EQ((std::array{corner[0], corner[1], corner[2]}), (std::array<uint8_t, 3>{4, 2, 7}));
    // Its bottom sits 2 below the baseline, 1 right of the pen.
    const GGTextLayout layout = layoutText(*fontForId(id), "\xEE\x80\x80", {});
    ASSERT_EQ(layout.glyphs.size(), 1u);
    EXPECT_EQ(layout.glyphs[0].x, 1);
    EXPECT_EQ(layout.glyphs[0].y, -2);

    LogCapture log;
    // Code point 0 fails, and so do a frame the sheet lacks, an id with no font behind it, and a
    // bitmap font's id.
    EXPECT_FALSE(fontAddImage(id, 0, stringWithText("Icons:star"), {}, 1));
    EXPECT_FALSE(fontAddImage(id, 'x', stringWithText("Icons:moon"), {}, 1));
    EXPECT_FALSE(fontAddImage(id + 1, 'x', stringWithText("Icons:star"), {}, 1));
    putTestFont("Mono", testFontControl());
    EXPECT_FALSE(
        fontAddImage(createFont(stringWithText("Mono"), 0), 'x', stringWithText("Icons:star"), {}, 1));
}

} // namespace
