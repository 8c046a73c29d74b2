// The rooms-and-camera natives. Rooms, walkboxes, triggers and lights belong
// to the world and the camera to the scene; these handlers only read their
// arguments, find the room or entity they name and pass the request on.
// Without a current room (or a scene) a request does nothing and answers
// null, or 0 where it answers a number.
#include "game/natives/RoomNatives.h"

#include "core/GGGeometryObjects.h"
#include "core/GGString.h"
#include "game/GameScene.h"
#include "game/natives/EntityNativesSupport.h"
#include "game/natives/NativeArgs.h"
#include "script/MossyHeap.h"
#include "script/host/ScriptHost.h"
#include "world/Entity.h"
#include "world/Room.h"
#include "world/ScriptTables.h"
#include "world/WalkBoxes.h"
#include "world/WorldSeams.h"

#include <array>

using Mossy::Thread;
using Mossy::Value;

namespace {

// Layer numbers run from -5 to 5; slot = layer + 5.
constexpr int32_t kLayerOffset = 5;
// A room holds one walkbox collection; the set number selects nothing.
constexpr int32_t kAnyWalkboxSet = 1;
// The curve of the three-argument cameraZoomFromTo.
constexpr int32_t kDefaultZoomCurve = 1;

// An "object|id" argument: a number, or the "_id" of a table.
int32_t objectIdArg(Thread& thread, int index)
{
    const Value value = thread.argValue(index);
    // A number is taken as the id itself. Anything else goes through tableIdOf, so a non-table, or
    // a table without a numeric "_id", gives 0.
    return value.isNumber() ? value.asInt() : tableIdOf(value);
}

// A plain point, or a table with a "point" field.
bool pointArg(Thread& thread, int index, GGPoint* out)
{
    ScriptPosition position;
    // The entity form is refused, so an actor's or object's table is never read as a point through
    // its use position.
    if (!readPosition(thread, index, &position) || position.entity)
        return false;
    *out = position.point;
    return true;
}

// Returns 1, or the stack failure when the push fails.
int pushGGPoint(Thread& thread, GGPoint point) { return pushed(thread.pushPoint(point.x, point.y)); }

int nativeDefineRoom(Thread& thread, int)
{
    const Value table = thread.argValue(-1);
    // The room table must carry a string "sheet", which names the room and becomes its "_key".
    if (table.kind != Mossy::kTable)
        return thread.reportError(Mossy::kErrorGeneric, "Table used in defineRoom(room_table) is invalid.");
    const Value* sheet = table.table->slot(Mossy::String::intern("sheet"));
    if (!sheet || sheet->kind != Mossy::kString)
        return thread.reportError(Mossy::kErrorGeneric, "Room table missing valid 'sheet' value.");
    // Copied before the table grows: the slot may move.
    const GGRef<GGString> name = Mossy::engineString(sheet->string);
    // When Room::defineRoom answers null, the call ends with no error and the script's table is
    // left unchanged.
    Room* room = Room::defineRoom(name.get());
    if (!room)
        return 0;
    // The room keeps the script's own table. "_id" and "_key" are written before InitRoom is
    // raised, so the script callback already finds them.
    room->table = Mossy::Held(table);
    setTableInt(room->table, "_id", room->id);
    setTableText(room->table, "_key", name->view());
    raiseScript(ScriptCallback::InitRoom, {table});
    // Objects are created only after the InitRoom callback has run on the table.
    room->createObjects();
    return 0;
}

// enterRoom(room[, entity_id]) or enterRoom(door): rooms and entities share
// one id counter, so a table names either one or none.
int nativeEnterRoom(Thread& thread, int argCount)
{
    GameScene* scene = gameScene();
    // In the two-argument form, the second argument goes through argIntOrZero and is handed to
    // switchRoom as the entity id.
    if (argCount == 2) {
        Room* room = readRoom(thread, -2);
        if (!room)
            return Mossy::kErrorGeneric;
        // Without a scene the room is still checked and reported, but nothing switches.
        if (scene)
            scene->switchRoom(room->id, thread.argIntOrZero(-1));
        return 0;
    }
    // The room is read quietly, so a door's table does not raise a room error before the entity
    // lookup is tried.
    if (Room* room = readRoom(thread, -1, ArgReport::Quiet)) {
        if (scene)
            scene->switchRoom(room->id, 0);
        return 0;
    }
    Entity* door = readEntity(thread, -1, ArgReport::Quiet);
    if (!door)
        return thread.reportError(Mossy::kErrorGeneric, "enterRoom() unknown door");
    // The door's room pointer is used when set; otherwise its roomId is looked up. The door's own
    // id is then passed to switchRoom as the entry entity.
    Room* room = door->room ? door->room.get() : findRoom(door->roomId);
    if (!room)
        return thread.reportError(Mossy::kErrorGeneric, "enterRoom() unknown room");
    if (scene)
        scene->switchRoom(room->id, door->id);
    return 0;
}

int nativeRoomToScreen(Thread& thread, int)
{
    GGPoint point;
    if (!pointArg(thread, -1, &point))
        return usageError(thread);
    const GameScene* scene = gameScene();
    // Without a scene the point comes back unchanged.
    return pushGGPoint(thread, scene ? scene->toScreenPoint(point) : point);
}

int nativeScreenToRoom(Thread& thread, int)
{
    GGPoint point;
    if (!pointArg(thread, -1, &point))
        return usageError(thread);
    const GameScene* scene = gameScene();
    return pushGGPoint(thread, scene ? scene->toRoomPoint(point) : point);
}

int nativeCameraFollow(Thread& thread, int)
{
    Entity* actor = readEntity(thread, -1);
    // readEntity has already reported; the error code ends the call.
    if (!actor)
        return Mossy::kErrorGeneric;
    if (GameScene* scene = gameScene())
        scene->followEntity(actor, false);
    return 0;
}

// An entity stands for its own position here, not its use position; a
// table that names no entity is let go quietly.
int nativeCameraAt(Thread& thread, int)
{
    ScriptPosition position;
    if (!readPosition(thread, -1, &position)) {
        // For a table, readPosition fails only when the table names no entity or has a "point"
        // field of another kind. Both cases return 0 with no message, while non-table kinds get
        // the usage text.
        if (thread.argKind(-1) == Mossy::kTable)
            return 0;
        return usageError(thread);
    }
    if (GameScene* scene = gameScene())
        scene->setCameraAt(position.entity ? position.entity->position : position.point);
    return 0;
}

int nativeCameraZoom(Thread& thread, int)
{
    // Non-numbers, null included, are refused up front, so argFloatOrZero below only ever reads a
    // number.
    if (!thread.argValue(-1).isNumber())
        return usageError(thread);
    if (GameScene* scene = gameScene())
        scene->setZoom(thread.argFloatOrZero(-1));
    return 0;
}

int nativeCameraZoomFromTo(Thread& thread, int argCount)
{
    // Every argument must be a number: with three arguments the indices run from -3 to -1, with
    // four from -4.
    for (int index = -argCount; index < 0; ++index) {
        if (!thread.argValue(index).isNumber())
            return usageError(thread);
    }
    // With four arguments the curve is at -4 and the last three are the zoom values. With three,
    // -3 is the first argument, so the same three reads serve both forms.
    const int32_t curve = argCount == 4 ? thread.argIntOrZero(-4) : kDefaultZoomCurve;
    if (GameScene* scene = gameScene())
        scene->zoomTo(curve, thread.argFloatOrZero(-3), thread.argFloatOrZero(-2), thread.argFloatOrZero(-1));
    return 0;
}

int nativeAddTrigger(Thread& thread, int argCount)
{
    Room* room = currentRoom();
    // The object is the first argument for either count. It is read quietly, so a missing room or
    // object answers 0 with no message.
    Entity* object = readEntity(thread, -argCount, ArgReport::Quiet);
    if (!room || !object)
        return pushed(thread.pushInt(0));
    const Value callback = argCount == 2 ? thread.argValue(-1) : Value();
    // Only a closure is held as the callback. Any other second argument, or none, registers the
    // trigger with an empty Held, and addTrigger's result is answered.
    const Mossy::Held held = callback.kind == Mossy::kClosure ? Mossy::Held(callback) : Mossy::Held();
    return pushed(thread.pushInt(room->addTrigger(object, held)));
}

int nativeRemoveTrigger(Thread& thread, int)
{
    // The id may be a number or an object's table. Without a current room the call does nothing.
    if (Room* room = currentRoom())
        room->removeTrigger(objectIdArg(thread, -1));
    return 0;
}

int nativeEnableTrigger(Thread& thread, int)
{
    if (Room* room = currentRoom())
        room->enableTrigger(objectIdArg(thread, -2), thread.argIntOrZero(-1));
    return 0;
}

// The three hit tests take a room point; they answer null without a room.
struct HitTest {
    // Null when there is no current room.
    Room* room = nullptr;
    GGPoint point;
    // Keeps its default value when there is no scene.
    GGPoint camera;
};

// False after the usage error; a hit test without a room finds nothing.
bool readHitTest(Thread& thread, HitTest* out)
{
    // Only the point is required. A missing room or scene is left for each hit test to treat as
    // finding nothing.
    if (!pointArg(thread, -1, &out->point)) {
        usageError(thread);
        return false;
    }
    out->room = currentRoom();
    if (const GameScene* scene = gameScene())
        out->camera = scene->cameraPosition();
    return true;
}

int nativeFindObjectAt(Thread& thread, int)
{
    HitTest hit;
    if (!readHitTest(thread, &hit))
        return Mossy::kErrorGeneric;
    // objectAt is also given the camera position; the actor lookups take a point and an actor
    // instead.
    return pushEntity(thread, hit.room ? hit.room->objectAt(hit.point, hit.camera) : nullptr);
}

int nativeFindActorAt(Thread& thread, int)
{
    HitTest hit;
    if (!readHitTest(thread, &hit))
        return Mossy::kErrorGeneric;
    return pushEntity(thread, hit.room ? hit.room->actorAt(hit.point, nullptr) : nullptr);
}

// What the pointer would hover: an actor other than the selected one, else
// an object.
int nativeFindActorObjectAt(Thread& thread, int)
{
    HitTest hit;
    if (!readHitTest(thread, &hit))
        return Mossy::kErrorGeneric;
    // Answers null directly, while the other two hit tests get null through pushEntity.
    if (!hit.room)
        return pushed(thread.pushNull());
    const GameScene* scene = gameScene();
    // The selected actor is passed so the hover skips it; without a scene, null is passed instead.
    Entity* found = hit.room->actorAt(hit.point, scene ? scene->selectedActor() : nullptr);
    if (!found)
        found = hit.room->objectAt(hit.point, hit.camera);
    return pushEntity(thread, found);
}

int nativeRoomSize(Thread& thread, int)
{
    const Room* room = readRoom(thread, -1);
    if (!room)
        return Mossy::kErrorGeneric;
    return pushGGPoint(thread, room->roomSize);
}

int nativeFindRoom(Thread& thread, int)
{
    const Value value = thread.argValue(-1);
    // Three forms, tried in order: a string is a room name, a number is a room id, and anything
    // else is read as a room table. A value that names no room pushes null through pushRoom.
    if (value.kind == Mossy::kString)
        return pushRoom(thread, roomNamed(Mossy::engineString(value.string).get()));
    if (value.isNumber())
        return pushRoom(thread, findRoom(value.asInt()));
    return pushRoom(thread, findRoom(tableIdOf(value)));
}

int nativeRoomLayer(Thread& thread, int)
{
    Room* room = readRoom(thread, -3);
    if (!room)
        return Mossy::kErrorGeneric;
    // For example, layer -5 is slot 0 and layer 2 is slot 7. A slot outside 0 to kLayerSlots - 1
    // is ignored without an error.
    const int32_t slot = thread.argIntOrZero(-2) + kLayerOffset;
    if (slot >= 0 && slot < kLayerSlots)
        room->layerHidden[static_cast<size_t>(slot)] = thread.argIntOrZero(-1) != 0 ? 0 : 1;
    return 0;
}

int nativeWalkboxHidden(Thread& thread, int)
{
    Room* room = currentRoom();
    const GGRef<GGString> name = Mossy::engineString(thread.argStringObject(-2));
    // Without a room, or when the name gives no engine string, the answer is 0. Otherwise
    // setWalkboxHidden's result is answered, with any non-zero state meaning hidden.
    if (!room || !name)
        return pushed(thread.pushInt(0));
    return pushed(thread.pushInt(room->setWalkboxHidden(name.get(), thread.argIntOrZero(-1) != 0)));
}

int nativeAmbientLight(Thread& thread, int argCount)
{
    // With two arguments the room is named and must exist. With one, the current room is used and
    // its absence is silent.
    Room* room = argCount == 2 ? readRoom(thread, -2) : currentRoom();
    if (argCount == 2 && !room)
        return Mossy::kErrorGeneric;
    // The colour is 0xAARRGGBB, so the script's alpha byte is kept rather than forced to opaque.
    if (room)
        room->setAmbientLight(colorFromScript(thread.argIntOrZero(-1)));
    return 0;
}

int nativeRoomLightPosition(Thread& thread, int)
{
    GGPoint point;
    // The point is checked before the room, so bad arguments fail even without a room. The light
    // id goes to setLightPosition without a range check.
    if (!pointArg(thread, -1, &point))
        return usageError(thread);
    if (Room* room = currentRoom())
        room->setLightPosition(thread.argIntOrZero(-2), point);
    return 0;
}

int nativeRoomLightEnable(Thread& thread, int)
{
    Room* room = currentRoom();
    const int32_t id = thread.argIntOrZero(-2);
    // Ids outside 0 to kRoomLights - 1 are ignored with no error.
    if (room && id >= 0 && id < kRoomLights)
        room->lights[static_cast<size_t>(id)].enabled = thread.argIntOrZero(-1) != 0;
    return 0;
}

// One point: the nearest point on the walkboxes. Two: where the path from
// the first towards the second ends, (0, 0) when there is none.
int nativeClampInWalkbox(Thread& thread, int argCount)
{
    GGPoint from;
    GGPoint to;
    // The first point is at -argCount: -1 with one argument, -2 with two. The second point is read
    // only in the two-point form.
    if (!pointArg(thread, -argCount, &from) || (argCount == 2 && !pointArg(thread, -1, &to)))
        return usageError(thread);
    Room* room = currentRoom();
    // A room without a walkbox collection also answers null.
    if (!room || !room->walkboxes)
        return pushed(thread.pushNull());
    if (argCount == 1)
        return pushGGPoint(thread, room->walkboxes->clampToWalkboxes(kAnyWalkboxSet, from));
    const GGLineObject* path = room->walkboxes->findPath(kAnyWalkboxSet, from, to);
    // A missing path, or one with no points, answers (0, 0) rather than the null of the no-room
    // case.
    if (!path || path->points().empty())
        return pushGGPoint(thread, GGPoint{});
    // The answer is the path's last point, which may differ from the requested destination.
    return pushGGPoint(thread, path->points().back());
}

// Both zoom natives share this usage text.
constexpr Mossy::NativeUsage kZoomUsage{"cameraZoom(zoom)", "cameraZoom"};

// Each entry gives the script name, the fewest and most arguments the handler accepts, the
// handler, and the text usageError reports.
constexpr Mossy::NativeEntry kRoomNatives[] = {
    {"defineRoom", 1, 1, nativeDefineRoom, "defineRoom(room_table)"},
    {"enterRoom", 1, 2, nativeEnterRoom, "enterRoom(room|door)"},
    {"roomToScreen", 1, 1, nativeRoomToScreen, "=roomToScreen(point)"},
    {"screenToRoom", 1, 1, nativeScreenToRoom, "=screenToRoom(point)"},
    {"cameraFollow", 1, 1, nativeCameraFollow, "cameraFollow(actor)"},
    {"cameraAt", 1, 1, nativeCameraAt, "cameraAt(pos|object|actor)"},
    {"cameraZoomFromTo", 3, 4, nativeCameraZoomFromTo, kZoomUsage},
    {"cameraZoom", 1, 1, nativeCameraZoom, kZoomUsage},
    {"addTrigger", 1, 2, nativeAddTrigger, "addTrigger(object, func)"},
    {"removeTrigger", 1, 1, nativeRemoveTrigger, "removeTrigger(object|id)"},
    {"enableTrigger", 2, 2, nativeEnableTrigger, "enableTrigger(object|id, state)"},
    {"findObjectAt", 1, 1, nativeFindObjectAt, "findObjectAt(pos)"},
    {"findActorAt", 1, 1, nativeFindActorAt, "findActorAt(pos)"},
    {"findActorObjectAt", 1, 1, nativeFindActorObjectAt, "findActorObjectAt(pos)"},
    {"roomSize", 1, 1, nativeRoomSize, "roomSize(room)"},
    {"findRoom", 1, 1, nativeFindRoom, "findRoom(name|id|room)"},
    {"roomLayer", 3, 3, nativeRoomLayer, "roomLayer(room, layer, state)"},
    {"walkboxHidden", 2, 2, nativeWalkboxHidden, "walkboxHidden(name, state)"},
    {"ambientLight", 1, 2, nativeAmbientLight, "ambientLight([room,]color)"},
    {"roomLightPosition", 2, 2, nativeRoomLightPosition, "roomLightPosition(id, pos)"},
    {"roomLightEnable", 2, 2, nativeRoomLightEnable, "roomLightEnable(id, state)"},
    {"clampInWalkbox", 1, 2, nativeClampInWalkbox, "clampInWalkbox(pos[,pos2]"},
};

} // namespace

void registerRoomNatives(Mossy::MossyVM& vm) { vm.registerNatives(kRoomNatives); }
