// The conventions every game native follows: how it reads entities, rooms,
// image ids, numbers, points, positions and colours from its arguments, and
// how it reports a call that fits none of its forms. Arguments are addressed
// from the top of the stack: with n arguments the first is at -n and the
// last at -1. Readers that need only the machine are the thread's own
// (argInt, argIntOrZero, argStringObject, ...); script strings become engine
// strings through Mossy::engineString.
#pragma once

#include "core/GGGeometry.h"
#include "script/MossyUsage.h"
#include "script/MossyVM.h"

#include <cstdint>

class Entity;
class Room;

// Reports the running native's usage text: `return usageError(thread);`.
using Mossy::usageError;

// Whether a reader reports what it could not read. Quiet readers let a
// native do nothing when nothing is found.
enum class ArgReport { Report, Quiet };

// "Entity null on stack." for null; "Entity not found on stack." for any
// other value that is not a table naming an entity.
Entity* readEntity(Mossy::Thread& thread, int index, ArgReport report = ArgReport::Report);
// The same, followed by the native's usage text as a second message.
Entity* readEntityWithUsage(Mossy::Thread& thread, int index);
// Null is no entity (true, out null); anything else is read as an entity,
// false after the reader's message.
bool readOptionalEntity(Mossy::Thread& thread, int index, Entity** out);
// The same for rooms: "Room null on stack.", "Room not found on stack.".
Room* readRoom(Mossy::Thread& thread, int index, ArgReport report = ArgReport::Report);
// The "_id" a room's or entity's table carries; 0 for anything else.
int32_t tableIdOf(const Mossy::Value& value);

// Null or a number gives the integer (null is 0); false after reporting for
// a table or anything else.
bool readImageId(Mossy::Thread& thread, int index, int32_t* out);

// A number (null is none, unlike the thread's lenient readers); false,
// reporting nothing, for any other kind.
bool readNumber(Mossy::Thread& thread, int index, float* out);
bool readWholeNumber(Mossy::Thread& thread, int index, int32_t* out);
// A point value; false, reporting nothing, for any other kind.
bool readPoint(Mossy::Thread& thread, int index, GGPoint* out);

// A "pos|object|actor" argument: a point; a table with a "point" field (and
// an optional "dir", integer or float); or an entity's table, which stands
// for its use position and use direction.
struct ScriptPosition {
    GGPoint point;
    // 0 when the argument gave none.
    int32_t dir = 0;
    bool hasDir = false;
    // The entity an entity table named, else null.
    Entity* entity = nullptr;
};
// False (nothing reported) when the value is of any other kind.
bool readPosition(Mossy::Thread& thread, int index, ScriptPosition* out);

// 0xAARRGGBB, each channel over 255.
GGColor colorFromScript(int32_t argb);
// 0xRRGGBB with alpha 1.
GGColor opaqueColorFromScript(int32_t rgb);

// Pushes the entity's or room's table (null for none) and returns 1.
int pushEntity(Mossy::Thread& thread, const Entity* entity);
int pushRoom(Mossy::Thread& thread, const Room* room);
// What a handler returns after a push: 1, or the failure when the stack
// was full.
inline int pushed(bool ok) { return ok ? 1 : Mossy::kErrorStack; }
