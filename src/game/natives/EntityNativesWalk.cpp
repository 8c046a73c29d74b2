// Entity natives that make actors walk, stop, face and turn: targets are
// points, directions or other entities (which stand for their use positions).
#include "core/GGLog.h"
#include "game/natives/EntityNativesSupport.h"
#include "game/natives/NativeArgs.h"
#include "script/MossyHeap.h"
#include "world/Entity.h"

using Mossy::Thread;
using Mossy::Value;

namespace {

// A table with a "point" member is a position, not an entity.
bool isPointTable(const Value& value)
{
    // Only checks that a "point" slot exists; readPosition then decides whether the table is
    // usable.
    return value.kind == Mossy::kTable && value.table->slot(Mossy::String::intern("point"));
}

// actorFace and actorTurnTo: a point faces towards it, a number is the
// direction, an entity stands for its use position. What is left is
// handled by the caller: false with nothing done.
bool faceTarget(Thread& thread, Entity& actor, int index, FaceMode mode)
{
    // Numbers are tested first, so a number is always a direction, never a position.
    const Value value = thread.argValue(index);
    if (value.isNumber()) {
        actor.faceDirection(value.asInt(), mode);
        return true;
    }
    ScriptPosition position;
    if (readPosition(thread, index, &position)) {
        actor.faceTowards(position.point, mode);
        return true;
    }
    return false;
}

// The target is a point, a point table or an entity, with an optional third argument for the
// direction. An actor target uses its use position if that is set, or else an approach point
// worked out from both positions. An object target uses its use position in the room.
int nativeActorWalkTo(Thread& thread, int argCount)
{
    Entity* actor = readEntityWithUsage(thread, -argCount);
    if (!actor)
        return -1;
    const int targetIndex = -argCount + 1;
    const Value target = thread.argValue(targetIndex);
    GGPoint goal;
    int32_t direction = 0;
    if (target.kind == Mossy::kPoint || isPointTable(target)) {
        ScriptPosition position;
        if (!readPosition(thread, targetIndex, &position))
            return usageError(thread);
        goal = position.point;
        direction = position.hasDir ? position.dir : 0;
    } else {
        Entity* other = readEntityWithUsage(thread, targetIndex);
        if (!other)
            return -1;
        if (other->isActor()) {
            // A use position of (0,0) counts as unset.
            if (other->usePosition.x != 0 || other->usePosition.y != 0) {
                goal = other->usePosition;
                direction = other->useDirection;
            } else {
                const ApproachPoint approach = approachPoint(other->position, actor->position);
                goal = approach.point;
                direction = approach.facing;
            }
        } else {
            goal = other->usePositionInRoom();
            direction = other->useDirection;
            // Zero means the object has no use direction; the walk still goes ahead, only with a
            // warning.
            if (direction == 0)
                logWarning("Object %@ has no use dir.", other->name.get());
        }
    }
    if (argCount == 3) {
        int32_t given = 0;
        // A third argument that is not an integer is ignored, and the derived direction stays.
        if (thread.argInt(-1, &given) == 0)
            direction = given;
    }
    actor->walkTo(goal, direction);
    return 0;
}

int nativeActorWalkForward(Thread& thread, int)
{
    Entity* actor = readEntityWithUsage(thread, -2);
    if (!actor)
        return -1;
    int32_t distance = 0;
    if (!readWholeNumber(thread, -1, &distance))
        return usageError(thread);
    // For example, facing right at (100,50) with distance 10 gives (110,50), and facing front
    // gives (100,40). Any other facing value walks to the current position.
    GGPoint goal = actor->position;
    const auto d = static_cast<float>(distance);
    switch (actor->facing) {
    case kDirRight: goal.x += d; break;
    case kDirLeft: goal.x -= d; break;
    // Front is towards the viewer, down the screen; y grows upwards.
    case kDirFront: goal.y -= d; break;
    case kDirBack: goal.y += d; break;
    default: break;
    }
    actor->walkTo(goal, 0);
    return 0;
}

int nativeActorFastWalk(Thread& thread, int argCount)
{
    Entity* actor = readEntityWithUsage(thread, -argCount);
    if (!actor)
        return -1;
    // One argument reads the state. Two set it, with any non-zero value meaning on.
    if (argCount == 1)
        return pushed(thread.pushInt(actor->fastWalk ? 1 : 0));
    int32_t state = 0;
    if (thread.argInt(-1, &state) != 0)
        return usageError(thread);
    actor->setFastWalk(state != 0);
    return 0;
}

int nativeActorStopWalking(Thread& thread, int)
{
    Entity* actor = readEntityWithUsage(thread, -1);
    if (!actor)
        return -1;
    actor->stopWalking();
    return 0;
}

int nativeActorFace(Thread& thread, int)
{
    Entity* actor = readEntityWithUsage(thread, -2);
    if (!actor)
        return -1;
    if (faceTarget(thread, *actor, -1, FaceMode::AtOnce))
        return 0;
    // Anything else is read as the entity it should have been, which fails
    // with the reader's message.
    readEntityWithUsage(thread, -1);
    return -1;
}

int nativeActorTurnTo(Thread& thread, int)
{
    Entity* actor = readEntityWithUsage(thread, -2);
    if (!actor)
        return -1;
    // Unlike actorFace, an unusable target is ignored silently and 0 is returned.
    faceTarget(thread, *actor, -1, FaceMode::Turning);
    return 0;
}

int nativeActorFacing(Thread& thread, int)
{
    Entity* actor = readEntityWithUsage(thread, -1);
    if (!actor)
        return -1;
    return pushed(thread.pushInt(actor->facing));
}

int nativeActorLockFacing(Thread& thread, int)
{
    Entity* actor = readEntityWithUsage(thread, -2);
    if (!actor)
        return -1;
    int32_t mask = 0;
    if (thread.argInt(-1, &mask) != 0)
        return usageError(thread);
    // The mask is passed on as given.
    actor->lockFacing(mask);
    return 0;
}

int nativeActorUseWalkboxSet(Thread& thread, int)
{
    Entity* actor = readEntity(thread, -2);
    if (!actor)
        return -1;
    int32_t set = 0;
    if (thread.argInt(-1, &set) != 0)
        return usageError(thread);
    // The set number is stored as given.
    actor->walkboxSet = set;
    return 0;
}

int nativeActorCameraOffset(Thread& thread, int)
{
    Entity* actor = readEntity(thread, -2);
    if (!actor)
        return -1;
    GGPoint offset;
    if (!readPoint(thread, -1, &offset))
        return usageError(thread);
    actor->cameraOffset = offset;
    return 0;
}

constexpr Mossy::NativeUsage kStopWalkingUsage{"actorStopWalking(actor)", "actorStopWalking"};

// actorStand is another name for actorStopWalking and shares its usage text.
constexpr Mossy::NativeEntry kWalkNatives[] = {
    {"actorWalkTo", 2, 3, nativeActorWalkTo, "actorWalkTo(actor, pos|object|actor[, dir])"},
    {"actorWalkForward", 2, 2, nativeActorWalkForward, "actorWalkForward(actor,dist)"},
    {"actorFastWalk", 1, 2, nativeActorFastWalk, "actorFastWalk(actor, state)"},
    {"actorStopWalking", 1, 1, nativeActorStopWalking, kStopWalkingUsage},
    {"actorStand", 1, 1, nativeActorStopWalking, kStopWalkingUsage},
    {"actorFace", 2, 2, nativeActorFace, "actorFace(actor, pos|dir|object|actor)"},
    {"actorFacing", 1, 1, nativeActorFacing, "actorFacing(actor)"},
    {"actorLockFacing", 2, 2, nativeActorLockFacing, "actorLockFacing(actor, valid_dirs)"},
    {"actorTurnTo", 2, 2, nativeActorTurnTo, "actorTurnTo(actor, pos|dir|object|actor)"},
    {"actorUseWalkboxSet", 2, 2, nativeActorUseWalkboxSet, "actorUseWalkboxSet(actor, set)"},
    {"actorCameraOffset", 2, 2, nativeActorCameraOffset, "actorCameraOffset(actor, point)"},
};

} // namespace

std::span<const Mossy::NativeEntry> entityWalkNatives() { return kWalkNatives; }
