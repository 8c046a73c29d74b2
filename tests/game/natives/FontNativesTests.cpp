// The font natives driven from scripts on the null graphics backend: the
// "baseLine" fontProps sets moves the glyphs of the texts laid out after it,
// and a TrueType font keeps that base when a new code point rebuilds its
// atlas.
#include "game/natives/GameStateNatives.h"

#include "core/GGString.h"
#include "render/GGBitmapFont.h"
#include "render/GGFontCache.h"
#include "render/GGTextSprite.h"
#include "render/SpriteSheetTestFiles.h"
#include "script/host/ScriptHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Mossy;

std::string g_error;

// Glyphs 8 x 10 advancing 10 for "a" and "b", the base 8 pixels below the
// line's top.
constexpr const char* kMonoControl = "info face=\"Mono\" size=10\n"
                                     "common lineHeight=12 base=8 scaleW=128 scaleH=16 pages=1\n"
                                     "page id=0 file=\"Mono.png\"\nchars count=2\n"
                                     "char id=97 x=0 y=0 width=8 height=10 xoffset=0 yoffset=0 xadvance=10\n"
                                     "char id=98 x=8 y=0 width=8 height=10 xoffset=0 yoffset=0 xadvance=10\n";

constexpr const char* kSystemTrueType = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontNatives : public RenderWorld {
  protected:
    void SetUp() override
    {
        RenderWorld::SetUp();
        g_error.clear();
        m_host = std::make_unique<ScriptHost>(0);
        m_host->vm().handlers().runtimeError = [](Thread*, const char* message, const char*, int) {
            g_error = message;
        };
        registerGameStateNatives(m_host->vm());
    }
    void TearDown() override
    {
        m_host.reset();
        RenderWorld::TearDown();
    }

    // Runs the text and answers what it returned as an integer.
    int32_t run(const std::string& text)
    {
        GGMossyRef* result = m_host->execText(text.c_str(), {.name = "test"});
        return result ? result->intValue() : 0;
    }
    // The bottom edge of each glyph of the text as the font lays it out now.
    static std::vector<float> glyphBottoms(GGBitmapFont* font, const char* text)
    {
        const GGTextSprite* sprite = GGTextSprite::make(font, stringWithText(text), 0);
        std::vector<float> bottoms;
        for (int32_t k = 0; k < sprite->quadCount(); ++k)
            bottoms.push_back(sprite->quadPositions()[static_cast<size_t>(8 * k + 1)]);
        return bottoms;
    }

    std::unique_ptr<ScriptHost> m_host;
};

TEST_F(FontNatives, BaseLineMovesTheGlyphsOfTextsLaidOutAfterIt)
{
    putPNG("Mono.png", 128, 16);
    putFile("Mono.fnt", kMonoControl);
    const int32_t id = run("return createFont(\"Mono\")");
    ASSERT_NE(id, 0);
    GGBitmapFont* font = fontForId(id);
    const std::vector<float> before = glyphBottoms(font, "ab");
    ASSERT_EQ(before.size(), 2u);
    const GGPoint size = GGTextSprite::make(font, stringWithText("ab"), 0)->size();

    run("fontProps(" + std::to_string(id) + ", {baseLine = 11})");
    EXPECT_EQ(g_error, "");
    EXPECT_EQ(font->base(), 11);
    // Three pixels further from the line's top: the glyphs sit three higher
    // (y grows upwards), and the text keeps its size.
    const std::vector<float> after = glyphBottoms(font, "ab");
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], before[0] + 3);
    EXPECT_EQ(after[1], before[1] + 3);
    const GGPoint sizeAfter = GGTextSprite::make(font, stringWithText("ab"), 0)->size();
    EXPECT_EQ(sizeAfter.x, size.x);
    EXPECT_EQ(sizeAfter.y, size.y);
}

TEST_F(FontNatives, TrueTypeRebuildKeepsTheBaseAScriptSet)
{
    if (!std::filesystem::exists(kSystemTrueType))
        GTEST_SKIP() << "no TrueType file on this machine";
    const std::string font =
        std::to_string(run(std::string("return createFont(\"") + kSystemTrueType + "\", 16)"));
    ASSERT_NE(font, "0");
    GGBitmapFont* trueType = fontForId(std::stoi(font));
    const int32_t ownBase = trueType->base();
    run("fontProps(" + font + ", {baseLine = " + std::to_string(ownBase + 9) + "})");
    EXPECT_EQ(g_error, "");
    const GGGraphicsTexture* atlas = trueType->texture();

    // A code point above 255 is not in the first atlas.
    glyphBottoms(trueType, "\xCE\xBB");
    ASSERT_NE(trueType->texture(), atlas) << "the atlas was not rebuilt";
    EXPECT_EQ(trueType->base(), ownBase + 9);
    EXPECT_EQ(trueType->ownBase(), ownBase);
}

} // namespace
