// Fonts by name and by id: the font cache (emptied when a scene stops), the
// engine's object id registry that scripts name fonts through, the three
// font operations the script natives call, and the scale TrueType fonts are
// rasterised at.
#pragma once

#include "core/GGGeometry.h"

#include <cstdint>
#include <string_view>

class GGBitmapFont;
class GGDictionary;
class GGObject;
class GGString;

// How much larger than the game screen the window shows it (times the
// player's "textScreenScaling"); TrueType fonts made afterwards are
// rasterised that much larger and drawn back at their size, so text stays
// sharp in a large window. 1 until the application sets it; values below 1
// count as 1.
void setFontRasterScale(float scaling);
float fontRasterScale();

// The cached bitmap font NAME (NAME.png, NAME.fnt), or the font loaded and
// cached; null when it cannot be loaded.
GGBitmapFont* bitmapFontNamed(GGString* name);
// The cached TrueType font of that file, size and style, or the font built
// and cached; null when it cannot be built.
GGBitmapFont* trueTypeFontNamed(GGString* fileName, int32_t size, int32_t style);
void clearFontCache();
int32_t fontCacheCount();

// The object id registry: ids from 1 upward, skipping ids in use, wrapping
// after 2147483647 to 1. The registry holds what it registers.
int32_t registerObject(GGObject* object);
GGObject* objectForId(int32_t id);
void unregisterObject(int32_t id);
// The font registered under the id, or null (no such id, or not a font).
GGBitmapFont* fontForId(int32_t id);

// A TrueType font (size above 0, style 0) or a bitmap font (size 0),
// registered; its id, or 0 when it cannot be loaded (nothing is registered).
int32_t createFont(GGString* name, int32_t size);
// Gives code the pixels of the sheet frame "sheet:frame" at the offset with
// the advance. False for an unknown font, a bitmap font, a bad frame or a
// code point below 1.
bool fontAddImage(int32_t fontId, int32_t code, GGString* image, GGPoint offset, int32_t advance);
// Reads the integer fields "lineSpacing", "baseLine" and "spacing"; others
// are left alone. False for an unknown font or a missing table.
bool fontProps(int32_t fontId, const GGDictionary* props);
