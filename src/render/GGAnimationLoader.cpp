// The animation readers. Every layout ends in the same objects: the engine
// layout names its frames outright, the Aseprite layouts name them from the
// tag (and layer) and a running frame number, since their sheets are packed
// with one image per exported frame.
#include "render/GGAnimationLoader.h"

#include "core/GGArchive.h"
#include "core/GGArray.h"
#include "core/GGClock.h"
#include "core/GGDictionary.h"
#include "core/GGLog.h"
#include "core/GGString.h"
#include "render/GGRenderState.h"
#include "render/GGSpriteSheet.h"

#include <string_view>

namespace {

// Carries the sprite being filled, whether a missing image fails the load (Logged) or leaves an
// empty frame (Quiet), and the file name used in warnings.
struct LoadContext {
    GGAnimatedSprite* sprite;
    GGSheetMessages messages;
    // The costume file being read; null for a room object's animations.
    const char* fileName = nullptr;
};

GGImage* frameImage(GGString* sheet, GGString* frameName, GGSheetMessages messages)
{
    // Without a sheet there is no lookup, and every frame is empty.
    return sheet ? findSheetImage(sheet, frameName, messages) : nullptr;
}

// One layer object of the engine layout (or the animation object read as
// its only layer). False when the load has to fail.
bool readLayer(const LoadContext& context, GGAnimation& animation, const GGDictionary& object,
               GGString* sheet)
{
    const GGArray* frames = asArray(object.objectFor("frames"));
    if (!frames) {
        logWarning("Animation %@ has a layer without frames.", animation.name());
        return false;
    }
    // Offsets and triggers are optional and are read at the same index as the frames.
    const GGArray* offsets = asArray(object.objectFor("offsets"));
    const GGArray* triggers = asArray(object.objectFor("triggers"));
    const GGRef<GGAnimationLayer> layer = GGRef<GGAnimationLayer>::adopt(
        GGAnimationLayer::make(context.sprite, object.getString("name", nullptr)));
    layer->flags = object.getInt("flags", 0);
    // Read as an integer; 0 makes layerFps fall back to the animation's rate.
    layer->fps = object.getInt("fps", 0);
    layer->loop = object.getBool("loop", false);
    for (int32_t i = 0; i < frames->count(); ++i) {
        // A non-string entry becomes a frame with no name and no image.
        GGString* frameName = asString(frames->objectAt(i));
        GGImage* image = nullptr;
        // A frame named "null" is deliberately empty, so no lookup or warning happens for it.
        if (frameName && frameName->view() != "null") {
            image = frameImage(sheet, frameName, context.messages);
            // In Logged mode, which loadAnimations uses, one missing image fails the whole load.
            // Costumes read in Quiet mode and carry on.
            if (!image && context.messages == GGSheetMessages::Logged)
                return false;
            // A costume keeps a missing frame as an empty one, but the
            // artist still has to learn which file asked for it.
            if (!image && context.fileName)
                logWarning("Costume %s: image %@ not found in sheet %@; the frame is left empty.",
                           context.fileName, frameName, sheet);
        }
        const GGObject* offset = offsets ? offsets->objectAt(i) : nullptr;
        GGString* trigger = triggers ? asString(triggers->objectAt(i)) : nullptr;
        // The adopted temporary lives until the end of the statement, while appendFrame takes its
        // own retained reference.
        layer->appendFrame(GGRef<GGAnimationFrame>::adopt(
                               GGAnimationFrame::make(image, offset ? offset->pointValue({}) : GGPoint{},
                                                      frameName, trigger))
                               .get());
    }
    animation.appendLayer(layer.get());
    return true;
}

// One element of an "animations" array; null when the load has to fail.
GGRef<GGAnimation> readEngineAnimation(const LoadContext& context, const GGDictionary& object,
                                       GGString* sheet)
{
    GGRef<GGAnimation> animation =
        GGRef<GGAnimation>::adopt(GGAnimation::make(context.sprite, object.getString("name", nullptr)));
    animation->offset = object.getPoint("offset", {});
    animation->fps = object.getFloat("fps", 0);
    animation->flags = object.getInt("flags", 0);
    // An animation's own sheet overrides the one it was given. Without either, the load fails.
    GGString* animationSheet = object.getString("sheet", sheet);
    if (!animationSheet) {
        logWarning("Animation %@ has no sheet.", animation->name());
        return nullptr;
    }
    // Non-dictionary entries in "layers" are skipped, and any failing layer fails the animation.
    // Without "layers", the animation object itself is read as its only layer, so its frames, fps,
    // loop and name fill that layer.
    if (const GGArray* layers = asArray(object.objectFor("layers"))) {
        for (GGObject* element : *layers) {
            const GGDictionary* layer = asDictionary(element);
            if (layer && !readLayer(context, *animation, *layer, animationSheet))
                return nullptr;
        }
    } else if (!readLayer(context, *animation, object, animationSheet)) {
        return nullptr;
    }
    return animation;
}

bool readEngineLayout(const LoadContext& context, const GGArray& animations, GGString* sheet)
{
    // Non-dictionary entries are skipped. The first failing animation aborts the layout, even
    // though earlier ones are already on the sprite.
    for (GGObject* element : animations) {
        const GGDictionary* object = asDictionary(element);
        if (!object)
            continue;
        const GGRef<GGAnimation> animation = readEngineAnimation(context, *object, sheet);
        if (!animation)
            return false;
        context.sprite->addAnimation(animation.get());
    }
    return true;
}

// The frame count of a tag, or 0 after a warning when its range runs
// backwards or past what any animation needs.
int32_t tagFrameCount(const GGDictionary& tag, const char* fileName)
{
    // The values are 64-bit, so to - from cannot overflow. For example, from 4 to 9 gives 6
    // frames, and to below from gives a count under 1, which is warned about and skipped.
    const int64_t from = tag.getInt("from", 0);
    const int64_t to = tag.getInt("to", 0);
    const int64_t count = to - from + 1;
    if (count < 1 || count > kMaxTagFrames) {
        logWarning("Animation tag %@ in %s has frames %lld to %lld; skipped.", tag.getString("name", nullptr),
                   fileName, static_cast<long long>(from), static_cast<long long>(to));
        return 0;
    }
    return static_cast<int32_t>(count);
}

// Tag names ending in "_loop" loop; no other flag marks an Aseprite animation as looping.
bool endsWithLoop(const GGString* name) { return name && name->view().ends_with("_loop"); }

// Aseprite frames are numbered from 1 within their tag.
template <class NameFrame>
GGRef<GGAnimationLayer> asepriteLayer(GGAnimatedSprite* sprite, GGString* layerName, GGString* sheet,
                                      int32_t count, bool loop, NameFrame nameFrame)
{
    GGRef<GGAnimationLayer> layer = GGRef<GGAnimationLayer>::adopt(GGAnimationLayer::make(sprite, layerName));
    layer->loop = loop;
    // For example, a count of 3 names frames 1, 2 and 3, so the last frame is numbered count, not
    // count - 1.
    for (int32_t i = 1; i <= count; ++i) {
        GGString* frameName = nameFrame(i);
        // Quiet: a missing image leaves an empty frame with no warning.
        GGImage* image = frameImage(sheet, frameName, GGSheetMessages::Quiet);
        layer->appendFrame(
            GGRef<GGAnimationFrame>::adopt(GGAnimationFrame::make(image, {}, frameName, nullptr)).get());
    }
    return layer;
}

// The tags worth an animation: objects with a sane range, with their
// frame counts.
template <class Visit> void forEachTag(const GGArray& tags, const char* fileName, Visit visit)
{
    for (GGObject* element : tags) {
        const GGDictionary* tag = asDictionary(element);
        if (!tag)
            continue;
        const int32_t count = tagFrameCount(*tag, fileName);
        if (count > 0)
            visit(tag->getString("name", nullptr), count);
    }
}

// Costumes have no base name, and the formatter writes a missing one as
// "null", which is how the exported frames are named.
void readFlatLayout(GGAnimatedSprite* sprite, const GGArray& tags, GGString* sheet, const char* fileName)
{
    const GGString* base = nullptr;
    forEachTag(tags, fileName, [&](GGString* tagName, int32_t count) {
        const GGRef<GGAnimation> animation = GGRef<GGAnimation>::adopt(GGAnimation::make(sprite, tagName));
        // For example, frame 2 of tag "walk_loop" is looked up as "null_walk_loop_2".
        const auto nameFrame = [&](int32_t i) { return stringWithFormat("%@_%@_%d", base, tagName, i); };
        animation->appendLayer(
            asepriteLayer(sprite, nullptr, sheet, count, endsWithLoop(tagName), nameFrame).get());
        sprite->addAnimation(animation.get());
    });
}

void readLayeredLayout(GGAnimatedSprite* sprite, const GGDictionary& exported, GGString* sheet,
                       const char* fileName)
{
    const GGArray* tags = asArray(exported.objectFor("frameTags"));
    const GGArray* layers = asArray(exported.objectFor("layers"));
    // Without frameTags the sprite stays empty. Without a layers array, each tag still gives an
    // animation, but with no layers.
    if (!tags)
        return;
    const GGString* base = nullptr;
    forEachTag(*tags, fileName, [&](GGString* tagName, int32_t count) {
        const GGRef<GGAnimation> animation = GGRef<GGAnimation>::adopt(GGAnimation::make(sprite, tagName));
        const bool loop = endsWithLoop(tagName);
        for (int32_t i = 0; layers && i < layers->count(); ++i) {
            const GGDictionary* layer = asDictionary(layers->objectAt(i));
            // Only layer entries that have a "group" key become layers, whatever that key's value
            // is.
            if (!layer || !layer->objectFor("group"))
                continue;
            GGString* layerName = layer->getString("name", nullptr);
            // For example, frame 1 of layer "body" in tag "idle" is looked up as
            // "null_body_idle_1".
            const auto nameFrame = [&](int32_t i) {
                return stringWithFormat("%@_%@_%@_%d", base, layerName, tagName, i);
            };
            animation->appendLayer(asepriteLayer(sprite, layerName, sheet, count, loop, nameFrame).get());
        }
        // Added even when no layer qualified, so the tag still counts as a state.
        sprite->addAnimation(animation.get());
    });
}

GGDictionary& costumeCache()
{
    // Created on first use; clearCostumeCache and costumeCacheCount both cope with it not existing
    // yet.
    if (!g_costumeCache)
        g_costumeCache = GGRef<GGDictionary>::adopt(GGDictionary::make());
    return *g_costumeCache;
}

} // namespace

GGAnimatedSprite* loadAnimations(const GGArray* animations, GGString* sheet, float defaultFps)
{
    GGRef<GGAnimatedSprite> sprite =
        GGRef<GGAnimatedSprite>::adopt(GGAnimatedSprite::make(sheet, defaultFps, GGAnimationLayout::Engine));
    // Null animations give an empty sprite. On failure, returning drops the adopted reference.
    if (animations && !readEngineLayout({sprite.get(), GGSheetMessages::Logged}, *animations, sheet))
        return nullptr;
    return madeByFactory(sprite.leakRef());
}

GGAnimatedSprite* costumeFromTree(const GGObject* root, const char* fileName, GGString* sheet,
                                  float defaultFps)
{
    const GGDictionary* file = isDictionary(root) ? static_cast<const GGDictionary*>(root) : nullptr;
    if (!file) {
        logWarning("Animation file %s is not an object.", fileName);
        return nullptr;
    }
    // A sheet passed in by the caller wins over the file's own.
    if (!sheet)
        sheet = file->getString("sheet", nullptr);
    const GGArray* asepriteTags = asArray(file->objectFor("aseanims"));
    // The mere presence of either key picks the flat layout, even when "aseanims" is not an array.
    // "aselayeranims" is considered only when neither is present, and only as a dictionary;
    // anything else falls back to the engine layout.
    const bool flat = file->objectFor("aseanims") || file->objectFor("frames");
    const GGDictionary* layered = flat ? nullptr : asDictionary(file->objectFor("aselayeranims"));
    const GGAnimationLayout layout = flat      ? GGAnimationLayout::AsepriteFlat
                                     : layered ? GGAnimationLayout::AsepriteLayered
                                               : GGAnimationLayout::Engine;
    GGRef<GGAnimatedSprite> sprite =
        GGRef<GGAnimatedSprite>::adopt(GGAnimatedSprite::make(sheet, defaultFps, layout));
    switch (layout) {
    case GGAnimationLayout::Engine:
        // An engine file without an animations array gives an empty sprite. The file name is
        // passed so that missing images are warned about by file.
        if (const GGArray* animations = asArray(file->objectFor("animations"))) {
            if (!readEngineLayout({sprite.get(), GGSheetMessages::Quiet, fileName}, *animations, sheet))
                return nullptr;
        }
        break;
    case GGAnimationLayout::AsepriteFlat: {
        // When "aseanims" is not an array but "frames" exists, the tags are taken from
        // meta.frameTags. If those are missing too, the sprite stays empty.
        if (!asepriteTags && file->objectFor("frames")) {
            const GGDictionary* meta = asDictionary(file->objectFor("meta"));
            asepriteTags = meta ? asArray(meta->objectFor("frameTags")) : nullptr;
        }
        if (asepriteTags)
            readFlatLayout(sprite.get(), *asepriteTags, sheet, fileName);
        break;
    }
    case GGAnimationLayout::AsepriteLayered:
        // layered is non-null here because this layout is chosen only when the dictionary was
        // found.
        readLayeredLayout(sprite.get(), *layered, sheet, fileName);
        break;
    }
    return madeByFactory(sprite.leakRef());
}

GGAnimatedSprite* loadCostumeFile(const char* fileName, GGString* sheet, float defaultFps)
{
    // An unreadable or missing archive gives null without a warning from this function.
    const GGObject* root = dictionaryFromArchive(fileName, nullptr);
    return root ? costumeFromTree(root, fileName, sheet, defaultFps) : nullptr;
}

GGAnimatedSprite* costumeNamed(GGString* costume)
{
    if (!costume)
        return nullptr;
    // The cache key and the file name are the same string: the costume name plus ".json".
    GGString* fileName = stringWithFormat("%@.json", costume);
    auto* sprite = static_cast<GGAnimatedSprite*>(costumeCache().objectFor(fileName));
    if (!sprite) {
        sprite = loadCostumeFile(fileName->text(), nullptr, kCostumeFps);
        // A failed load is not cached, so the next request for that costume tries the file again.
        if (!sprite)
            return nullptr;
        costumeCache().setObject(fileName, sprite);
    }
    // Stamped on both a cache hit and a fresh load, so lastUseTime reflects the most recent
    // request.
    sprite->noteUse(totalGameTime());
    return sprite;
}

void clearCostumeCache()
{
    // Empties the cache but keeps the dictionary, so the next request for a costume reloads its
    // file.
    if (g_costumeCache)
        g_costumeCache->removeAll();
}

// Reports 0 before the cache has ever been created.
int32_t costumeCacheCount() { return g_costumeCache ? g_costumeCache->count() : 0; }
