// The root of a drawn tree and the scene the application draws and updates:
// a pending request the application hands to the scene once per update, and
// the start and stop steps run when a scene becomes current or gives way.
// The game scene derives from it.
#pragma once

#include "render/GGRenderNode.h"

#include <cstdint>

class GGBaseScene : public GGRenderNode {
  public:
    // A fresh +1 scene.
    static GGBaseScene* make();

    const char* className() const override { return "GGBaseScene"; }

    // Runs when the scene becomes current; the game scene loads its scripts
    // here.
    virtual void start() {}
    // Drops the whole tree, empties the event manager, then the by-name
    // caches that belong to the scene. A derived scene does its own work and
    // then calls this.
    virtual void stop();
    // Receives a pending request once the update that raised it is over.
    virtual void handleRequest([[maybe_unused]] int32_t request) {}

    // 0 means none.
    int32_t pendingRequest() const { return m_pendingRequest; }
    void setPendingRequest(int32_t request) { m_pendingRequest = request; }
    // Clears a pending request and hands it to handleRequest; nothing when
    // none is pending. The application calls it after each update.
    void dispatchPendingRequest();

  protected:
    GGBaseScene() = default;

  private:
    int32_t m_pendingRequest = 0;
};

// The scene the application draws and updates (retained), or null. The
// application's scene switch stops the old scene and starts the new one
// around this.
GGBaseScene* currentScene();
void setCurrentScene(GGBaseScene* scene);
