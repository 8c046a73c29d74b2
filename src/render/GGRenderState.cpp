// The render layer's state and its reset. The objects are defined in the
// order they may be made, so the reverse order of destruction at exit is
// safe too; g_render comes last and resets the rest first.
#include "render/GGRenderState.h"

#include "core/GGDictionary.h"
#include "render/GGBaseScene.h"
#include "render/GGEventManager.h"
#include "render/GGGraphicsContext.h"
#include "render/GGTextureManager.h"

std::unique_ptr<GGGraphicsContext> g_graphicsContext;
GGRef<GGTextureManager> g_textureManager;
GGRef<GGDictionary> g_sheetCache;
GGRef<GGEventManager> g_eventManager;
GGRef<GGDictionary> g_costumeCache;
GGRef<GGDictionary> g_fontCache;
GGObjectRegistry g_objectRegistry;
GGRenderState g_render;

// Each handle is cleared before what it held is released, so a teardown that
// asks for the object (a node asking for the event manager) finds none
// rather than one half destroyed.
void resetRenderState()
{
    g_render.currentScene = nullptr;
    g_eventManager = nullptr;
    g_costumeCache = nullptr;
    g_objectRegistry = GGObjectRegistry{};
    g_fontCache = nullptr;
    g_sheetCache = nullptr;
    g_textureManager = nullptr;
    g_graphicsContext.reset();
    g_render.transformStack = TransformStack{};
    g_render.pixelSnap = true;
    g_render.clearingEvents = false;
    g_render.frameTriggerHandler = nullptr;
    g_render.fontRasterScale = 1;
}

GGRenderState::~GGRenderState() { resetRenderState(); }
