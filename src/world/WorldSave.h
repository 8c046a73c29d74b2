// The world as a saved game keeps it: the defined rooms (hidden layers and
// walkboxes, lights) and the current room, and every actor and room object
// at rest (a walk in progress ends at its goal, a line being spoken is
// dropped). Engine tables are named by binding keys, so the script world's
// snapshot can write a room's or an entity's table into the table the
// running game made for it.
#pragma once

#include "core/GGGeometry.h"
#include "script/host/ScriptSnapshot.h"

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Entity;
class GGArray;
class GGDictionary;
class Room;

// A colour as a save keeps it (four numbers), and read back; FALLBACK when
// the record has no such colour.
GGArray* savedColor(const GGColor& color);
GGColor readSavedColor(const GGDictionary* record, const char* key, GGColor fallback);

// "room:Quay", "actor:pell", "object:Quay/door".
std::string roomBindingKey(const Room& room);
std::string entityBindingKey(const Entity& entity);
// The actor or room-file object of that binding key now, or null.
Entity* entityForKey(std::string_view key);

// The engine tables of the world as it is when made.
class WorldBindings final : public Mossy::SnapshotBindings {
  public:
    WorldBindings();
    std::string bindingOf(const Mossy::Table* table) const override;
    Mossy::Table* tableFor(std::string_view key) const override;

  private:
    std::unordered_map<const Mossy::Table*, std::string> m_keys;
    std::map<std::string, Mossy::Table*, std::less<>> m_tables;
};

// What a restore could not find in the running game, each name once.
struct WorldRestoreReport {
    std::vector<std::string> missingRooms;
    std::vector<std::string> missingEntities;
    std::vector<std::string> missingCostumes;
};

// An autoreleased dictionary.
GGDictionary* saveWorld();
// The name of the current room, empty for none.
std::string currentRoomName();
// Puts the world back as saved. Script callbacks should be muted by the
// caller: what a room's entry would set up is in the save. The engine's own
// fields of every bound table ("_id", "_room_id") are written again, since
// ids are given out afresh in every run. Entering the saved room is left to
// the caller (the scene owns the camera): the room is returned, or null.
Room* restoreWorld(const GGDictionary* world, WorldRestoreReport* report);
// Puts the looks that only a room on screen shows (object states, costume
// layers) back once the caller entered the room.
void restoreLooks(const GGDictionary* world);
