// The game's own bitmap font: a 5 x 8 pixel alphabet (7 rows above the
// base line, one below for descenders) drawn here, enlarged and outlined,
// and written as a .fnt control file beside its .png page.
#pragma once

#include "Canvas.h"

#include <filesystem>
#include <string>
#include <vector>

namespace gencontent {

struct FontGlyph {
    int code = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int xoffset = 0, yoffset = 0, xadvance = 0;
};

struct PixelFontPage {
    Canvas page;
    std::vector<FontGlyph> glyphs;
    int lineHeight = 0;
    int base = 0;
    int size = 0;
};

// Every glyph the font has, at `scale` screen pixels per font pixel, in a
// page at most 512 pixels wide.
PixelFontPage buildPixelFont(int scale, Rgba ink, Rgba outline);
std::string fontControlText(const PixelFontPage& font, const std::string& face);
bool writePixelFont(const std::filesystem::path& folder, const std::string& name, int scale);

} // namespace gencontent
