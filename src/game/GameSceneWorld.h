// How the scene answers the world and calls scripts: every callback of the
// table, the world's and the scene's own, runs on the scene's script host,
// and the world's services (speech slots, settings, the clock, the screen)
// come from the scene.
#pragma once

#include "script/MossyHeld.h"
#include "world/WorldSeams.h"

#include <optional>

class Entity;
class GameScene;

namespace Mossy {
class ScriptHost;
}

class GameWorldBridge final : public WorldScripts, public WorldServices {
  public:
    GameWorldBridge(GameScene& scene, Mossy::ScriptHost& host) : m_scene(scene), m_host(host) {}

    // Whether the root table holds the callback's function.
    bool hasFunction(ScriptCallback callback) const;

    std::optional<Mossy::Held> raise(ScriptCallback callback, std::span<const Mossy::Value> args) override;
    void stopLocalThreads() override;

    bool startLine(Entity& actor, int32_t slot, GGString* text, float duration) override;
    void stopLines(Entity& actor) override;
    WorldSettings settings() override;
    double now() override;
    GGPoint screenSize() override;

  private:
    GameScene& m_scene;
    Mossy::ScriptHost& m_host;
};

// An entity's script table as a value (null when it has none), and a point.
Mossy::Value tableValue(const Entity* entity);
Mossy::Value scriptPoint(GGPoint point);

// Only the scene's start and stop set it.
void setGameScenePointer(GameScene* scene);
