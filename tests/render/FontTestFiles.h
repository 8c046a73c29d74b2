// What the font and text tests share: a small monospaced bitmap font made
// on the spot (every glyph 8 × 10 pixels, advancing 10, base 8, lines 12
// apart) on a scratch page, and the real fonts when they are present.
#pragma once

#include "SpriteSheetTestFiles.h"

#include "core/GGString.h"
#include "render/GGBitmapFont.h"
#include "render/GGFontCache.h"

#include <cstdlib>
#include <filesystem>
#include <string>

constexpr int32_t kTestAdvance = 10;
constexpr int32_t kTestLineHeight = 12;
constexpr int32_t kTestBase = 8;

// A char line of the test font for a code point, on a 16-column grid.
inline std::string testCharLine(int32_t id, int32_t slot, int32_t width = 8)
{
    return "char id=" + std::to_string(id) + " x=" + std::to_string((slot % 16) * 8) +
           " y=" + std::to_string((slot / 16) * 10) + " width=" + std::to_string(width) +
           " height=10 xoffset=0 yoffset=0 xadvance=" + std::to_string(kTestAdvance) + " page=0 chnl=15\n";
}

// Space (empty, advancing 10), the printable ASCII from '!' to '~' (leaving
// out '?' when asked) and the extra code points given; then the extra
// lines (a kerning section, say).
inline std::string testFontControl(std::initializer_list<int32_t> extra = {}, const std::string& tail = "",
                                   bool withQuestionMark = true)
{
    std::string chars;
    int32_t count = 1;
    chars += testCharLine(32, 0, 0);
    int32_t slot = 1;
    for (int32_t c = 33; c <= 126; ++c) {
        if (c == '?' && !withQuestionMark)
            continue;
        chars += testCharLine(c, slot++);
        ++count;
    }
    for (const int32_t c : extra) {
        chars += testCharLine(c, slot++);
        ++count;
    }
    return "info face=\"Test Mono\" size=10 bold=0\n"
           "common lineHeight=12 base=8 scaleW=128 scaleH=128 pages=1\n"
           "page id=0 file=\"Mono.png\"\n"
           "chars count=" +
           std::to_string(count) + "\n" + chars + tail;
}

// A TrueType file the machine has, or empty; the tests that need one skip
// without it.
inline std::string systemTrueTypeFile()
{
    for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"}) {
        if (std::filesystem::exists(path))
            return path;
    }
    return {};
}

// The exported fonts kept beside the repository, when they are there.
inline std::filesystem::path realWorldFonts()
{
    return std::filesystem::path(VELMORA_RENDER_IMAGES) / ".." / ".." / ".." / ".." / "shared" / "realworld" /
           "fonts";
}

class FontWorld : public RenderWorld {
  protected:
    GGBitmapFont* putTestFont(const std::string& name, const std::string& control)
    {
        putPNG(name + ".png", 128, 128);
        putFile(name + ".fnt", control);
        return bitmapFontNamed(stringWithText(name.c_str()));
    }
};
