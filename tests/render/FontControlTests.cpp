// The ".fnt" reader on its own: the patterns of lines 1, 2 and 4, the eight
// fields of a char line, counts that do not match the lines, the kerning
// section, and the real exported fonts.
#include "FontTestFiles.h"

#include "render/GGFontControl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// The three header lines that parse. Each case below appends its own chars and char lines, or
// breaks one of these.
constexpr const char* kHead = "info face=\"Plain\" size=16\n"
                              "common lineHeight=19 base=12\n"
                              "page id=0 file=\"Plain.png\"\n";

TEST(FontControl, RefusesLinesThatDoNotMatch)
{
    struct Case {
        const char* name;
        std::string text;
    };
    // Each case breaks one rule and must make the whole parse fail. The last case shows that a
    // counted line that is not a char line is refused rather than skipped.
    const Case cases[] = {
        {"face without quotes",
         "info face=Plain size=16\ncommon lineHeight=19 base=12\npage\nchars count=0\n"},
        {"face with a dot",
         "info face=\"Pl.ain\" size=16\ncommon lineHeight=19 base=12\npage\nchars count=0\n"},
        {"no size", "info face=\"Plain\"\ncommon lineHeight=19 base=12\npage\nchars count=0\n"},
        {"no base", "info face=\"Plain\" size=16\ncommon lineHeight=19\npage\nchars count=0\n"},
        {"no chars line",
         std::string(kHead) + "char id=65 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n"},
        {"three lines", "info face=\"Plain\" size=16\ncommon lineHeight=19 base=12\npage\n"},
        {"char without xadvance",
         std::string(kHead) + "chars count=1\nchar id=65 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0\n"},
        {"char without x",
         std::string(kHead) +
             "chars count=1\nchar id=65 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n"},
        {"counted line is kerning", std::string(kHead) +
                                        "chars count=2\nchar id=65 x=0 y=0 width=1 height=1 xoffset=0 "
                                        "yoffset=0 xadvance=1\nkernings count=0\n"},
    };
    // parseFontControl's result tests false when the text is refused.
    for (const Case& c : cases)
        EXPECT_FALSE(parseFontControl(c.text)) << c.name;
}

TEST(FontControl, ReadsEveryFieldOfACharLine)
{
    // Uses \r\n line endings, runs of spaces between fields, and trailing page and chnl fields;
    // all of these are accepted.
    const auto control = parseFontControl(
        std::string(kHead) + "chars count=1\r\nchar id=65   x=1  y=2 width=3 height=4 xoffset=-5 "
                             "yoffset=6 xadvance=7 page=0 chnl=15\r\n");
    ASSERT_TRUE(control);
    EXPECT_EQ(control->size, 16);
    EXPECT_EQ(control->lineHeight, 19);
    EXPECT_EQ(control->base, 12);
    ASSERT_EQ(control->glyphs.size(), 1u);
    const GGGlyph& glyph = control->glyphs[0];
    // Compares all eight char fields in one go, including a negative xoffset.
    EXPECT_EQ((std::array{glyph.codePoint, glyph.x, glyph.y, glyph.width, glyph.height, glyph.xoffset,
                          glyph.yoffset, glyph.xadvance}),
              (std::array{65, 1, 2, 3, 4, -5, 6, 7}));
    EXPECT_FALSE(control->hasKerning);
}

TEST(FontControl, CountsAreNotTrusted)
{
    const std::string oneChar = "char id=65 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1\n";
    struct Case {
        const char* name;
        std::string body;
        size_t glyphs;
        bool hasKerning;
        size_t kernings;
    };
    // The counts are limits, not promises. A negative count reads nothing, and a count past the
    // end stops at the last matching line. A kernings line with count -1 still sets hasKerning.
    // With a char count one short, the extra char line is left unread and, not being a kernings
    // line, no kerning section follows.
    const Case cases[] = {
        {"negative char count", "chars count=-1\n", 0, false, 0},
        {"char count past the end", "chars count=9\n" + oneChar + oneChar, 2, false, 0},
        {"negative kerning count", "chars count=1\n" + oneChar + "kernings count=-1\n", 1, true, 0},
        {"kerning count past the end",
         "chars count=1\n" + oneChar + "kernings count=5\nkerning first=65 second=66 amount=-2\n", 1, true,
         1},
        {"kerning stops at a line that does not match",
         "chars count=1\n" + oneChar +
             "kernings count=3\nkerning first=65 second=66 amount=-2\nkerning first=1\n"
             "kerning first=66 second=65 amount=1\n",
         1, true, 1},
        {"a char count one short leaves the last line", "chars count=1\n" + oneChar + oneChar, 1, false, 0},
    };
    for (const Case& c : cases) {
        const auto control = parseFontControl(std::string(kHead) + c.body);
        ASSERT_TRUE(control) << c.name;
        EXPECT_EQ(control->glyphs.size(), c.glyphs) << c.name;
        EXPECT_EQ(control->hasKerning, c.hasKerning) << c.name;
        EXPECT_EQ(control->kernings.size(), c.kernings) << c.name;
    }
}

// Reads the whole file as bytes, so \r\n endings reach the parser as they are in the file.
std::string readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FontControl, ReadsTheExportedFontsAsTheRulesSay)
{
    const std::filesystem::path folder = realWorldFonts();
    // Only font16.fnt is checked before skipping. The other three files are taken to be beside it.
    if (!std::filesystem::exists(folder / "font16.fnt"))
        GTEST_SKIP() << "no exported fonts at " << folder;
    // The face name lacks its quotes.
    EXPECT_FALSE(parseFontControl(readAll(folder / "PressStart2P.fnt")));

    // 94 char lines under a count of 93: the last one ("A") is never read,
    // and as it is no kernings line, the "kernings count=-1" after it is
    // not reached either.
    const auto font16 = parseFontControl(readAll(folder / "font16.fnt"));
    ASSERT_TRUE(font16);
    // The last char line is left out by the short count of 93.
    EXPECT_EQ(font16->glyphs.size(), 93u);
    EXPECT_TRUE(std::none_of(font16->glyphs.begin(), font16->glyphs.end(),
                             [](const GGGlyph& glyph) { return glyph.codePoint == 'A'; }));
    EXPECT_FALSE(font16->hasKerning);

    const auto lsans = parseFontControl(readAll(folder / "lsans-15.fnt"));
    ASSERT_TRUE(lsans);
    EXPECT_EQ(lsans->glyphs.size(), 168u);
    EXPECT_EQ(lsans->kernings.size(), 73u);
    EXPECT_EQ(lsans->lineHeight, 18);

    const auto dejavu = parseFontControl(readAll(folder / "dejavu.fnt"));
    ASSERT_TRUE(dejavu);
    // A negative size in the file is kept as it stands.
    EXPECT_EQ(dejavu->size, -16);
    EXPECT_EQ(dejavu->glyphs.size(), 1111u);
}

} // namespace
