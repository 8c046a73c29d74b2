// Reading sheet descriptions: the layout choice and the per-layout frame
// fields. Text points and rectangles use the brace forms that older
// exporters write; the newer ones write objects with x, y, w and h.
#include "render/GGSpriteSheetFrame.h"

#include "core/GGLog.h"
#include "core/GGString.h"
#include "core/GGValueText.h"

#include <cmath>
#include <string_view>

namespace {

// Aseprite writes its home page into "app", over http in older releases and
// https in newer ones.
constexpr std::string_view kAsepriteApps[] = {"http://www.aseprite.org/", "https://www.aseprite.org/"};

bool isAsepriteApp(const GGObject* app)
{
    if (!isString(app))
        return false;
    const std::string_view text = static_cast<const GGString*>(app)->view();
    for (std::string_view candidate : kAsepriteApps) {
        if (text == candidate)
            return true;
    }
    return false;
}

const GGDictionary* memberDictionary(const GGDictionary* object, const char* key)
{
    return object ? asDictionary(object->objectFor(key)) : nullptr;
}

const GGString* memberString(const GGDictionary* object, const char* key)
{
    return object ? asString(object->objectFor(key)) : nullptr;
}

GGPoint textPoint(const GGDictionary* frame, const char* key)
{
    GGPoint point;
    const GGString* text = memberString(frame, key);
    return text && scanPoint(text->text(), &point) ? point : GGPoint{};
}

// Only the brace form counts for rectangles; (x, y, width, height) becomes
// corners.
GGRect textRect(const GGDictionary* frame, const char* key)
{
    GGRect rect;
    const GGString* text = memberString(frame, key);
    if (!text || text->text()[0] == '(' || !scanRect(text->text(), &rect))
        return {};
    return {rect.x0, rect.y0, rect.x0 + rect.x1, rect.y0 + rect.y1};
}

GGRect objectRect(const GGDictionary* frame, const char* key)
{
    const GGDictionary* rect = memberDictionary(frame, key);
    return rect ? rect->rectValue() : GGRect{};
}

GGPoint objectSize(const GGDictionary* frame, const char* key)
{
    const GGDictionary* size = memberDictionary(frame, key);
    return size ? size->sizeValue() : GGPoint{};
}

// The trimmed region measured from the source's left and bottom edges.
GGPoint trimmedOffset(const GGRect& trimmed, const GGPoint& source)
{
    return {trimmed.x0, source.y - trimmed.y0 - std::fabs(trimmed.y1 - trimmed.y0)};
}

GGSheetFrameGeometry readTrimmedFrame(const GGRect& textureRect, const GGPoint& sourceSize,
                                      const GGRect& trimmed)
{
    return {.textureRect = textureRect,
            .offset = trimmedOffset(trimmed, sourceSize),
            .sourceSize = sourceSize,
            .trimmedRect = trimmed};
}

// Cocos files give the trimmed sprite's size and the offset of its centre
// from the source's centre.
GGSheetFrameGeometry readCocosFrame(const GGDictionary* frame)
{
    const GGPoint source = textPoint(frame, "spriteSourceSize");
    const GGPoint size = textPoint(frame, "spriteSize");
    const GGPoint centreOffset = textPoint(frame, "spriteOffset");
    return {.textureRect = textRect(frame, "textureRect"),
            .offset = {source.x * 0.5f + centreOffset.x - size.x * 0.5f,
                       source.y * 0.5f + centreOffset.y - size.y * 0.5f},
            .sourceSize = source,
            .trimmedRect = {}};
}

} // namespace

GGSpriteSheetFrame* GGSpriteSheetFrame::make(const GGSheetFrameGeometry& geometry)
{
    return new GGSpriteSheetFrame(geometry);
}

int32_t sheetLayoutFor(const GGDictionary* meta)
{
    const int32_t format = meta->getInt("format", kSheetLayoutUnknown);
    if (format != kSheetLayoutUnknown)
        return format;
    const GGObject* version = meta->objectFor("version");
    if (version && version->floatValue() == 1.0f)
        return kSheetLayoutHash;
    if (isAsepriteApp(meta->objectFor("app")))
        return kSheetLayoutAseprite;
    return kSheetLayoutUnknown;
}

std::optional<GGSheetFrameGeometry> readSheetFrame(int32_t layout, const GGObject* frameValue)
{
    const GGDictionary* frame =
        isDictionary(frameValue) ? static_cast<const GGDictionary*>(frameValue) : nullptr;
    switch (layout) {
    case kSheetLayoutTextRects:
        return readTrimmedFrame(textRect(frame, "frame"), textPoint(frame, "sourceSize"),
                                textRect(frame, "sourceColorRect"));
    case kSheetLayoutCocos: return readCocosFrame(frame);
    case kSheetLayoutHash:
        return readTrimmedFrame(objectRect(frame, "frame"), objectSize(frame, "sourceSize"),
                                objectRect(frame, "spriteSourceSize"));
    case kSheetLayoutAseprite:
        // The frame's own size stands for the source; "sourceSize" is not read.
        return readTrimmedFrame(objectRect(frame, "frame"), objectSize(frame, "frame"),
                                objectRect(frame, "spriteSourceSize"));
    default: return std::nullopt;
    }
}

std::optional<GGSheetDescription> readSheetDescription(const GGObject* root, const GGString* sheetName,
                                                       GGSheetMessages messages)
{
    const bool logged = messages == GGSheetMessages::Logged;
    const GGDictionary* top = isDictionary(root) ? static_cast<const GGDictionary*>(root) : nullptr;
    if (!top) {
        if (logged)
            logError("SpriteSheet file %@.json can't be found.", sheetName);
        return std::nullopt;
    }
    const GGDictionary* meta = memberDictionary(top, "metadata");
    if (!meta)
        meta = memberDictionary(top, "meta");
    const GGDictionary* frames = memberDictionary(top, "frames");
    if (!meta || !frames) {
        if (logged)
            logError("SpriteSheet %@.json is not valid.", sheetName);
        return std::nullopt;
    }
    GGSheetDescription description{.layout = sheetLayoutFor(meta),
                                   .frames = GGRef<GGDictionary>::adopt(GGDictionary::make())};
    // The layout is only judged per frame, so an empty frames object passes
    // whatever it says.
    for (const GGDictionary::Entry& entry : *frames) {
        const std::optional<GGSheetFrameGeometry> geometry =
            readSheetFrame(description.layout, entry.value.get());
        if (!geometry) {
            logError("SpriteSheet %@.json format %d is not valid.", sheetName, description.layout);
            return std::nullopt;
        }
        description.frames->setObjectOwned(entry.key.get(), GGSpriteSheetFrame::make(*geometry));
    }
    return description;
}
