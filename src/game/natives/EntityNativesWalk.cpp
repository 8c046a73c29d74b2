// Entity natives that make actors walk, stop, face and turn: targets are
// points, directions or other entities (which stand for their use positions).
#include "core/GGLog.h"
#include "game/natives/EntityNativesSupport.h"
#include "script/MossyHeap.h"
#include "world/Entity.h"

using Mossy::Thread;
using Mossy::Value;

namespace {

// A table with a "point" member is a position, not an entity.
bool isPointTable(const Value& value)
{
    return value.kind == Mossy::kTable && value.table->slot(Mossy::String::intern("point"));
}

// actorFace and actorTurnTo: a point faces towards it, a number is the
// direction, an entity stands for its use position. What is left is
// handled by the caller: false with nothing done.
bool faceTarget(Thread& thread, Entity& actor, int index, FaceMode mode)
{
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

} // namespace

int actorWalkToNative(Thread& thread, int argCount)
{
    Entity* actor = readEntityWithUsage(thread, -argCount, "actorWalkTo");
    if (!actor)
        return -1;
    const int targetIndex = -argCount + 1;
    const Value target = thread.argValue(targetIndex);
    GGPoint goal;
    int32_t direction = 0;
    if (target.kind == Mossy::kPoint || isPointTable(target)) {
        ScriptPosition position;
        if (!readPosition(thread, targetIndex, &position))
            return usageError(thread, "actorWalkTo");
        goal = position.point;
        direction = position.hasDir ? position.dir : 0;
    } else {
        Entity* other = readEntityWithUsage(thread, targetIndex, "actorWalkTo");
        if (!other)
            return -1;
        if (other->isActor()) {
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
            if (direction == 0)
                logWarning("Object %@ has no use dir.", other->name.get());
        }
    }
    if (argCount == 3) {
        int32_t given = 0;
        if (thread.argInt(-1, &given) == 0)
            direction = given;
    }
    actor->walkTo(goal, direction);
    return 0;
}

int actorWalkForwardNative(Thread& thread, int)
{
    Entity* actor = readEntityWithUsage(thread, -2, "actorWalkForward");
    if (!actor)
        return -1;
    int32_t distance = 0;
    if (!argWholeNumber(thread, -1, &distance))
        return usageError(thread, "actorWalkForward");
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

int actorFastWalkNative(Thread& thread, int argCount)
{
    Entity* actor = readEntityWithUsage(thread, -argCount, "actorFastWalk");
    if (!actor)
        return -1;
    if (argCount == 1)
        return pushed(thread.pushInt(actor->fastWalk ? 1 : 0));
    int32_t state = 0;
    if (thread.argInt(-1, &state) != 0)
        return usageError(thread, "actorFastWalk");
    actor->setFastWalk(state != 0);
    return 0;
}

int actorStopWalkingNative(Thread& thread, int)
{
    Entity* actor = readEntityWithUsage(thread, -1, "actorStopWalking");
    if (!actor)
        return -1;
    actor->stopWalking();
    return 0;
}

int actorFaceNative(Thread& thread, int)
{
    Entity* actor = readEntityWithUsage(thread, -2, "actorFace");
    if (!actor)
        return -1;
    if (faceTarget(thread, *actor, -1, FaceMode::AtOnce))
        return 0;
    // Anything else is read as the entity it should have been, which fails
    // with the reader's message.
    readEntityWithUsage(thread, -1, "actorFace");
    return -1;
}

int actorTurnToNative(Thread& thread, int)
{
    Entity* actor = readEntityWithUsage(thread, -2, "actorTurnTo");
    if (!actor)
        return -1;
    faceTarget(thread, *actor, -1, FaceMode::Turning);
    return 0;
}

int actorFacingNative(Thread& thread, int)
{
    Entity* actor = readEntityWithUsage(thread, -1, "actorFacing");
    if (!actor)
        return -1;
    return pushed(thread.pushInt(actor->facing));
}

int actorLockFacingNative(Thread& thread, int)
{
    Entity* actor = readEntityWithUsage(thread, -2, "actorLockFacing");
    if (!actor)
        return -1;
    int32_t mask = 0;
    if (thread.argInt(-1, &mask) != 0)
        return usageError(thread, "actorLockFacing");
    actor->lockFacing(mask);
    return 0;
}

int actorUseWalkboxSetNative(Thread& thread, int)
{
    Entity* actor = readEntity(thread, -2);
    if (!actor)
        return -1;
    int32_t set = 0;
    if (thread.argInt(-1, &set) != 0)
        return usageError(thread, "actorUseWalkboxSet");
    actor->walkboxSet = set;
    return 0;
}

int actorCameraOffsetNative(Thread& thread, int)
{
    Entity* actor = readEntity(thread, -2);
    if (!actor)
        return -1;
    GGPoint offset;
    if (!argPointValue(thread, -1, &offset))
        return usageError(thread, "actorCameraOffset");
    actor->cameraOffset = offset;
    return 0;
}
