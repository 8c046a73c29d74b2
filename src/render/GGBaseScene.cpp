// The scene root: request dispatch, the stop teardown and the current scene.
#include "render/GGBaseScene.h"

#include "core/GGRef.h"
#include "render/GGEventManager.h"
#include "render/GGRenderState.h"
#include "render/GGSpriteSheet.h"

GGBaseScene* GGBaseScene::make() { return new GGBaseScene(); }

void GGBaseScene::stop()
{
    removeAllChildren();
    if (GGEventManager* manager = eventManager())
        manager->clearAll();
    clearSpriteSheetCache();
}

void GGBaseScene::dispatchPendingRequest()
{
    const int32_t request = m_pendingRequest;
    if (request == 0)
        return;
    m_pendingRequest = 0;
    handleRequest(request);
}

GGBaseScene* currentScene() { return g_render.currentScene.get(); }

void setCurrentScene(GGBaseScene* scene) { g_render.currentScene = scene; }
