// The alphabet is a table of 8 rows of 5 cells each ('#' ink, '.' clear).
// Accented lower-case letters are built from their base letter and a mark
// drawn in the two rows above the x-height, so the French lines the game
// shows need no extra drawing.
#include "PixelFont.h"

#include "Output.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace gencontent {

namespace {

// Every glyph is drawn on this 5 x 8 grid, and row 7 lies below the base line that buildPixelFont
// sets.
constexpr int kCols = 5;
constexpr int kRows = 8;

// parseRows does not reject malformed art: extra rows or columns fall off the grid and missing
// ones stay clear.
struct GlyphArt {
    int code;
    const char* rows; // 8 groups of 5 cells separated by spaces
};

constexpr GlyphArt kGlyphs[] = {
    {'!', "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#.. ....."},
    {'"', ".#.#. .#.#. ..... ..... ..... ..... ..... ....."},
    {'#', ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#. ....."},
    {'$', "..#.. .#### #.#.. .###. ..#.# ####. ..#.. ....."},
    {'%', "##... ##..# ...#. ..#.. .#... #..## ...## ....."},
    {'&', ".##.. #..#. #.#.. .#... #.#.# #..#. .##.# ....."},
    {'\'', "..#.. ..#.. ..... ..... ..... ..... ..... ....."},
    {'(', "...#. ..#.. .#... .#... .#... ..#.. ...#. ....."},
    {')', ".#... ..#.. ...#. ...#. ...#. ..#.. .#... ....."},
    {'*', "..... ..#.. #.#.# .###. #.#.# ..#.. ..... ....."},
    {'+', "..... ..#.. ..#.. ##### ..#.. ..#.. ..... ....."},
    {',', "..... ..... ..... ..... ..... ..#.. ..#.. .#..."},
    {'-', "..... ..... ..... ##### ..... ..... ..... ....."},
    {'.', "..... ..... ..... ..... ..... ..... ..#.. ....."},
    {'/', "....# ...#. ...#. ..#.. .#... .#... #.... ....."},
    {'0', ".###. #...# #..## #.#.# ##..# #...# .###. ....."},
    {'1', "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###. ....."},
    {'2', ".###. #...# ....# ...#. ..#.. .#... ##### ....."},
    {'3', "####. ....# ....# .###. ....# ....# ####. ....."},
    {'4', "...#. ..##. .#.#. #..#. ##### ...#. ...#. ....."},
    {'5', "##### #.... ####. ....# ....# #...# .###. ....."},
    {'6', "..##. .#... #.... ####. #...# #...# .###. ....."},
    {'7', "##### ....# ...#. ..#.. .#... .#... .#... ....."},
    {'8', ".###. #...# #...# .###. #...# #...# .###. ....."},
    {'9', ".###. #...# #...# .#### ....# ...#. .##.. ....."},
    {':', "..... ..... ..#.. ..... ..... ..#.. ..... ....."},
    {';', "..... ..... ..#.. ..... ..... ..#.. ..#.. .#..."},
    {'<', "...#. ..#.. .#... #.... .#... ..#.. ...#. ....."},
    {'=', "..... ..... ##### ..... ##### ..... ..... ....."},
    {'>', ".#... ..#.. ...#. ....# ...#. ..#.. .#... ....."},
    {'?', ".###. #...# ....# ...#. ..#.. ..... ..#.. ....."},
    {'@', ".###. #...# #.### #.#.# #.### #.... .###. ....."},
    {'A', "..#.. .#.#. #...# #...# ##### #...# #...# ....."},
    {'B', "####. #...# #...# ####. #...# #...# ####. ....."},
    {'C', ".###. #...# #.... #.... #.... #...# .###. ....."},
    {'D', "###.. #..#. #...# #...# #...# #..#. ###.. ....."},
    {'E', "##### #.... #.... ####. #.... #.... ##### ....."},
    {'F', "##### #.... #.... ####. #.... #.... #.... ....."},
    {'G', ".###. #...# #.... #.### #...# #...# .#### ....."},
    {'H', "#...# #...# #...# ##### #...# #...# #...# ....."},
    {'I', ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###. ....."},
    {'J', "..### ...#. ...#. ...#. ...#. #..#. .##.. ....."},
    {'K', "#...# #..#. #.#.. ##... #.#.. #..#. #...# ....."},
    {'L', "#.... #.... #.... #.... #.... #.... ##### ....."},
    {'M', "#...# ##.## #.#.# #.#.# #...# #...# #...# ....."},
    {'N', "#...# #...# ##..# #.#.# #..## #...# #...# ....."},
    {'O', ".###. #...# #...# #...# #...# #...# .###. ....."},
    {'P', "####. #...# #...# ####. #.... #.... #.... ....."},
    {'Q', ".###. #...# #...# #...# #.#.# #..#. .##.# ....."},
    {'R', "####. #...# #...# ####. #.#.. #..#. #...# ....."},
    {'S', ".#### #.... #.... .###. ....# ....# ####. ....."},
    {'T', "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ....."},
    {'U', "#...# #...# #...# #...# #...# #...# .###. ....."},
    {'V', "#...# #...# #...# #...# #...# .#.#. ..#.. ....."},
    {'W', "#...# #...# #...# #.#.# #.#.# #.#.# .#.#. ....."},
    {'X', "#...# #...# .#.#. ..#.. .#.#. #...# #...# ....."},
    {'Y', "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#.. ....."},
    {'Z', "##### ....# ...#. ..#.. .#... #.... ##### ....."},
    {'[', ".###. .#... .#... .#... .#... .#... .###. ....."},
    {'\\', "#.... .#... .#... ..#.. ...#. ...#. ....# ....."},
    {']', ".###. ...#. ...#. ...#. ...#. ...#. .###. ....."},
    {'^', "..#.. .#.#. #...# ..... ..... ..... ..... ....."},
    {'_', "..... ..... ..... ..... ..... ..... ..... #####"},
    {'`', ".#... ..#.. ..... ..... ..... ..... ..... ....."},
    {'a', "..... ..... .###. ....# .#### #...# .#### ....."},
    {'b', "#.... #.... ####. #...# #...# #...# ####. ....."},
    {'c', "..... ..... .###. #.... #.... #.... .###. ....."},
    {'d', "....# ....# .#### #...# #...# #...# .#### ....."},
    {'e', "..... ..... .###. #...# ##### #.... .###. ....."},
    {'f', "..##. .#... .#... ###.. .#... .#... .#... ....."},
    {'g', "..... ..... .#### #...# #...# .#### ....# .###."},
    {'h', "#.... #.... ####. #...# #...# #...# #...# ....."},
    {'i', "..#.. ..... .##.. ..#.. ..#.. ..#.. .###. ....."},
    {'j', "...#. ..... ..##. ...#. ...#. ...#. #..#. .##.."},
    {'k', "#.... #.... #..#. #.#.. ##... #.#.. #..#. ....."},
    {'l', ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###. ....."},
    {'m', "..... ..... ##.#. #.#.# #.#.# #.#.# #.#.# ....."},
    {'n', "..... ..... ####. #...# #...# #...# #...# ....."},
    {'o', "..... ..... .###. #...# #...# #...# .###. ....."},
    {'p', "..... ..... ####. #...# #...# ####. #.... #...."},
    {'q', "..... ..... .#### #...# #...# .#### ....# ....#"},
    {'r', "..... ..... #.##. ##..# #.... #.... #.... ....."},
    {'s', "..... ..... .#### #.... .###. ....# ####. ....."},
    {'t', ".#... .#... ###.. .#... .#... .#..# ..##. ....."},
    {'u', "..... ..... #...# #...# #...# #..## .##.# ....."},
    {'v', "..... ..... #...# #...# #...# .#.#. ..#.. ....."},
    {'w', "..... ..... #...# #...# #.#.# #.#.# .#.#. ....."},
    {'x', "..... ..... #...# .#.#. ..#.. .#.#. #...# ....."},
    {'y', "..... ..... #...# #...# #...# .#### ....# .###."},
    {'z', "..... ..... ##### ...#. ..#.. .#... ##### ....."},
    {'{', "...#. ..#.. ..#.. .#... ..#.. ..#.. ...#. ....."},
    {'|', "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#.."},
    {'}', ".#... ..#.. ..#.. ...#. ..#.. ..#.. .#... ....."},
    {'~', "..... ..... .#... #.#.# ...#. ..... ..... ....."},
};

// A mark drawn in rows 0 and 1 over a lower-case letter.
struct Accent {
    int code;
    // base must be a code present in kGlyphs, because its art is looked up there by artFor.
    int base;
    const char* mark; // 2 groups of 5 cells
};

// Each entry reuses its base letter's art, so changing a base glyph also changes its accented
// forms.
constexpr Accent kAccents[] = {
    {0xE0, 'a', ".#... ..#.."}, {0xE2, 'a', "..#.. .#.#."}, {0xE7, 'c', "..... ....."},
    {0xE8, 'e', ".#... ..#.."}, {0xE9, 'e', "...#. ..#.."}, {0xEA, 'e', "..#.. .#.#."},
    {0xEB, 'e', ".#.#. ....."}, {0xEE, 'i', "..#.. .#.#."}, {0xEF, 'i', ".#.#. ....."},
    {0xF4, 'o', "..#.. .#.#."}, {0xF9, 'u', ".#... ..#.."}, {0xFB, 'u', "..#.. .#.#."},
};

using Cells = std::array<std::array<bool, kCols>, kRows>;

// Each space moves to the next row and resets the column, starting at firstRow, and cells past 8
// rows or 5 columns are ignored. Both '#' and '.' are written, so text laid over existing cells
// replaces whole rows rather than adding ink.
Cells parseRows(const char* text, int firstRow, Cells cells = {})
{
    int row = firstRow, col = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == ' ') {
            ++row;
            col = 0;
            continue;
        }
        if (row < kRows && col < kCols)
            cells[row][col] = *p == '#';
        ++col;
    }
    return cells;
}

// A linear search that returns nullptr when the code has no art.
const char* artFor(int code)
{
    for (const GlyphArt& g : kGlyphs)
        if (g.code == code)
            return g.rows;
    return nullptr;
}

struct Drawn {
    int code;
    Cells cells;
};

// Plain glyphs come first, then accented ones in table order; buildPixelFont lays out cells in
// this order and sorts the metrics afterwards.
std::vector<Drawn> allGlyphs()
{
    std::vector<Drawn> out;
    for (const GlyphArt& g : kGlyphs)
        out.push_back({g.code, parseRows(g.rows, 0)});
    for (const Accent& a : kAccents) {
        Cells cells = parseRows(artFor(a.base), 0);
        // The dot of the i goes; the mark takes its place.
        cells[0] = {};
        cells[1] = {};
        // The mark's two rows are parsed over the cleared copy, so an all-clear mark leaves rows 0
        // and 1 empty.
        cells = parseRows(a.mark, 0, cells);
        // Row 7 of the base c is empty, so setting cells 1 and 2 there adds to the letter without
        // overlapping it.
        if (a.code == 0xE7) { // c cedilla: a hook below the letter
            cells[7][2] = true;
            cells[7][1] = true;
        }
        out.push_back({a.code, cells});
    }
    return out;
}

} // namespace

PixelFontPage buildPixelFont(int scale, Rgba ink, Rgba outline)
{
    const std::vector<Drawn> glyphs = allGlyphs();
    // Each cell is the scaled glyph grid plus a 1-pixel border on every side for the outline,
    // which makes 17 x 26 pixels at scale 3.
    const int cellW = kCols * scale + 2;
    const int cellH = kRows * scale + 2;
    // Cells are 2 pixels apart with a 2-pixel margin, and as many fit per row as keep the page at
    // most 512 wide. At scale 3 that is 510 / 19 = 26 cells and a page 496 wide. A single cell
    // wider than that still gets one per row.
    const int perRow = std::max(1, (512 - 2) / (cellW + 2));
    const int count = static_cast<int>(glyphs.size()) + 1; // the space has no picture
    // Rows round up, so 30 entries at 26 per row need 2 rows.
    const int rows = (count + perRow - 1) / perRow;
    PixelFontPage font;
    font.page = Canvas(perRow * (cellW + 2) + 2, rows * (cellH + 2) + 2);
    // size is the full grid height and lineHeight adds two scaled rows of leading. base, 7 * scale
    // + 1, is the top of row 7 counted from the cell top including its border, which is 22 at
    // scale 3.
    font.size = kRows * scale;
    font.lineHeight = (kRows + 2) * scale;
    font.base = 7 * scale + 1;
    // The space has no rectangle and only advances, by 4 * scale (12 at scale 3).
    font.glyphs.push_back({' ', 0, 0, 0, 0, 0, 0, 4 * scale});
    int index = 0;
    for (const Drawn& glyph : glyphs) {
        const int ox = 2 + (index % perRow) * (cellW + 2);
        const int oy = 2 + (index / perRow) * (cellH + 2);
        // index counts laid-out glyphs only, so the first glyph sits at (2, 2).
        ++index;
        // All outline squares go down before any ink, so a neighbouring outline square never
        // covers ink that is already drawn.
        for (int pass = 0; pass < 2; ++pass)
            for (int r = 0; r < kRows; ++r)
                for (int c = 0; c < kCols; ++c) {
                    if (!glyph.cells[r][c])
                        continue;
                    // The + 1 skips the cell border, so the outline square, 1 pixel larger on each
                    // side, stays inside the cell.
                    const int px = ox + 1 + c * scale;
                    const int py = oy + 1 + r * scale;
                    if (pass == 0)
                        font.page.fillRect(px - 1, py - 1, px + scale + 1, py + scale + 1, outline);
                    else
                        font.page.fillRect(px, py, px + scale, py + scale, ink);
                }
        // Every glyph records its whole cell with zero offsets, so all glyphs share one base line.
        // At scale 3 the advance is 18 against a 17-pixel cell, leaving 3 pixels between the ink
        // of neighbouring letters and 1 pixel between their outlines.
        font.glyphs.push_back({glyph.code, ox, oy, cellW, cellH, 0, 0, (kCols + 1) * scale});
    }
    // The metrics are sorted by code, which is the order they are written in the control file.
    std::sort(font.glyphs.begin(), font.glyphs.end(),
              [](const FontGlyph& a, const FontGlyph& b) { return a.code < b.code; });
    return font;
}

std::string fontControlText(const PixelFontPage& font, const std::string& face)
{
    // The control text follows the BMFont text layout: info, common, page and chars lines, then
    // one char line per glyph.
    std::string out = "info face=\"" + face + "\" size=" + std::to_string(font.size) + "\n";
    out += "common lineHeight=" + std::to_string(font.lineHeight) + " base=" + std::to_string(font.base) +
           " scaleW=" + std::to_string(font.page.width()) + " scaleH=" + std::to_string(font.page.height()) +
           " pages=1\n";
    // The page file is the face plus .png, the same name writePixelFont gives the picture.
    out += "page id=0 file=\"" + face + ".png\"\n";
    // The count includes the space.
    out += "chars count=" + std::to_string(font.glyphs.size()) + "\n";
    for (const FontGlyph& g : font.glyphs)
        out += "char id=" + std::to_string(g.code) + " x=" + std::to_string(g.x) +
               " y=" + std::to_string(g.y) + " width=" + std::to_string(g.width) +
               " height=" + std::to_string(g.height) + " xoffset=" + std::to_string(g.xoffset) +
               " yoffset=" + std::to_string(g.yoffset) + " xadvance=" + std::to_string(g.xadvance) +
               " page=0\n";
    return out;
}

bool writePixelFont(const std::filesystem::path& folder, const std::string& name, int scale)
{
    // The picture is written first, and && skips the .fnt file when that write fails.
    const PixelFontPage font = buildPixelFont(scale, {250, 236, 200, 255}, {30, 20, 24, 255});
    return writePng(folder / (name + ".png"), font.page) &&
           writeText(folder / (name + ".fnt"), fontControlText(font, name));
}

} // namespace gencontent
