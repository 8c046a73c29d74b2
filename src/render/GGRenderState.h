// The mutable state of the render layer, defined in one file. The
// process-wide objects keep their own names; the rest of the layer's state
// is one struct. One reset puts all of it back, in the order that lets each
// part go while what it still uses is alive: the current scene before the
// event manager its teardown calls, both before the caches and the device
// their images use. The process runs the same reset at exit. Only the
// layer's own files (and its tests) include this header; other layers go
// through each file's accessors.
#pragma once

#include "core/GGRef.h"
#include "render/TransformStack.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

class GGBaseScene;
class GGString;
class GGDictionary;
class GGEventManager;
class GGGraphicsContext;
class GGTextureManager;

// The graphics device and renderer behind one backend.
extern std::unique_ptr<GGGraphicsContext> g_graphicsContext;
// Textures by name.
extern GGRef<GGTextureManager> g_textureManager;
// Sprite sheets by name.
extern GGRef<GGDictionary> g_sheetCache;
extern GGRef<GGEventManager> g_eventManager;
// Costume file name to animated sprite, kept for the rest of the run.
extern GGRef<GGDictionary> g_costumeCache;
// Fonts by name (bitmap) or by file, size and style (TrueType).
extern GGRef<GGDictionary> g_fontCache;

// Objects scripts name by integer id (fonts).
struct GGObjectRegistry {
    int32_t nextId = 1;
    std::unordered_map<int32_t, GGRef<GGObject>> objects;
};
extern GGObjectRegistry g_objectRegistry;

struct GGRenderState {
    GGRenderState() = default;
    ~GGRenderState();
    GGRenderState(const GGRenderState&) = delete;
    GGRenderState& operator=(const GGRenderState&) = delete;

    TransformStack transformStack;
    bool pixelSnap = true;
    // Raised while the event manager's clearAll releases list members.
    bool clearingEvents = false;
    // The scene the application draws and updates.
    GGRef<GGBaseScene> currentScene;
    // Installed by the game scene; gets the triggers animated sprites raise.
    void (*frameTriggerHandler)(int32_t ownerId, GGString* trigger) = nullptr;
    // The window's scale over the game screen that TrueType text is
    // rasterised at.
    float fontRasterScale = 1;
};
extern GGRenderState g_render;

// Drops the current scene, the event manager, the caches and the graphics
// context, and puts every setting back as at start-up. Tests call it once
// their autorelease pools are drained.
void resetRenderState();
