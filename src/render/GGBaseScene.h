// The root of a drawn tree and the scene the application draws and updates:
// a pending request the application hands to the scene once per update, and
// the start and stop steps run when a scene becomes current or gives way.
// A scene may push modal scenes over itself, which take the pointer while
// they are there, and holds widgets among its children, which see the
// pointer before the scene's own handling does. The game scene derives
// from it.
#pragma once

#include "render/GGRenderNode.h"

#include <cstdint>
#include <vector>

// The pointer events widgets and modal scenes are offered.
enum class GGPointerEvent { Down, Drag, Up, Cancel };

// A node that takes pointer input before the scene that holds it: a panel's
// control, a modal box's button. Points are in the scene's coordinates.
class GGWidget : public GGRenderNode {
  public:
    const char* className() const override { return "GGWidget"; }
    // Whether the widget takes the event. A widget that takes a Down owns
    // the pointer until the Up or Cancel that follows.
    virtual bool takePointer(GGPointerEvent event, GGPoint point, int buttons) = 0;

  protected:
    GGWidget() = default;
};

class GGBaseScene : public GGRenderNode {
  public:
    // A fresh +1 scene.
    static GGBaseScene* make();

    const char* className() const override { return "GGBaseScene"; }

    // Runs when the scene becomes current; the game scene loads its scripts
    // here.
    virtual void start() {}
    // Drops the whole tree, the modal scenes and the pointer capture,
    // empties the event manager, then the by-name caches that belong to the
    // scene. A derived scene does its own work and then calls this.
    virtual void stop();
    // Receives a pending request once the update that raised it is over.
    virtual void handleRequest([[maybe_unused]] int32_t request) {}

    // 0 means none.
    int32_t pendingRequest() const { return m_pendingRequest; }
    void setPendingRequest(int32_t request) { m_pendingRequest = request; }
    // Clears a pending request and hands it to handleRequest; nothing when
    // none is pending. The application calls it after each update.
    void dispatchPendingRequest();

    // Modal scenes over this one, newest last (retained). While one is
    // pushed the newest gets every pointer event the scene receives.
    void pushModalScene(GGBaseScene* scene);
    void popModalScene();
    GGBaseScene* modalScene() const { return m_modalScenes.empty() ? nullptr : m_modalScenes.back().get(); }
    // The newest modal scene's handling of an event handed to it; by
    // default its widgets are offered it.
    virtual void modalPointer(GGPointerEvent event, GGPoint point, int buttons);

    // Offers the event to the widgets among the children. A Down goes to
    // the frontmost (last drawn) widget first, and the first that takes it
    // captures the pointer; while one holds it, every later event goes to
    // that widget alone and counts as taken, and an Up or Cancel ends the
    // capture. Without a capture only a Down can be taken.
    bool widgetsTakePointer(GGPointerEvent event, GGPoint point, int buttons);
    GGWidget* capturingWidget() const { return m_capture.get(); }

  protected:
    GGBaseScene() = default;

  private:
    int32_t m_pendingRequest = 0;
    std::vector<GGRef<GGBaseScene>> m_modalScenes;
    GGRef<GGWidget> m_capture;
};

// The scene the application draws and updates (retained), or null. The
// application's scene switch stops the old scene and starts the new one
// around this.
GGBaseScene* currentScene();
void setCurrentScene(GGBaseScene* scene);
