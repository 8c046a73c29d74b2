// The font cache, the object id registry and the font operations behind the
// script natives. Both containers live in the render state, so one reset
// drops them before the textures their fonts show.
#include "render/GGFontCache.h"

#include "core/GGArchive.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGLog.h"
#include "core/GGNumber.h"
#include "core/GGString.h"
#include "render/GGBitmapFont.h"
#include "render/GGImageDecoder.h"
#include "render/GGRenderState.h"
#include "render/GGSpriteSheet.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

GGDictionary& fontCache()
{
    if (!g_fontCache)
        g_fontCache = GGRef<GGDictionary>::adopt(GGDictionary::make());
    return *g_fontCache;
}

GGBitmapFont* cached(GGString* key) { return static_cast<GGBitmapFont*>(fontCache().objectFor(key)); }

GGBitmapFont* remember(GGString* key, GGBitmapFont* font)
{
    if (font)
        fontCache().setObject(key, font);
    return font;
}

// The pixels of a frame, cut from a fresh decode of its sheet's page (the
// GPU copy cannot be read back cheaply).
std::optional<GGDecodedImage> framePixels(GGString* image)
{
    const std::string_view request = image->view();
    const size_t colon = request.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    GGString* sheetName = stringWithBytes(request.data(), static_cast<int32_t>(colon));
    GGString* frameName = stringWithText(std::string(request.substr(colon + 1)).c_str());
    const GGSpriteSheet* sheet = spriteSheetNamed(sheetName, GGSheetMessages::Logged);
    if (!sheet)
        return std::nullopt;
    const std::optional<GGFrameArea> area = frameRect(sheet, frameName);
    const GGData* bytes = loadFile(sheet->imageName()->text());
    if (!area || !bytes)
        return std::nullopt;
    const std::optional<GGDecodedImage> page = decodePNG(bytes->span());
    if (!page)
        return std::nullopt;
    const auto x = static_cast<int32_t>(area->origin.x);
    const auto y = static_cast<int32_t>(area->origin.y);
    const auto width = static_cast<int32_t>(area->size.x);
    const auto height = static_cast<int32_t>(area->size.y);
    if (x < 0 || y < 0 || width < 0 || height < 0 || x > page->width - width || y > page->height - height)
        return std::nullopt;
    GGDecodedImage frame{.width = width, .height = height, .pixels = {}};
    frame.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    for (int32_t row = 0; row < height; ++row) {
        const size_t from =
            (static_cast<size_t>(y + row) * static_cast<size_t>(page->width) + static_cast<size_t>(x)) * 4;
        std::copy_n(page->pixels.data() + from, static_cast<size_t>(width) * 4,
                    frame.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(width) * 4);
    }
    return frame;
}

} // namespace

void setFontRasterScale(float scaling)
{
    g_render.fontRasterScale = std::isfinite(scaling) ? std::max(scaling, 1.0f) : 1.0f;
}

float fontRasterScale() { return g_render.fontRasterScale; }

GGBitmapFont* bitmapFontNamed(GGString* name)
{
    if (!name)
        return nullptr;
    if (GGBitmapFont* font = cached(name))
        return font;
    return remember(name, GGBitmapFont::loadBitmapFont(name));
}

GGBitmapFont* trueTypeFontNamed(GGString* fileName, int32_t size, int32_t style)
{
    if (!fileName)
        return nullptr;
    // A character no file name holds keeps the keys apart from bitmap names.
    GGString* key = stringWithFormat("%@\x01%d\x01%d", fileName, size, style);
    if (GGBitmapFont* font = cached(key))
        return font;
    return remember(key, GGBitmapFont::loadTrueTypeFont(fileName, size, style));
}

// The cache is cleared when a scene stops, and the ids createFont handed
// out went to that scene's scripts: the registry lets go of its fonts too,
// or every new scene would load its fonts again beside the old ones, which
// nothing could reach.
void clearFontCache()
{
    if (g_fontCache)
        g_fontCache->removeAll();
    std::erase_if(g_objectRegistry.objects,
                  [](const auto& entry) { return isBitmapFont(entry.second.get()); });
    // A new scene that makes its fonts in the same order gets the same ids,
    // as a new process would: a saved game keeps font ids as plain numbers.
    if (g_objectRegistry.objects.empty())
        g_objectRegistry.nextId = 1;
}

int32_t fontCacheCount() { return g_fontCache ? g_fontCache->count() : 0; }

int32_t registerObject(GGObject* object)
{
    if (!object)
        return 0;
    GGObjectRegistry& registry = g_objectRegistry;
    while (registry.objects.contains(registry.nextId))
        registry.nextId = registry.nextId == std::numeric_limits<int32_t>::max() ? 1 : registry.nextId + 1;
    const int32_t id = registry.nextId;
    registry.objects.emplace(id, GGRef<GGObject>::retain(object));
    registry.nextId = id == std::numeric_limits<int32_t>::max() ? 1 : id + 1;
    return id;
}

GGObject* objectForId(int32_t id)
{
    const auto found = g_objectRegistry.objects.find(id);
    return found != g_objectRegistry.objects.end() ? found->second.get() : nullptr;
}

void unregisterObject(int32_t id) { g_objectRegistry.objects.erase(id); }

GGBitmapFont* fontForId(int32_t id)
{
    GGObject* object = objectForId(id);
    return isBitmapFont(object) ? static_cast<GGBitmapFont*>(object) : nullptr;
}

// A failed font otherwise shows only later, as text that draws nothing or a
// usage error where its id is passed on, far from the call that lost it.
int32_t createFont(GGString* name, int32_t size)
{
    GGBitmapFont* font = size > 0 ? trueTypeFontNamed(name, size, 0) : bitmapFontNamed(name);
    if (font)
        return registerObject(font);
    if (size > 0)
        logWarning("createFont: TrueType font %@ at size %d can't be made; looked in %s.", name, size,
                   contentLocations().c_str());
    else
        logWarning("createFont: bitmap font %@ (%@.png and %@.fnt) can't be made; looked in %s.", name, name,
                   name, contentLocations().c_str());
    return 0;
}

bool fontAddImage(int32_t fontId, int32_t code, GGString* image, GGPoint offset, int32_t advance)
{
    GGBitmapFont* font = fontForId(fontId);
    if (!font || !font->isTrueType() || code < 1 || !image)
        return false;
    const std::optional<GGDecodedImage> pixels = framePixels(image);
    return pixels && font->addIconGlyph(static_cast<char32_t>(code), pixels->pixels, pixels->width,
                                        pixels->height, offset, advance);
}

bool fontProps(int32_t fontId, const GGDictionary* props)
{
    GGBitmapFont* font = fontForId(fontId);
    if (!font || !props)
        return false;
    const auto integerField = [props](const char* key) -> std::optional<int32_t> {
        const GGObject* value = props->objectFor(key);
        if (!isNumber(value) || !static_cast<const GGNumber*>(value)->isInt())
            return std::nullopt;
        return value->intValue();
    };
    if (const auto lineHeight = integerField("lineSpacing"))
        font->setLineHeight(*lineHeight);
    if (const auto base = integerField("baseLine"))
        font->setBase(*base);
    if (const auto spacing = integerField("spacing"))
        font->setSpacing(*spacing);
    return true;
}
