/*
 * Turns script arguments into engine objects and plain values, and pushes engine objects back as
 * script values. The entity and room readers take a value's table "_id" through tableIdOf and pass
 * it to findEntity or findRoom, and readPosition uses the same lookup for its entity form. The
 * number, point and image-id readers check the value's kind before converting it. Only the entity,
 * room and image-id readers report errors; the other readers leave that to the calling native.
 * Colours are unpacked from 32-bit script integers, and the push helpers return a handler result
 * through pushed.
 */
#include "game/natives/NativeArgs.h"

#include "script/MossyHeap.h"
#include "world/Entity.h"
#include "world/Room.h"

#include <cmath>

using Mossy::Thread;
using Mossy::Value;

namespace {

const Value* tableField(const Value& value, const char* name)
{
    // Reads value.table without checking its kind, so the caller must already know the value is a
    // table. Answers null when the field is absent.
    return value.table->slot(Mossy::String::intern(name));
}

} // namespace

int32_t tableIdOf(const Value& value)
{
    if (value.kind != Mossy::kTable)
        return 0;
    // Interned each time rather than kept in a static: the game layer keeps
    // no state outside g_game, and the lookup hashes three bytes.
    const Value* id = value.table->slot(Mossy::String::intern("_id"));
    // An "_id" that is present but not a number answers 0, the same as a missing one.
    return id && id->isNumber() ? id->asInt() : 0;
}

Entity* readEntity(Thread& thread, int index, ArgReport report)
{
    const Value value = thread.argValue(index);
    // Null is tested first so it gets its own message. Any other non-table falls through to
    // tableIdOf, which gives it id 0.
    if (value.isNull()) {
        if (report == ArgReport::Report)
            thread.reportError(Mossy::kErrorGeneric, "Entity null on stack.");
        return nullptr;
    }
    Entity* entity = findEntity(tableIdOf(value));
    if (!entity && report == ArgReport::Report)
        thread.reportError(Mossy::kErrorGeneric, "Entity not found on stack.");
    return entity;
}

Entity* readEntityWithUsage(Thread& thread, int index)
{
    Entity* entity = readEntity(thread, index);
    // readEntity has already reported, so the usage text arrives as a second message.
    if (!entity)
        usageError(thread);
    return entity;
}

bool readOptionalEntity(Thread& thread, int index, Entity** out)
{
    *out = nullptr;
    // Only null counts as absent. Any other value that names no entity fails, and readEntity
    // reports it.
    if (thread.argValue(index).isNull())
        return true;
    *out = readEntity(thread, index);
    return *out != nullptr;
}

Room* readRoom(Thread& thread, int index, ArgReport report)
{
    const Value value = thread.argValue(index);
    if (value.isNull()) {
        if (report == ArgReport::Report)
            thread.reportError(Mossy::kErrorGeneric, "Room null on stack.");
        return nullptr;
    }
    Room* room = findRoom(tableIdOf(value));
    if (!room && report == ArgReport::Report)
        thread.reportError(Mossy::kErrorGeneric, "Room not found on stack.");
    return room;
}

bool readImageId(Thread& thread, int index, int32_t* out)
{
    const Value value = thread.argValue(index);
    // Null is accepted and converted like a number; the header gives it as 0.
    if (value.isNull() || value.isNumber()) {
        *out = value.asInt();
        return true;
    }
    // A table gets its own message because an entity's table is the likely mistake.
    if (value.kind == Mossy::kTable)
        thread.reportError(Mossy::kErrorGeneric, "image id is a table. Possible using an actor or object?");
    else
        thread.reportError(Mossy::kErrorGeneric, "image id must be an int.");
    return false;
}

bool readNumber(Thread& thread, int index, float* out)
{
    const Value value = thread.argValue(index);
    // Unlike the thread's OrZero readers, null fails here.
    if (!value.isNumber())
        return false;
    *out = value.asFloat();
    return true;
}

bool readWholeNumber(Thread& thread, int index, int32_t* out)
{
    const Value value = thread.argValue(index);
    if (!value.isNumber())
        return false;
    *out = value.asInt();
    return true;
}

bool readPoint(Thread& thread, int index, GGPoint* out)
{
    const Value value = thread.argValue(index);
    if (value.kind != Mossy::kPoint)
        return false;
    *out = {value.point.x, value.point.y};
    return true;
}

bool readPosition(Thread& thread, int index, ScriptPosition* out)
{
    *out = ScriptPosition{};
    const Value value = thread.argValue(index);
    if (value.kind == Mossy::kPoint) {
        out->point = {value.point.x, value.point.y};
        return true;
    }
    if (value.kind != Mossy::kTable)
        return false;
    // A "point" field takes priority over the entity form, even when the table also has an "_id".
    // A "point" field of any other kind fails rather than falling back.
    if (const Value* point = tableField(value, "point")) {
        if (point->kind != Mossy::kPoint)
            return false;
        out->point = {point->point.x, point->point.y};
        // A dir that is not a number is ignored, and hasDir stays false.
        if (const Value* dir = tableField(value, "dir"); dir && dir->isNumber()) {
            out->dir = dir->asInt();
            out->hasDir = true;
        }
        return true;
    }
    // Any other table is tried as an entity. It stands for that entity's use position and use
    // direction, not its own position.
    Entity* entity = findEntity(tableIdOf(value));
    if (!entity)
        return false;
    out->entity = entity;
    out->point = entity->usePositionInRoom();
    out->dir = entity->useDirection;
    out->hasDir = true;
    return true;
}

GGColor colorFromScript(int32_t argb)
{
    // Reading the bits as unsigned keeps the shifts defined for negative ints. For example,
    // 0x80FF0000 gives r 1, g 0, b 0 and a 128/255, about 0.5.
    const auto bits = static_cast<uint32_t>(argb);
    return {static_cast<float>((bits >> 16) & 0xff) / 255.0f, static_cast<float>((bits >> 8) & 0xff) / 255.0f,
            static_cast<float>(bits & 0xff) / 255.0f, static_cast<float>((bits >> 24) & 0xff) / 255.0f};
}

GGColor opaqueColorFromScript(int32_t rgb)
{
    GGColor color = colorFromScript(rgb);
    // The top byte is overridden, so 0xFF0000 comes out as opaque red even though its alpha byte
    // is 0.
    color.a = 1;
    return color;
}

int pushEntity(Thread& thread, const Entity* entity)
{
    // An entity whose held value is not a table answers null rather than that value.
    if (!entity || entity->table->kind != Mossy::kTable)
        return pushed(thread.pushNull());
    return pushed(thread.pushValue(entity->table.get()));
}

int pushRoom(Thread& thread, const Room* room)
{
    if (!room || room->table->kind != Mossy::kTable)
        return pushed(thread.pushNull());
    return pushed(thread.pushValue(room->table.get()));
}
