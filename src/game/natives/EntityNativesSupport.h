// What the entity natives share: the handlers of every sub-family (the one
// registration table in EntityNatives.cpp lists them in the engine's order),
// the reader that follows an entity error with the native's usage text, and
// the writers of an entity's script table.
#pragma once

#include "core/GGGeometry.h"
#include "game/natives/NativeArgs.h"
#include "script/MossyHeld.h"
#include "script/MossyVM.h"

#include <cstdint>

class Entity;
class GGAnimatedSprite;
class GGString;

// The entity at INDEX; after a reader error the usage text under KEY is
// reported as a second message and the result is null.
Entity* readEntityWithUsage(Mossy::Thread& thread, int index, const char* key);

// Numbers and points of arguments; false when the value is of another kind.
bool argNumber(Mossy::Thread& thread, int index, float* out);
bool argWholeNumber(Mossy::Thread& thread, int index, int32_t* out);
bool argPointValue(Mossy::Thread& thread, int index, GGPoint* out);
// The interned script string at INDEX, or null for any other kind.
Mossy::String* argText(Mossy::Thread& thread, int index);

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

// Handlers, by sub-family.
// Creation and placement.
int createActorNative(Mossy::Thread& thread, int argCount);
int createObjectNative(Mossy::Thread& thread, int argCount);
int actorAtNative(Mossy::Thread& thread, int argCount);
int objectPositionNative(Mossy::Thread& thread, int argCount);
int actorPosNative(Mossy::Thread& thread, int argCount);
int actorDistanceToNative(Mossy::Thread& thread, int argCount);
int objectAttachToLayerNative(Mossy::Thread& thread, int argCount);
// Walking and facing.
int actorWalkToNative(Mossy::Thread& thread, int argCount);
int actorWalkForwardNative(Mossy::Thread& thread, int argCount);
int actorFastWalkNative(Mossy::Thread& thread, int argCount);
int actorStopWalkingNative(Mossy::Thread& thread, int argCount);
int actorFaceNative(Mossy::Thread& thread, int argCount);
int actorTurnToNative(Mossy::Thread& thread, int argCount);
int actorFacingNative(Mossy::Thread& thread, int argCount);
int actorLockFacingNative(Mossy::Thread& thread, int argCount);
int actorUseWalkboxSetNative(Mossy::Thread& thread, int argCount);
int actorCameraOffsetNative(Mossy::Thread& thread, int argCount);
// Looks, lighting and states.
int actorCostumeNative(Mossy::Thread& thread, int argCount);
int actorRemapAnimationNative(Mossy::Thread& thread, int argCount);
int actorHideLayerNative(Mossy::Thread& thread, int argCount);
int actorShowLayerNative(Mossy::Thread& thread, int argCount);
int playAnimationNative(Mossy::Thread& thread, int argCount);
int actorColorNative(Mossy::Thread& thread, int argCount);
int useLightingNative(Mossy::Thread& thread, int argCount);
int hiddenNative(Mossy::Thread& thread, int argCount);
int touchableNative(Mossy::Thread& thread, int argCount);
int offsetNative(Mossy::Thread& thread, int argCount);
int offsetToNative(Mossy::Thread& thread, int argCount);
int scaleNative(Mossy::Thread& thread, int argCount);
int scaleToNative(Mossy::Thread& thread, int argCount);
int alphaNative(Mossy::Thread& thread, int argCount);
int alphaToNative(Mossy::Thread& thread, int argCount);
int objectStateNative(Mossy::Thread& thread, int argCount);
// Hotspots and use positions.
int hotspotNative(Mossy::Thread& thread, int argCount);
int objectUseDirNative(Mossy::Thread& thread, int argCount);
int objectUseDir2Native(Mossy::Thread& thread, int argCount);
int usePosNative(Mossy::Thread& thread, int argCount);
int usePos2Native(Mossy::Thread& thread, int argCount);
// Predicates, speech and the selected actor.
int isActorNative(Mossy::Thread& thread, int argCount);
int isActorWalkingNative(Mossy::Thread& thread, int argCount);
int isActorTalkingNative(Mossy::Thread& thread, int argCount);
int isActorInRoomNative(Mossy::Thread& thread, int argCount);
int isActorInTriggerNative(Mossy::Thread& thread, int argCount);
int sayLineNative(Mossy::Thread& thread, int argCount);
int setSelectedActorNative(Mossy::Thread& thread, int argCount);
