// The two ways the world calls upward. The game scene installs both; the
// world never names the scene or the script host's callback functions.
//
// WorldScripts: the global script functions rooms and entities raise, and the
// script tables they keep. Until one is installed every call is skipped as a
// missing script function would be (no result, no table).
//
// WorldServices: what the scene runs for the world: the speech slots, the
// game properties and settings that time lines, the frame-trigger handler and
// the clock. Until one is installed lines are not shown and the clock is 0.
#pragma once

#include "core/GGGeometry.h"
#include "core/GGString.h"
#include "script/MossyHeld.h"

#include <cstdint>

class Entity;
class Room;

// What a member of a room's script table turned out to be.
enum class WorldMember { Missing, NotTable, Table };

class WorldScripts {
  public:
    virtual ~WorldScripts() = default;

    // "_enterRoom" / "_exitRoom" with the room's table and the step number.
    virtual void enterRoom(Room& room, int32_t step) = 0;
    virtual void exitRoom(Room& room, int32_t step) = 0;
    // "_initObject", "_enterObject", "_exitObject", "_enterActor",
    // "_actorArrived" with the entity's table.
    virtual void initObject(Entity& entity) = 0;
    virtual void enterObject(Entity& entity) = 0;
    virtual void exitObject(Entity& entity) = 0;
    virtual void enterActor(Entity& entity) = 0;
    virtual void actorArrived(Entity& entity) = 0;
    // "_actorWalkTo" (actor's table, goal): the integer it returned, or 0.
    virtual int32_t actorWalkTo(Entity& actor, GGPoint goal) = 0;
    // "_triggerCallback" (trigger's table, actor's table, callback, 2 or 4).
    virtual void triggerCallback(Entity& trigger, Entity& actor, const Mossy::Held& callback,
                                 int32_t bits) = 0;
    // "_sayingLine" (actor's table, text): a replacement text, or null to
    // keep the line as it is.
    virtual GGString* sayingLine(Entity& actor, GGString* text) = 0;
    // Marks every script thread not flagged global for termination.
    virtual void stopLocalThreads() = 0;

    // The room's script table: what its member NAME is (in *out when a table).
    virtual WorldMember member(const Mossy::Held& table, GGString* name, Mossy::Held* out) = 0;
    // A fresh table stored under NAME in the room's table.
    virtual Mossy::Held newMember(const Mossy::Held& roomTable, GGString* name) = 0;
    virtual void removeMember(const Mossy::Held& roomTable, GGString* name) = 0;
    // Fields set on an entity's table: numbers, texts and points.
    virtual void setNumber(const Mossy::Held& table, const char* key, double value) = 0;
    virtual void setText(const Mossy::Held& table, const char* key, GGString* value) = 0;
    virtual void setPoint(const Mossy::Held& table, const char* key, GGPoint value) = 0;
};

class WorldServices {
  public:
    virtual ~WorldServices() = default;
    // Shows TEXT for the actor in speech slot SLOT for DURATION seconds; false
    // when the line could not be shown.
    virtual bool startLine(Entity& actor, int32_t slot, GGString* text, float duration) = 0;
    // Ends every line of the actor (the scene then calls lineEnded).
    virtual void stopLines(Entity& actor) = 0;
    // The game property "sayLineForever" and the setting "sayLineSpeed";
    // "sayLineCharTime", "sayLineBaseTime", "sayLineMinTime", "fastWalkSpeed"
    // are read the same way.
    virtual bool gameProperty(const char* name) = 0;
    virtual float setting(const char* name, float fallback) = 0;
    // An animation frame raised a trigger of the entity's costume.
    virtual void frameTrigger(Entity& entity, GGString* trigger) = 0;
    // The game time in seconds.
    virtual double now() = 0;
    // The logical game screen (1280 x 720 unless the game says otherwise).
    virtual GGPoint screenSize() = 0;
};

// Installed by the game scene; null removes them. The world does not own them.
void setWorldScripts(WorldScripts* scripts);
void setWorldServices(WorldServices* services);
WorldScripts* worldScripts();
WorldServices* worldServices();
