// Procedural pictures for "The Keeper's Light". Everything is drawn from
// rectangles, ellipses and polygons with a little grain; sizes and places
// match the room files in content/demo/Rooms (room y = 360 - picture row).
#include "Art.h"

#include "PixelFont.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gencontent {

namespace {

// Every room layer is 360 rows tall; with room y = 360 - picture row, the quay kerb's top row 228
// sits at room y 132.
constexpr int kRoomHeight = 360;

// The dusk palette the three rooms share.
constexpr Rgba kSkyTop{29, 24, 56, 255};
constexpr Rgba kSkyGlow{224, 133, 90, 255};
constexpr Rgba kSeaFar{46, 70, 104, 255};
constexpr Rgba kSeaNear{24, 40, 66, 255};
constexpr Rgba kStone{112, 106, 112, 255};
constexpr Rgba kStoneDark{70, 64, 74, 255};
constexpr Rgba kWood{110, 72, 46, 255};
constexpr Rgba kWoodDark{66, 42, 30, 255};
constexpr Rgba kIron{40, 40, 48, 255};
constexpr Rgba kLampGlow{255, 214, 130, 255};
constexpr Rgba kWhiteWash{214, 208, 196, 255};
constexpr Rgba kRed{160, 52, 48, 255};
// All channels zero: the fill of every room layer, and what is written into sprites to punch
// see-through holes.
constexpr Rgba kClear{0, 0, 0, 0};

void stars(Canvas& c, int x0, int y0, int x1, int y1, int count, uint32_t seed)
{
    for (int i = 0; i < count; ++i) {
        const int x = x0 + static_cast<int>(hashNoise(i, 1, seed) * static_cast<float>(x1 - x0));
        const int y = y0 + static_cast<int>(hashNoise(i, 2, seed) * static_cast<float>(y1 - y0));
        const auto a = static_cast<uint8_t>(120 + hashNoise(i, 3, seed) * 135);
        c.blend(x, y, {255, 250, 230, a});
    }
}

void seaBand(Canvas& c, int x0, int x1, int y0, int y1, uint32_t seed)
{
    c.verticalGradient(x0, y0, x1, y1, kSeaFar, kSeaNear);
    // Short light dashes, denser near the horizon, are the waves.
    for (int y = y0 + 2; y < y1; y += 3)
        for (int x = x0; x < x1; x += 7) {
            // Candidate dashes sit every 3 rows and 7 columns; only those whose noise exceeds 0.55
            // are drawn, one row high at alpha 60 and 3 to 12 pixels long (3 + noise * 9
            // truncated).
            if (hashNoise(x, y, seed) > 0.55f) {
                const int length = 3 + static_cast<int>(hashNoise(x, y, seed + 1) * 9);
                c.fillRect(x, y, x + length, y + 1, {200, 170, 150, 60});
            }
        }
}

void sky(Canvas& c, int x0, int x1, int y0, int y1, uint32_t seed)
{
    // Stars fill the band's upper half, one per 6 columns: the quay's 960-wide sky ending at row
    // 206 gets 160 stars in rows 0 to 102.
    c.verticalGradient(x0, y0, x1, y1, kSkyTop, kSkyGlow);
    stars(c, x0, y0, x1, y0 + (y1 - y0) / 2, (x1 - x0) / 6, seed);
    // Long thin clouds lit from below.
    for (int i = 0; i < 6; ++i) {
        // Each cloud's centre row lies between 35% and 80% of the band height; a dark wide ellipse
        // goes first and a paler one 10 right and 2 down over it.
        const float cx = x0 + hashNoise(i, 7, seed) * static_cast<float>(x1 - x0);
        const float cy = y0 + (0.35f + hashNoise(i, 8, seed) * 0.45f) * static_cast<float>(y1 - y0);
        c.fillEllipse(cx, cy, 60 + hashNoise(i, 9, seed) * 70, 5, {120, 80, 100, 120});
        c.fillEllipse(cx + 10, cy + 2, 50, 3, {240, 160, 120, 90});
    }
}

// Fills the whole box with the mortar tone (0.6 of base), then lays bw x bh bricks over it, each
// inset one pixel at left and top so the mortar shows as lines.
void bricks(Canvas& c, int x0, int y0, int x1, int y1, Rgba base, int bw, int bh, uint32_t seed)
{
    c.fillRect(x0, y0, x1, y1, shade(base, 0.6f));
    for (int row = 0, y = y0; y < y1; ++row, y += bh) {
        // Odd rows start half a brick to the left: with bw 20, row 1 starts at x0 - 10; the max
        // and min below cut the partial bricks to the box.
        const int shift = (row % 2) * bw / 2;
        for (int x = x0 - shift; x < x1; x += bw) {
            // Each brick gets its own tone, 0.85 to 1.15 of base, from the noise at its corner.
            const float k = 0.85f + hashNoise(x, y, seed) * 0.3f;
            c.fillRect(std::max(x + 1, x0), y + 1, std::min(x + bw, x1), std::min(y + bh, y1),
                       shade(base, k));
        }
    }
    c.grain(x0, y0, x1, y1, 0.06f, seed + 11);
}

void planks(Canvas& c, int x0, int y0, int x1, int y1, Rgba base, int ph, uint32_t seed)
{
    // One strip per ph rows, toned by noise that depends only on y, so a plank is one shade; its
    // top row is darkened to 0.55 as the gap, and the last strip is cut at y1.
    for (int y = y0; y < y1; y += ph) {
        c.fillRect(x0, y, x1, std::min(y + ph, y1), shade(base, 0.85f + hashNoise(0, y, seed) * 0.3f));
        c.fillRect(x0, y, x1, y + 1, shade(base, 0.55f));
    }
    c.grain(x0, y0, x1, y1, 0.08f, seed);
}

void cobbles(Canvas& c, int x0, int y0, int x1, int y1, uint32_t seed)
{
    c.fillRect(x0, y0, x1, y1, kStoneDark);
    // Rows are 9 apart; the 6-pixel offset follows the parity of y / 9 counted from 0, not from
    // y0: with y0 236 (236 / 9 = 26) the first row starts at x0, the next at x0 + 6.
    for (int y = y0; y < y1; y += 9)
        for (int x = x0 + ((y / 9) % 2) * 6; x < x1; x += 13) {
            const float k = 0.8f + hashNoise(x, y, seed) * 0.4f;
            // Each cobble is an ellipse of radii 6 x 3.6 centred in its 13 x 9 cell, toned 0.8 to
            // 1.2 of kStone over the dark fill.
            c.fillEllipse(static_cast<float>(x) + 6, static_cast<float>(y) + 4, 6, 3.6f, shade(kStone, k));
        }
    c.grain(x0, y0, x1, y1, 0.05f, seed + 3);
}

// Text in the game's pixel font at one pixel per font pixel, for signs.
void pixelText(Canvas& c, const std::string& text, int x, int y, Rgba ink)
{
    // The font page is rebuilt on every call, at scale 1 with ink on kClear.
    const PixelFontPage font = buildPixelFont(1, ink, kClear);
    int pen = x;
    for (const char ch : text) {
        // Linear search for each character's glyph; a character with no glyph is skipped and the
        // pen does not move.
        for (const FontGlyph& g : font.glyphs) {
            if (g.code != static_cast<unsigned char>(ch))
                continue;
            for (int gy = 0; gy < g.height; ++gy)
                for (int gx = 0; gx < g.width; ++gx)
                    c.blend(pen + gx, y + gy, font.page.pixel(g.x + gx, g.y + gy));
            pen += g.xadvance;
            break;
        }
    }
}

// Assumes 6 pixels per character less one trailing gap, not the glyphs' xadvance: "KEEPER" gives
// 35, so signBoard starts it at (72 - 35) / 2 = 18; "GARDIEN" gives 41 and starts at 15.
int pixelTextWidth(const std::string& text) { return static_cast<int>(text.size()) * 6 - 1; }

Canvas signBoard(const std::string& text)
{
    // A 72 x 20 board with a 2-pixel dark frame; the text starts at row 5.
    Canvas c(72, 20);
    c.fillRect(0, 0, 72, 20, kWoodDark);
    c.fillRect(2, 2, 70, 18, kWood);
    c.grain(2, 2, 70, 18, 0.1f, 5);
    pixelText(c, text, (72 - pixelTextWidth(text)) / 2, 5, {245, 226, 170, 255});
    return c;
}

void lantern(Canvas& c, int cx, int top)
{
    // cx is the centre column, top the first row: a 3-row cap, a 13-row glow body split by a
    // 2-pixel bar, a base ending at top + 19, then a faint halo of radius 22 over it all.
    c.fillRect(cx - 6, top, cx + 6, top + 3, kIron);
    c.fillRect(cx - 5, top + 3, cx + 5, top + 16, kLampGlow);
    c.fillRect(cx - 1, top + 3, cx + 1, top + 16, kIron);
    c.fillRect(cx - 6, top + 16, cx + 6, top + 19, kIron);
    c.fillEllipse(static_cast<float>(cx), static_cast<float>(top) + 9, 22, 22, {255, 214, 130, 40});
}

// A wooden door of w x h with iron bands; `open` shows the dark doorway with
// the door swung inwards as a thin edge.
Canvas door(int w, int h, bool open)
{
    // The whole canvas starts as iron, so a 3-pixel frame remains at left, top and right; the
    // bottom edge has none.
    Canvas c(w, h);
    c.fillRect(0, 0, w, h, kIron);
    if (open) {
        // The doorway, then a 6-pixel wood strip at the left as the door's edge and a faint warm
        // glow near the floor.
        c.fillRect(3, 3, w - 3, h, {18, 14, 20, 255});
        c.fillRect(3, 3, 9, h, kWoodDark);
        c.fillEllipse(static_cast<float>(w) / 2, static_cast<float>(h) - 12, 10, 30, {255, 214, 130, 50});
        return c;
    }
    planks(c, 3, 3, w - 3, h, kWood, 6, 21);
    // Dark board lines every 9 pixels from x 12, iron bands at a quarter and three quarters of the
    // height, and a knob 9 in from the right at mid height.
    for (int x = 3 + 9; x < w - 3; x += 9)
        c.fillRect(x, 3, x + 1, h, kWoodDark);
    c.fillRect(3, h / 4, w - 3, h / 4 + 3, kIron);
    c.fillRect(3, 3 * h / 4, w - 3, 3 * h / 4 + 3, kIron);
    c.fillEllipse(static_cast<float>(w) - 9, static_cast<float>(h) / 2, 2.5f, 2.5f, {200, 170, 90, 255});
    return c;
}

} // namespace

// Adds the quay's three 960 x 360 layers (back, bg, front) and its loose sprites to the sheet
// under the names passed to sheet.add.
void drawQuay(SheetBuilder& sheet)
{
    constexpr int W = 960;
    Canvas back(W, kRoomHeight, kClear);
    // The sky ends at row 206, the horizon; the island polygon's ends and the sea band start on
    // that same row.
    sky(back, 0, W, 0, 206, 101);
    // The moon: a pale disc with a translucent sky-coloured disc offset up and right over it,
    // dimming one side.
    back.fillEllipse(220, 60, 16, 16, {250, 240, 210, 255});
    back.fillEllipse(226, 56, 14, 14, {29, 24, 56, 60});
    // A far island with a second, smaller light.
    const Pt island[] = {{80, 206}, {150, 188}, {230, 180}, {300, 192}, {380, 206}};
    back.fillPolygon(island, {44, 36, 60, 255});
    seaBand(back, 0, W, 206, kRoomHeight, 102);
    sheet.add("quay_back", back);

    Canvas bg(W, kRoomHeight, kClear);
    // Cobbles from row 236 down; the kerb is then drawn over their top edge, rows 228 to 237, at
    // 1.2 of kStone.
    cobbles(bg, 0, 236, W, kRoomHeight, 103);
    bg.fillRect(0, 228, W, 238, shade(kStone, 1.2f)); // the kerb of the quay
    bg.grain(0, 228, W, 238, 0.08f, 104);
    // The keeper's cottage on the left.
    bricks(bg, 30, 118, 232, 240, kWhiteWash, 20, 8, 105);
    // Roof apex at (131, 62) with eaves 14 beyond each wall; the next rect is the chimney.
    const Pt roof[] = {{16, 122}, {131, 62}, {246, 122}};
    bg.fillPolygon(roof, {88, 46, 44, 255});
    bg.grain(16, 62, 246, 122, 0.1f, 106);
    bg.fillRect(196, 58, 212, 96, kStoneDark);
    // Window: iron frame, glowing pane, then a vertical and a horizontal bar crossing it.
    bg.fillRect(160, 160, 202, 194, kIron);
    bg.fillRect(163, 163, 199, 191, kLampGlow);
    bg.fillRect(180, 163, 182, 191, kIron);
    bg.fillRect(163, 176, 199, 178, kIron);
    Canvas cottageDoor = door(36, 60, false);
    // The 36 x 60 door pasted at row 180 ends at row 240, level with the wall's foot.
    bg.paste(cottageDoor, 70, 180);
    // A bench beside it.
    bg.fillRect(250, 214, 332, 220, kWood);
    bg.fillRect(256, 220, 260, 236, kWoodDark);
    bg.fillRect(322, 220, 326, 236, kWoodDark);
    // The street lamp whose flame flickers.
    bg.fillRect(557, 132, 563, 238, kIron);
    bg.fillRect(551, 234, 569, 240, kIron);
    lantern(bg, 560, 112);
    // The lighthouse: a tapering white tower with red bands.
    for (int y = 40; y < 240; ++y) {
        // Rows 40 to 239: half width grows from 50 to 89 (t = 0.995 at row 239), and the colour
        // flips every 40 rows, white 40-79, red 80-119, ending white at 200-239. The right 14
        // pixels are redrawn at 0.75 as shade.
        const float t = static_cast<float>(y - 40) / 200.0f;
        const int half = static_cast<int>(50 + t * 40);
        const Rgba colour = ((y - 40) / 40) % 2 == 1 ? kRed : kWhiteWash;
        bg.fillRect(780 - half, y, 780 + half, y + 1, colour);
        bg.fillRect(780 + half - 14, y, 780 + half, y + 1, shade(colour, 0.75f));
    }
    bg.grain(690, 40, 870, 240, 0.05f, 107);
    // Gallery floor at rows 28 to 39, then the glazed lamp room above it with an iron bar every 14
    // pixels.
    bg.fillRect(716, 28, 844, 40, kIron);
    bg.fillRect(738, 2, 822, 28, {36, 42, 58, 255});
    for (int x = 738; x < 822; x += 14)
        bg.fillRect(x, 2, x + 2, 28, kIron);
    // Dark doorway at the tower's foot, with a lantern beside it.
    bg.fillRect(754, 164, 806, 240, kStoneDark);
    bg.fillRect(756, 168, 804, 240, {14, 12, 18, 255});
    lantern(bg, 820, 150);
    sheet.add("quay_bg", bg);

    Canvas front(W, kRoomHeight, kClear);
    // Only the bottom rows 296 to 360 are drawn on; the rest stays kClear. First an iron post with
    // a rounded top.
    front.fillRect(40, 300, 76, 360, kIron);
    front.fillEllipse(58, 300, 22, 8, kIron);
    front.fillEllipse(58, 298, 16, 5, {70, 70, 80, 255});
    // Four stacked ellipses, each 4 rows higher, 3 narrower and 7% lighter than the one below.
    for (int i = 0; i < 4; ++i)
        front.fillEllipse(110, 346 - static_cast<float>(i) * 4, 30 - static_cast<float>(i) * 3, 7,
                          shade({176, 150, 100, 255}, 0.8f + 0.07f * static_cast<float>(i)));
    // Plank box at the right with a dark rim and a diagonal brace across it.
    planks(front, 880, 296, 956, 360, kWood, 8, 108);
    front.fillRect(880, 296, 956, 299, kWoodDark);
    front.line(880, 296, 956, 360, 3, kWoodDark);
    sheet.add("quay_front", front);

    // Loose sprites on their own canvases: both door states and the sign with English and French
    // text.
    sheet.add("door_closed", door(48, 72, false));
    sheet.add("door_open", door(48, 72, true));
    sheet.add("sign_en", signBoard("KEEPER"));
    sheet.add("sign_fr", signBoard("GARDIEN"));
}

void drawTower(SheetBuilder& sheet)
{
    // Same layering as drawQuay on a 640-wide room, with the horizon at row 150.
    constexpr int W = 640;
    Canvas back(W, kRoomHeight, kClear);
    sky(back, 0, W, 0, 150, 201);
    seaBand(back, 0, W, 150, kRoomHeight, 202);
    sheet.add("tower_back", back);

    Canvas bg(W, kRoomHeight, kClear);
    // The wall covers rows 0 to 249; the windows are then cut into it.
    bricks(bg, 0, 0, W, 250, kStone, 24, 10, 203);
    // Two arched windows: clear, so the back layer shows through.
    for (const int wx : {100, 480}) {
        // Each window is 60 wide from wx: a dark frame rect and arch ellipse, then the opening
        // inside is cleared.
        bg.fillRect(wx - 4, 86, wx + 64, 178, kStoneDark);
        bg.fillEllipse(static_cast<float>(wx) + 30, 90, 34, 30, kStoneDark);
        for (int y = 60; y < 174; ++y)
            for (int x = wx; x < wx + 60; ++x) {
                const float dx = (static_cast<float>(x) - (static_cast<float>(wx) + 30)) / 30.0f;
                const float dy = (static_cast<float>(y) - 90) / 26.0f;
                // Below row 90 all 60 columns clear; above it only pixels inside the 30 x 26
                // ellipse centred at (wx + 30, 90). At row 64 dy is -1, so only the centre column
                // clears; at row 77 dy is -0.5 and 51 columns clear.
                if (y >= 90 || dx * dx + dy * dy <= 1)
                    bg.set(x, y, kClear);
            }
        // An iron mullion down the middle, rows 64 to 173.
        bg.fillRect(wx + 29, 64, wx + 31, 174, kIron);
    }
    // Floor planks from row 250, with a dark skirting strip overlapping the wall's bottom rows.
    planks(bg, 0, 250, W, kRoomHeight, kWood, 10, 204);
    bg.fillRect(0, 246, W, 252, kWoodDark);
    // The round table in the middle of the floor: the walkboxes leave a hole
    // under it.
    bg.fillEllipse(320, 292, 74, 22, kWoodDark);
    bg.fillEllipse(320, 286, 70, 19, kWood);
    // Table leg and foot under the top, reaching row 336.
    bg.fillRect(300, 296, 340, 330, kWoodDark);
    bg.fillEllipse(320, 330, 34, 6, kWoodDark);
    // The shelf on the back wall.
    bg.fillRect(196, 168, 320, 174, kWoodDark);
    bg.fillRect(200, 174, 206, 186, kWoodDark);
    bg.fillRect(310, 174, 316, 186, kWoodDark);
    bg.fillRect(214, 150, 230, 168, {80, 110, 90, 255}); // jars that stay
    bg.fillRect(290, 156, 304, 168, {120, 90, 60, 255});
    // The spiral stair up to the lamp room, on the right.
    for (int i = 0; i < 9; ++i) {
        // Nine steps 22 rows apart, from row 232 up to 56, each a little darker (1.1 down to 0.7);
        // the iron rail beside them runs rows 20 to 249.
        const int y = 232 - i * 22;
        bg.fillRect(560, y, 640, y + 8, shade(kWood, 1.1f - 0.05f * static_cast<float>(i)));
        bg.fillRect(560, y + 8, 640, y + 10, kWoodDark);
    }
    bg.fillRect(556, 20, 562, 250, kIron);
    // The doorway back to the quay, on the left.
    bg.fillRect(18, 150, 74, 250, kStoneDark);
    bg.fillRect(22, 154, 70, 250, {14, 12, 18, 255});
    sheet.add("tower_bg", bg);

    Canvas front(W, kRoomHeight, kClear);
    for (int i = 0; i < 14; ++i) // a net hanging from the ceiling
        front.line(static_cast<float>(i) * 9, 0, static_cast<float>(i) * 6 + 20, 70, 1, {60, 50, 40, 220});
    // Six cross strands 12 rows apart, each sloping 8 rows down over 110 columns, over the 14
    // strands fanning out from the top edge.
    for (int j = 0; j < 6; ++j)
        front.line(0, static_cast<float>(j) * 12, 110, static_cast<float>(j) * 12 + 8, 1, {60, 50, 40, 220});
    // A barrel in the bottom right corner, running past the canvas edge, with two iron hoops.
    front.fillEllipse(600, 340, 34, 40, kWoodDark);
    front.fillEllipse(600, 336, 30, 36, kWood);
    front.fillRect(566, 318, 634, 322, kIron);
    front.fillRect(566, 350, 634, 354, kIron);
    sheet.add("tower_front", front);

    // Loose sprites for this room: an oil can, a matchbox and the open doorway sprite quaydoor at
    // 48 x 96.
    Canvas oil(20, 26);
    oil.fillRect(2, 6, 18, 26, {170, 40, 36, 255});
    oil.fillRect(2, 6, 6, 26, {200, 70, 60, 255});
    oil.fillRect(8, 0, 12, 6, kIron);
    oil.line(12, 2, 19, 0, 2, kIron);
    sheet.add("oilcan", oil);
    Canvas matches(18, 10);
    matches.fillRect(0, 0, 18, 10, {220, 200, 150, 255});
    matches.fillRect(0, 3, 18, 7, {150, 40, 40, 255});
    sheet.add("matches", matches);
    sheet.add("quaydoor", door(48, 96, true));
}

void drawLamp(SheetBuilder& sheet)
{
    // Horizon at row 190; the bg layer leaves the glass band between rows 62 and 200 kClear apart
    // from the mullions, so the back layer's sky shows through.
    constexpr int W = 640;
    Canvas back(W, kRoomHeight, kClear);
    sky(back, 0, W, 0, 190, 301);
    seaBand(back, 0, W, 190, kRoomHeight, 302);
    sheet.add("lamp_back", back);

    Canvas bg(W, kRoomHeight, kClear);
    bg.fillRect(0, 0, W, 56, {50, 52, 64, 255});
    bg.grain(0, 0, W, 56, 0.06f, 303);
    // The glass: a clear band crossed by iron mullions.
    for (int x = 0; x < W; x += 80)
        bg.fillRect(x, 56, x + 6, 206, kIron);
    // Mullions every 80 columns, 6 wide, and iron rails along the top and bottom of the glass.
    bg.fillRect(0, 56, W, 62, kIron);
    bg.fillRect(0, 200, W, 206, kIron);
    // The low wall under the glass, rows 206 to 247.
    bricks(bg, 0, 206, W, 248, kStoneDark, 26, 9, 304);
    for (int y = 248; y < kRoomHeight; y += 12) // iron floor plates
        for (int x = 0; x < W; x += 32) {
            // Plates are 31 x 11 on a 32 x 12 grid, leaving 1-pixel seams undrawn; plate tone is
            // kIron scaled 1.6 to 2.0, the rivet 3 times.
            bg.fillRect(x, y, x + 31, y + 11, shade(kIron, 1.6f + hashNoise(x, y, 305) * 0.4f));
            bg.fillEllipse(static_cast<float>(x) + 3, static_cast<float>(y) + 3, 1, 1, shade(kIron, 3));
        }
    // The hatch down to the stair.
    bg.fillRect(30, 300, 110, 330, {10, 10, 14, 255});
    bg.fillRect(26, 296, 114, 300, kIron);
    sheet.add("lamp_bg", bg);

    Canvas front(W, kRoomHeight, kClear);
    // A front rail at rows 318 to 323 with a post every 40 columns down to the bottom.
    front.fillRect(0, 318, W, 324, kIron);
    for (int x = 10; x < W; x += 40)
        front.fillRect(x, 318, x + 4, 360, kIron);
    sheet.add("lamp_front", front);

    // The great lamp in three states: dark, filled (a little oil glints)
    // and lit in two glow frames.
    auto lamp = [](int state, int glow) {
        // state 0 is dark, 1 adds the oil strip at rows 112 to 119, 2 also lights glass and rings
        // and adds the halo; glow matters only for state 2.
        Canvas c(120, 150);
        c.fillRect(40, 120, 80, 150, kIron);
        c.fillRect(30, 140, 90, 150, kIron);
        const Rgba glass = state == 2 ? Rgba{255, 232, 170, 255} : Rgba{90, 110, 130, 255};
        c.fillEllipse(60, 76, 44, 50, kIron);
        c.fillEllipse(60, 76, 40, 46, glass);
        for (int i = 0; i < 5; ++i) // the lens rings
            c.fillRect(22, 44 + i * 14, 98, 46 + i * 14, state == 2 ? Rgba{255, 200, 110, 255} : kIron);
        if (state >= 1)
            c.fillRect(44, 112, 76, 120, {200, 150, 60, 255});
        // The halo grows 4 pixels per glow step, 58 x 64 for glow 0 and 62 x 68 for glow 1, so the
        // two lit frames differ.
        if (state == 2)
            c.fillEllipse(60, 76, 58 + static_cast<float>(glow) * 4, 64 + static_cast<float>(glow) * 4,
                          {255, 230, 150, 70});
        c.fillRect(50, 0, 70, 30, kIron);
        return c;
    };
    sheet.add("lamp_dark", lamp(0, 0));
    sheet.add("lamp_filled", lamp(1, 0));
    sheet.add("lamp_lit1", lamp(2, 0));
    sheet.add("lamp_lit2", lamp(2, 1));
    // The ship that comes in when the light shines.
    Canvas ship(90, 56);
    // Hull trapezoid rows 36 to 52, mast at columns 42 to 44, mainsail right of it, jib left of
    // it, and a light at the bow.
    const Pt hull[] = {{0, 36}, {90, 36}, {78, 52}, {10, 52}};
    ship.fillPolygon(hull, {40, 28, 30, 255});
    ship.fillRect(42, 2, 45, 36, kIron);
    const Pt sail[] = {{46, 4}, {80, 30}, {46, 30}};
    ship.fillPolygon(sail, {226, 214, 190, 255});
    const Pt jib[] = {{41, 8}, {41, 32}, {14, 32}};
    ship.fillPolygon(jib, {206, 196, 176, 255});
    ship.fillEllipse(84, 34, 3, 3, kLampGlow);
    sheet.add("ship", ship);
    Canvas hatch(80, 30);
    hatch.fillRect(0, 0, 80, 30, {10, 10, 14, 255});
    sheet.add("hatch", hatch);
}

namespace {

// Body, head and mouth frames all share this canvas size and centre column 24, so their pixels
// line up when drawn at the same place.
constexpr int kActorW = 48;
constexpr int kActorH = 90;

enum class Facing { front, right, back };

// One body frame: legs apart by `stride` (-1..1), arms swinging against them.
Canvas actorBody(const ActorLook& look, Facing facing, float stride)
{
    Canvas c(kActorW, kActorH);
    const float cx = kActorW / 2.0f;
    const Rgba shoe{30, 24, 22, 255};
    // Legs: from the hip (y 52) to the feet (y 88).
    if (facing == Facing::right) {
        // Profile: legs are thick lines from the hip to feet swung stride * 8 forward and back;
        // stride 1 puts the near foot at column 32 and the far one, shaded darker, at 16.
        const float swing = stride * 8;
        c.line(cx, 54, cx + swing, 86, 7, look.trousers);
        c.line(cx, 54, cx - swing, 86, 7, shade(look.trousers, 0.8f));
        c.fillRect(static_cast<int>(cx + swing) - 3, 84, static_cast<int>(cx + swing) + 6, 90, shoe);
        c.fillRect(static_cast<int>(cx - swing) - 3, 84, static_cast<int>(cx - swing) + 6, 90,
                   shade(shoe, 0.8f));
    } else {
        // Front and back: the leg on the side of stride's sign is shortened and its shoe raised by
        // |stride| * 3, so stride 1 lifts the left leg 3 rows and -1 the right.
        const float lift = std::abs(stride) * 3;
        const float left = stride > 0 ? lift : 0;
        const float right = stride < 0 ? lift : 0;
        c.fillRect(static_cast<int>(cx) - 9, 54, static_cast<int>(cx) - 2, 86 - static_cast<int>(left),
                   look.trousers);
        c.fillRect(static_cast<int>(cx) + 2, 54, static_cast<int>(cx) + 9, 86 - static_cast<int>(right),
                   look.trousers);
        c.fillRect(static_cast<int>(cx) - 10, 84 - static_cast<int>(left), static_cast<int>(cx) - 1,
                   90 - static_cast<int>(left), shoe);
        c.fillRect(static_cast<int>(cx) + 1, 84 - static_cast<int>(right), static_cast<int>(cx) + 10,
                   90 - static_cast<int>(right), shoe);
    }
    // Coat: a trapeze from the shoulders (y 26) to below the hip (y 60).
    const float half = facing == Facing::right ? 9 : 13;
    // Coat half width is 9 in profile and 13 otherwise, flaring 3 more at the hem.
    const Pt coat[] = {{cx - half, 26}, {cx + half, 26}, {cx + half + 3, 62}, {cx - half - 3, 62}};
    c.fillPolygon(coat, look.coat);
    // A lighter shoulder line, then a facing-dependent accent: scarf and button line in front, a
    // collar strip at the back, a collar pushed forward in profile.
    c.fillRect(static_cast<int>(cx - half), 26, static_cast<int>(cx + half), 29, shade(look.coat, 1.2f));
    if (facing == Facing::front) {
        c.fillRect(static_cast<int>(cx) - 1, 29, static_cast<int>(cx) + 1, 62, shade(look.coat, 0.7f));
        c.fillRect(static_cast<int>(cx) - 7, 26, static_cast<int>(cx) + 7, 31, look.accent); // scarf
    } else if (facing == Facing::back) {
        c.fillRect(static_cast<int>(cx) - 8, 26, static_cast<int>(cx) + 8, 30, look.accent);
    } else {
        c.fillRect(static_cast<int>(cx) - 2, 26, static_cast<int>(cx) + 8, 30, look.accent);
    }
    // Arms.
    const float armSwing = -stride * 7;
    // Arms swing against the legs (-stride * 7): in profile one arm takes the full swing, front
    // and back give each arm 30% of it in opposite directions, and hands appear only in front and
    // profile.
    if (facing == Facing::right) {
        c.line(cx, 30, cx + armSwing + 2, 54, 5, shade(look.coat, 0.85f));
        c.fillEllipse(cx + armSwing + 2, 56, 3, 3, look.skin);
    } else {
        c.line(cx - half - 1, 30, cx - half - 3 + armSwing * 0.3f, 55, 5, shade(look.coat, 0.85f));
        c.line(cx + half + 1, 30, cx + half + 3 - armSwing * 0.3f, 55, 5, shade(look.coat, 0.85f));
        if (facing == Facing::front) {
            c.fillEllipse(cx - half - 3, 57, 3, 3, look.skin);
            c.fillEllipse(cx + half + 3, 57, 3, 3, look.skin);
        }
    }
    // Every body frame uses grain seed 401.
    c.grain(0, 24, kActorW, 90, 0.05f, 401);
    return c;
}

Canvas actorHead(const ActorLook& look, Facing facing)
{
    // Neck, then a 10 x 12 face ellipse around (24, 13); hair, eyes and nose depend on facing, the
    // profile pushing hair back and the nose forward to cx + 9.
    Canvas c(kActorW, kActorH);
    const float cx = kActorW / 2.0f;
    c.fillRect(static_cast<int>(cx) - 3, 20, static_cast<int>(cx) + 3, 27, shade(look.skin, 0.85f)); // neck
    c.fillEllipse(cx, 13, 10, 12, look.skin);
    if (facing == Facing::back) {
        c.fillEllipse(cx, 11, 11, 11, look.hair);
    } else if (facing == Facing::front) {
        c.fillEllipse(cx, 4, 10, 5, look.hair);
        c.fillRect(static_cast<int>(cx) - 5, 11, static_cast<int>(cx) - 3, 14, {20, 20, 30, 255});
        c.fillRect(static_cast<int>(cx) + 3, 11, static_cast<int>(cx) + 5, 14, {20, 20, 30, 255});
        c.fillRect(static_cast<int>(cx) - 1, 14, static_cast<int>(cx) + 1, 17, shade(look.skin, 0.8f));
    } else {
        c.fillEllipse(cx - 3, 7, 9, 7, look.hair);
        c.fillRect(static_cast<int>(cx) + 4, 11, static_cast<int>(cx) + 6, 14, {20, 20, 30, 255});
        c.fillRect(static_cast<int>(cx) + 9, 13, static_cast<int>(cx) + 11, 17, look.skin); // nose
    }
    // A beard is left off at the back and moved 3 forward in profile; the hat is a brim plus crown
    // in the accent colour.
    if (look.beard && facing != Facing::back) {
        const float bx = facing == Facing::right ? cx + 3 : cx;
        c.fillEllipse(bx, 21, 8, 6, look.hair);
    }
    if (look.hat) {
        c.fillRect(static_cast<int>(cx) - 14, 4, static_cast<int>(cx) + 14, 7, look.accent);
        c.fillEllipse(cx, 2, 10, 6, look.accent);
    }
    return c;
}

// Mouth shape n (1 closed, 2..6 more or less open) on a patch of skin that
// covers the mouth of the head layer, so the layer drawn last wins while
// all of them are shown.
Canvas actorMouth(const ActorLook& look, Facing facing, int n)
{
    Canvas c(kActorW, kActorH);
    // Nothing is drawn for the back, where no mouth is seen.
    if (facing == Facing::back)
        return c;
    // The mouth sits 6 columns forward in profile; the skin patch over rows 17 to 21 covers the
    // head layer's mouth area.
    const float mx = facing == Facing::right ? kActorW / 2.0f + 6 : kActorW / 2.0f;
    c.fillRect(static_cast<int>(mx) - 4, 17, static_cast<int>(mx) + 4, 22, look.skin);
    static constexpr float kOpen[] = {0, 0, 1.5f, 2.5f, 1, 2, 3};
    static constexpr float kWide[] = {0, 3, 2.5f, 2, 3.5f, 1.5f, 3};
    const Rgba lips{110, 40, 40, 255};
    if (n == 1)
        c.fillRect(static_cast<int>(mx - kWide[1]), 19, static_cast<int>(mx + kWide[1]), 20, lips);
    else
        c.fillEllipse(mx, 19.5f, kWide[n], kOpen[n], {60, 16, 20, 255});
    // The beard row is redrawn over the bottom of the skin patch.
    if (look.beard)
        c.fillRect(static_cast<int>(mx) - 4, 21, static_cast<int>(mx) + 4, 22, look.hair);
    return c;
}

const char* facingName(Facing f)
{
    // The last return is reached only for a value outside the three enumerators.
    switch (f) {
    case Facing::front: return "front";
    case Facing::right: return "right";
    case Facing::back: return "back";
    }
    return "front";
}

// kFacings sets the facing order in drawActor and costumeJson; kStride gives the four walk frames:
// standing, one leg forward, standing, the other forward.
constexpr Facing kFacings[] = {Facing::front, Facing::right, Facing::back};
constexpr float kStride[] = {0, 1, 0, -1};

} // namespace

// Per facing four body frames, one head and six mouths, 11 sprites and 33 in all, named
// PREFIX_body_FACING_N, PREFIX_head_FACING and PREFIX_mouth_FACING_N, the names costumeJson refers
// to.
void drawActor(SheetBuilder& sheet, const std::string& prefix, const ActorLook& look)
{
    for (const Facing facing : kFacings) {
        const std::string f = facingName(facing);
        for (int i = 0; i < 4; ++i)
            sheet.add(prefix + "_body_" + f + "_" + std::to_string(i + 1),
                      actorBody(look, facing, kStride[i]));
        sheet.add(prefix + "_head_" + f, actorHead(look, facing));
        for (int n = 1; n <= 6; ++n)
            sheet.add(prefix + "_mouth_" + f + "_" + std::to_string(n), actorMouth(look, facing, n));
    }
}

// Builds the costume JSON by string concatenation: per facing a stand animation with body frame 1
// and a walk animation looping body frames 1 to 4, both at 8 fps, each with the layers built by
// the lambda.
std::string costumeJson(const std::string& sheet, const std::string& prefix)
{
    auto layers = [&](const std::string& f, const std::string& bodyFrames, bool walking) {
        std::string out = "{\"name\": \"body\", \"loop\": true, \"frames\": [" + bodyFrames + "]";
        if (walking)
            out += ", \"triggers\": [\"step\", 0, \"step\", 0]";
        out += "},\n      {\"name\": \"head\", \"frames\": [\"" + prefix + "_head_" + f + "\"]}";
        // head1 (closed) is listed last so it is the one seen while every
        // mouth layer is shown.
        for (const int n : {2, 3, 4, 5, 6, 1})
            out += ",\n      {\"name\": \"head" + std::to_string(n) + "\", \"flags\": 3, \"frames\": [\"" +
                   prefix + "_mouth_" + f + "_" + std::to_string(n) + "\"]}";
        return out;
    };
    // The sheet name is inserted exactly as given.
    std::string out = "{\"sheet\": \"" + sheet + "\", \"animations\": [\n";
    bool first = true;
    for (const Facing facing : kFacings) {
        const std::string f = facingName(facing);
        const std::string body = prefix + "_body_" + f + "_";
        // first puts the comma only between animations, so the list gets no trailing comma.
        if (!first)
            out += ",\n";
        first = false;
        out += "  {\"name\": \"stand_" + f + "\", \"fps\": 8, \"layers\": [\n      " +
               layers(f, "\"" + body + "1\"", false) + "]},\n";
        out += "  {\"name\": \"walk_" + f + "\", \"fps\": 8, \"layers\": [\n      " +
               layers(f, "\"" + body + "1\", \"" + body + "2\", \"" + body + "3\", \"" + body + "4\"", true) +
               "]}";
    }
    out += "\n]}\n";
    return out;
}

void drawInterface(SheetBuilder& sheet)
{
    // The cursor: a small lantern flame with its point at the centre.
    Canvas cursor(32, 32);
    // A dark outline diamond, a smaller gold one inside it, and a bright core.
    const Pt flame[] = {{16, 2}, {24, 16}, {16, 30}, {8, 16}};
    cursor.fillPolygon(flame, {30, 20, 24, 255});
    const Pt inner[] = {{16, 5}, {21, 16}, {16, 27}, {11, 16}};
    cursor.fillPolygon(inner, {255, 200, 90, 255});
    cursor.fillEllipse(16, 18, 3, 5, {255, 250, 220, 255});
    sheet.add("cursor", cursor);

    // A 1280 x 112 strip, translucent at alpha 210, with a warm top edge.
    Canvas bar(1280, 112, {20, 16, 28, 210});
    bar.fillRect(0, 0, 1280, 3, {200, 150, 90, 255});
    sheet.add("inv_bar", bar);
    // Slots are 96 x 96 with a 3-pixel frame; only the frame colour differs between inv_slot and
    // inv_slot_on.
    auto slot = [](Rgba edge) {
        Canvas c(96, 96, {46, 38, 58, 230});
        c.fillRect(0, 0, 96, 3, edge);
        c.fillRect(0, 93, 96, 96, edge);
        c.fillRect(0, 0, 3, 96, edge);
        c.fillRect(93, 0, 96, 96, edge);
        return c;
    };
    sheet.add("inv_slot", slot({120, 100, 80, 255}));
    sheet.add("inv_slot_on", slot({255, 210, 120, 255}));

    Canvas key(80, 80);
    // The bow is a disc of radius 14 with its middle cleared; the loop clears the radius-6 disc
    // pixel by pixel too, testing squared distance from (22, 40) against 36.
    key.fillEllipse(22, 40, 14, 14, {200, 160, 60, 255});
    key.fillEllipse(22, 40, 6, 6, kClear);
    for (int y = 34; y < 46; ++y)
        for (int x = 16; x < 28; ++x)
            if ((x - 22) * (x - 22) + (y - 40) * (y - 40) <= 36)
                key.set(x, y, kClear);
    // The shaft and two teeth.
    key.fillRect(34, 37, 72, 43, {200, 160, 60, 255});
    key.fillRect(60, 43, 64, 52, {200, 160, 60, 255});
    key.fillRect(68, 43, 72, 50, {200, 160, 60, 255});
    sheet.add("item_key", key);
    Canvas oil(80, 80);
    oil.fillRect(18, 24, 62, 74, {170, 40, 36, 255});
    oil.fillRect(18, 24, 28, 74, {210, 80, 66, 255});
    oil.fillRect(34, 8, 46, 24, kIron);
    oil.line(46, 14, 70, 6, 4, kIron);
    sheet.add("item_oil", oil);
    Canvas matches(80, 80);
    matches.fillRect(10, 26, 70, 58, {220, 200, 150, 255});
    matches.fillRect(10, 36, 70, 48, {150, 40, 40, 255});
    // Four match sticks 12 columns apart, each with a red head at its top.
    for (int i = 0; i < 4; ++i) {
        matches.fillRect(20 + i * 12, 10, 23 + i * 12, 26, {230, 210, 170, 255});
        matches.fillEllipse(21.5f + static_cast<float>(i) * 12, 10, 3, 4, {180, 40, 30, 255});
    }
    sheet.add("item_matches", matches);

    // The button, the choice strip and the panel are flat translucent canvases, with warm edge
    // lines where drawn.
    Canvas button(150, 48, {46, 38, 58, 235});
    button.fillRect(0, 0, 150, 2, {200, 150, 90, 255});
    button.fillRect(0, 46, 150, 48, {200, 150, 90, 255});
    sheet.add("button", button);
    Canvas choice(1100, 40, {20, 16, 28, 200});
    sheet.add("choice_bg", choice);
    Canvas panel(900, 420, {14, 10, 20, 235});
    panel.fillRect(0, 0, 900, 4, {200, 150, 90, 255});
    panel.fillRect(0, 416, 900, 420, {200, 150, 90, 255});
    sheet.add("panel", panel);
}

} // namespace gencontent
