// The scene root: request dispatch, the stop teardown and the current scene.
#include "render/GGBaseScene.h"

#include "core/GGRef.h"
#include "render/GGSpriteSheet.h"

namespace {

GGRef<GGBaseScene> g_currentScene;

} // namespace

GGBaseScene* GGBaseScene::make() { return new GGBaseScene(); }

void GGBaseScene::stop()
{
    removeAllChildren();
    if (eventManagerHooks().reset)
        eventManagerHooks().reset();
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

GGBaseScene* currentScene() { return g_currentScene.get(); }

void setCurrentScene(GGBaseScene* scene) { g_currentScene = GGRef<GGBaseScene>::retain(scene); }
