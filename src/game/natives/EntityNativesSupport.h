// What the entity natives share: the writers of an entity's script table,
// the rule that gives each actor a costume sprite of its own, and the rows
// each sub-family file registers (EntityNatives.cpp puts them in the
// family's order).
#pragma once

#include "script/MossyHeld.h"
#include "script/MossyVM.h"

#include <cstdint>
#include <span>
#include <string_view>

class Entity;
class GGAnimatedSprite;
class GGString;

// Fields of an entity's or room's own table; nothing when it has none.
void setTableInt(const Mossy::Held& table, const char* key, int32_t value);
void setTableText(const Mossy::Held& table, const char* key, std::string_view text);

// The costume sprite an actor wears. The costume cache keeps one sprite per
// file, and a sprite keeps one animation, one set of hidden layers, one tint
// and one owner for its frame triggers: two actors sharing it would walk,
// talk and blink as one. So the cached sprite goes to the first actor that
// asks while no other entity wears it, and every other actor gets its own
// copy loaded from the same file. Null when the file cannot be loaded.
GGAnimatedSprite* costumeForActor(GGString* costume, const Entity* wearer);
// Dresses the actor in the sprite (drawn with the costume pipeline) and
// plays its stand or walk animation in the present facing.
void wearCostume(Entity& actor, GGAnimatedSprite* sprite, GGString* costume);

// The rows of each sub-family, the handlers staying in their files:
// creation and placement, walking and facing, looks, use positions, and
// the predicates with speech.
std::span<const Mossy::NativeEntry> entityPlaceNatives();
std::span<const Mossy::NativeEntry> entityWalkNatives();
std::span<const Mossy::NativeEntry> entityLooksNatives();
std::span<const Mossy::NativeEntry> entityUseNatives();
std::span<const Mossy::NativeEntry> entitySpeechNatives();
