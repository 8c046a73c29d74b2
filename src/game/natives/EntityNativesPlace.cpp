// Entity natives that make actors and objects and put them somewhere:
// creation with the table fields scripts read, placement in rooms, positions
// and distances, and parallax layers.
#include "core/GGString.h"
#include "game/natives/EntityNativesSupport.h"
#include "game/natives/NativeArgs.h"
#include "render/GGAnimatedSprite.h"
#include "script/MossyHeap.h"
#include "world/Entity.h"
#include "world/Room.h"
#include "world/ScriptTables.h"
#include "world/WorldSeams.h"

#include <cmath>

using Mossy::Thread;
using Mossy::Value;

namespace {

const char* textOrNull(const GGString* text) { return text ? text->text() : "(null)"; }

// The point an argument stands for when an object is moved or a distance
// measured: an entity counts with its own position, not its use position.
bool readPlainPosition(Thread& thread, int index, GGPoint* out)
{
    ScriptPosition position;
    if (!readPosition(thread, index, &position))
        return false;
    *out = position.entity ? position.entity->distancePosition() : position.point;
    return true;
}

// Arguments are key, the script's own actor table, and an optional costume. The engine fills that
// table with _id, _key and _type, so the script sees the actor through it. Nothing is pushed; the
// caller keeps its table.
int nativeCreateActor(Thread& thread, int argCount)
{
    const int first = -argCount;
    Mossy::String* key = thread.argStringObject(first);
    const Value tableValue = thread.argValue(first + 1);
    if (!key || tableValue.kind != Mossy::kTable)
        return usageError(thread);
    GGRef<GGString> costume;
    // A null third argument counts as no costume. Any other non-string is a usage error.
    if (argCount == 3 && !thread.argValue(-1).isNull()) {
        if (!thread.argStringObject(-1))
            return usageError(thread);
        costume = Mossy::engineString(thread.argStringObject(-1));
    }
    // A table that already has _id backs an actor, and one table is never given to two actors.
    if (tableValue.table->slot(Mossy::String::intern("_id")))
        return thread.reportError(Mossy::kErrorGeneric, "createActor(table) is already a created actor.");
    // The costume is resolved before the entity is made, so a bad costume fails without leaving an
    // actor behind.
    GGAnimatedSprite* sprite = costume ? costumeForActor(costume.get(), nullptr) : nullptr;
    if (costume && !sprite)
        return thread.reportError(Mossy::kErrorGeneric, "Can't createActor() %s:%s.", key->text(),
                                  costume->text());
    Entity* actor = Entity::createActorEntity(Mossy::engineString(key).get(), nullptr);
    if (!actor)
        return thread.reportError(Mossy::kErrorGeneric, "Can't createActor() %s:%s.", key->text(),
                                  textOrNull(costume.get()));
    if (sprite)
        actor->wearCostume(sprite, costume.get());
    // The fields are written after the table is held, into the very table the script passed.
    actor->table = Mossy::Held(tableValue);
    setTableInt(actor->table, "_id", actor->id);
    setTableText(actor->table, "_key", key->view());
    setTableInt(actor->table, "_type", kEntityActor);
    return 0;
}

// Takes zero, one or two arguments: (), (image) or (sheet, image). With one argument the sheet is
// the current room's sheet. With none, both reach createObjectEntity as null. With no current room
// it returns 0 and pushes nothing.
int nativeCreateObject(Thread& thread, int argCount)
{
    Room* room = currentRoom();
    if (!room)
        return 0;
    GGRef<GGString> sheet;
    GGRef<GGString> image;
    if (argCount >= 1) {
        Mossy::String* imageText = thread.argStringObject(-1);
        // The sheet comes before the image, so it sits one slot further from the top (-2) than the
        // image (-1).
        Mossy::String* sheetText = argCount == 2 ? thread.argStringObject(-2) : nullptr;
        if (!imageText || (argCount == 2 && !sheetText))
            return usageError(thread);
        image = Mossy::engineString(imageText);
        sheet = argCount == 2 ? Mossy::engineString(sheetText) : room->sheet;
    }
    Entity* object = Entity::createObjectEntity(sheet.get(), image.get());
    if (!object)
        return thread.reportError(Mossy::kErrorGeneric, "Can't create object(%s,%s)", textOrNull(sheet.get()),
                                  textOrNull(image.get()));
    // The object joins the current room in three places: its room reference and id, the room's
    // sorted object list, and layer 0.
    object->room = GGRef<Room>::retain(room);
    object->roomId = room->id;
    sortedInsert(room->objects, object);
    room->attachToLayer(object, 0);

    Mossy::Table* table = Mossy::Table::make(thread.vm()->rootTable());
    object->table = Mossy::Held(Value::makeObject(Mossy::kTable, table));
    setTableInt(object->table, "_id", object->id);
    setTableInt(object->table, "_room_id", object->roomId);
    setTableText(object->table, "_key", object->name->view());
    setTableInt(object->table, "_type", object->type);
    // When the room has a table, the object's table delegates to it, and the room's table gets the
    // object's table under the object's name.
    if (room->table->kind == Mossy::kTable) {
        table->setDelegate(room->table->table);
        room->table->table->set(Mossy::String::intern(object->name->view()), object->table.get());
    }
    return pushEntity(thread, object);
}

// Serves both actorAt and objectAt. An object only moves and never changes room. An actor may also
// move between rooms, given either explicitly (three arguments) or as the room of a target entity.
int nativeActorAt(Thread& thread, int argCount)
{
    Entity* entity = readEntity(thread, -argCount);
    if (!entity)
        return -1;
    if (entity->type == kEntityObject) {
        if (argCount != 2)
            return usageError(thread);
        GGPoint point;
        // For objects, an entity argument stands for its distancePosition. An unreadable position
        // leaves the object where it is.
        if (readPlainPosition(thread, -1, &point))
            entity->setPositionEntity(point);
        return 0;
    }
    Room* target = nullptr;
    if (argCount == 3) {
        target = readRoom(thread, -2);
        if (!target)
            return -1;
    }
    ScriptPosition position;
    const bool readable = readPosition(thread, -1, &position);
    // An explicit room wins. The target entity's room is used only in the two-argument form.
    if (argCount == 2 && position.entity)
        target = position.entity->room.get();
    const int32_t direction = readable && position.hasDir ? position.dir : kDirFront;

    if (target && target != entity->room.get()) {
        // Holds a reference across removeActor so the entity stays alive until addActor takes it.
        GGRef<Entity> keep = GGRef<Entity>::retain(entity);
        if (entity->room)
            entity->room->removeActor(entity);
        target->addActor(entity);
    }
    // An unreadable position places the actor at the origin, facing front.
    entity->placeAt(readable ? position.point : GGPoint{}, direction);
    return 0;
}

// With one argument it is a getter. With two, it moves the entity to position.point, unlike
// objectAt, which uses an entity's distancePosition. An unreadable position is ignored.
int nativeObjectPosition(Thread& thread, int argCount)
{
    Entity* entity = readEntityWithUsage(thread, -argCount);
    if (!entity)
        return -1;
    if (argCount == 1)
        return pushed(thread.pushPoint(entity->position.x, entity->position.y));
    ScriptPosition position;
    if (readPosition(thread, -1, &position))
        entity->setPositionEntity(position.point);
    return 0;
}

int nativeActorPos(Thread& thread, int)
{
    Entity* entity = readEntity(thread, -1);
    if (!entity)
        return -1;
    return pushed(thread.pushPoint(entity->position.x, entity->position.y));
}

// An unreadable argument counts as the origin. For example, from (3,4) to an unreadable value
// pushes 5.
int nativeActorDistanceTo(Thread& thread, int)
{
    GGPoint from, to;
    if (!readPlainPosition(thread, -2, &from))
        from = {};
    if (!readPlainPosition(thread, -1, &to))
        to = {};
    return pushed(thread.pushFloat(std::hypot(to.x - from.x, to.y - from.y)));
}

// A null layer detaches the object. It acts on the current room, not the object's own room. Only
// objects and props are accepted.
int nativeObjectAttachToLayer(Thread& thread, int)
{
    Entity* object = readEntity(thread, -2);
    if (!object)
        return -1;
    Room* room = currentRoom();
    if (!room)
        return 0;
    if (object->type != kEntityObject && object->type != kEntityProp)
        return usageError(thread);
    int32_t layer = kDetachedLayer;
    if (!thread.argValue(-1).isNull() && !readWholeNumber(thread, -1, &layer))
        return usageError(thread);
    room->attachToLayer(object, layer);
    return 0;
}

constexpr Mossy::NativeUsage kActorAtUsage{"actorAt(entity,[room, ]pos|object|actor) | objectAt(object, pos)",
                                           "actorAt|objectAt"};
constexpr Mossy::NativeUsage kPositionUsage{
    "objectPosition(object) | objectPosition(object, point|object|actor)", "objectPosition"};

// The two numbers match each handler's argCount checks. actorPosition stops at one argument, so it
// can only read the position.
constexpr Mossy::NativeEntry kPlaceNatives[] = {
    {"actorAt", 2, 3, nativeActorAt, kActorAtUsage},
    {"objectAt", 2, 3, nativeActorAt, kActorAtUsage},
    {"createActor", 2, 3, nativeCreateActor, "createActor(key, actor_table[, anim_file)"},
    {"actorDistanceTo", 2, 2, nativeActorDistanceTo, "actorDistanceTo(actor, object|actor|point)"},
    {"objectPosition", 1, 2, nativeObjectPosition, kPositionUsage},
    {"actorPosition", 1, 1, nativeObjectPosition, kPositionUsage},
    {"actorPos", 1, 1, nativeActorPos, "actorPos(actor)"},
    {"objectAttachToLayer", 2, 2, nativeObjectAttachToLayer, "objectAttachToLayer(object, layer)"},
    {"createObject", 0, 2, nativeCreateObject,
     "createObject() | createObject(image) | createObject(sheet, image)"},
};

} // namespace

std::span<const Mossy::NativeEntry> entityPlaceNatives() { return kPlaceNatives; }
