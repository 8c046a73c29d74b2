// How the scene answers the world and calls scripts: the world's callbacks
// and table edits run on the scene's script host, and the world's services
// (speech slots, speech settings, frame triggers, the clock, the screen)
// come from the scene. Also the one way the scene itself calls a global
// script function by name.
#pragma once

#include "script/MossyHeld.h"
#include "world/WorldSeams.h"

#include <initializer_list>
#include <optional>

class GameScene;

namespace Mossy {
class ScriptHost;
}

class GameWorldBridge final : public WorldScripts, public WorldServices {
  public:
    GameWorldBridge(GameScene& scene, Mossy::ScriptHost& host) : m_scene(scene), m_host(host) {}

    // Whether the root table holds a function of that name.
    bool hasFunction(const char* name) const;
    // Calls the global function on a fresh thread to its end; a missing
    // function is skipped.
    void call(const char* name, std::initializer_list<Mossy::Value> values);
    // The function's result; none when the function is missing, failed or
    // waited.
    std::optional<Mossy::Held> callForResult(const char* name, std::initializer_list<Mossy::Value> values);

    void enterRoom(Room& room, int32_t step) override;
    void exitRoom(Room& room, int32_t step) override;
    void initObject(Entity& entity) override;
    void enterObject(Entity& entity) override;
    void exitObject(Entity& entity) override;
    void enterActor(Entity& entity) override;
    void actorArrived(Entity& entity) override;
    int32_t actorWalkTo(Entity& actor, GGPoint goal) override;
    void triggerCallback(Entity& trigger, Entity& actor, const Mossy::Held& callback, int32_t bits) override;
    GGString* sayingLine(Entity& actor, GGString* text) override;
    void stopLocalThreads() override;
    WorldMember member(const Mossy::Held& table, GGString* name, Mossy::Held* out) override;
    Mossy::Held newMember(const Mossy::Held& roomTable, GGString* name) override;
    void removeMember(const Mossy::Held& roomTable, GGString* name) override;
    void setNumber(const Mossy::Held& table, const char* key, double value) override;
    void setText(const Mossy::Held& table, const char* key, GGString* value) override;
    void setPoint(const Mossy::Held& table, const char* key, GGPoint value) override;

    bool startLine(Entity& actor, int32_t slot, GGString* text, float duration) override;
    void stopLines(Entity& actor) override;
    bool gameProperty(const char* name) override;
    float setting(const char* name, float fallback) override;
    void frameTrigger(Entity& entity, GGString* trigger) override;
    double now() override;
    GGPoint screenSize() override;

  private:
    GameScene& m_scene;
    Mossy::ScriptHost& m_host;
};

// An entity's or room's script table as a value (null when it has none).
Mossy::Value tableValue(const Entity* entity);
Mossy::Value tableValue(const Room* room);
Mossy::Value scriptPoint(GGPoint point);

// Only the scene's start and stop set it.
void setGameScenePointer(GameScene* scene);
