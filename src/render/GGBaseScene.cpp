// The scene root: request dispatch, modal scenes, widget capture, the stop
// teardown and the current scene.
#include "render/GGBaseScene.h"

#include "core/GGRef.h"
#include "render/GGEventManager.h"
#include "render/GGRenderState.h"
#include "render/GGSpriteSheet.h"

GGBaseScene* GGBaseScene::make() { return new GGBaseScene(); }

void GGBaseScene::stop()
{
    // The capture and the modal scenes are retained references of their own, so they are dropped
    // here along with the children rather than left holding widgets or scenes from the torn-down
    // tree.
    m_capture = nullptr;
    m_modalScenes.clear();
    removeAllChildren();
    if (GGEventManager* manager = eventManager())
        manager->clearAll();
    // Also run by the event manager's clearAll, but repeated here so the cache is emptied even
    // when there is no event manager.
    clearSpriteSheetCache();
}

void GGBaseScene::dispatchPendingRequest()
{
    const int32_t request = m_pendingRequest;
    if (request == 0)
        return;
    // Cleared before the handler runs, so a request the handler itself sets stays pending for the
    // next dispatch instead of being wiped.
    m_pendingRequest = 0;
    handleRequest(request);
}

void GGBaseScene::pushModalScene(GGBaseScene* scene)
{
    // Null and the scene itself are ignored; the same scene may still be pushed more than once.
    if (scene && scene != this)
        m_modalScenes.push_back(GGRef<GGBaseScene>::retain(scene));
}

void GGBaseScene::popModalScene()
{
    // Popping with none pushed does nothing.
    if (!m_modalScenes.empty())
        m_modalScenes.pop_back();
}

void GGBaseScene::modalPointer(GGPointerEvent event, GGPoint point, int buttons)
{
    // Whether a widget took the event is not reported.
    widgetsTakePointer(event, point, buttons);
}

bool GGBaseScene::widgetsTakePointer(GGPointerEvent event, GGPoint point, int buttons)
{
    const bool ends = event == GGPointerEvent::Up || event == GGPointerEvent::Cancel;
    if (m_capture) {
        // Held while it runs: the widget may leave the tree in its handler.
        const GGRef<GGWidget> widget = m_capture;
        // The capture ends before the widget runs, and the event counts as taken whatever
        // takePointer returns.
        if (ends)
            m_capture = nullptr;
        widget->takePointer(event, point, buttons);
        return true;
    }
    // Without a capture, Drag, Up and Cancel reach no widget.
    if (event != GGPointerEvent::Down)
        return false;
    // A copy, since a widget's handler may change the children.
    const std::vector<GGRef<GGRenderNode>> nodes = children();
    // Walked back to front, because later children are drawn later and so lie on top.
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
        auto* widget = dynamic_cast<GGWidget*>(node->get());
        // Non-widget nodes and hidden widgets are skipped, and a widget that refuses the Down lets
        // the one behind it try.
        if (!widget || widget->isHidden() || !widget->takePointer(event, point, buttons))
            continue;
        m_capture = GGRef<GGWidget>::retain(widget);
        return true;
    }
    return false;
}

GGBaseScene* currentScene() { return g_render.currentScene.get(); }

// Retaining the new scene releases the previous one.
void setCurrentScene(GGBaseScene* scene) { g_render.currentScene = GGRef<GGBaseScene>::retain(scene); }
