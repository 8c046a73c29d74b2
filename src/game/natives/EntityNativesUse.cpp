// Entity natives for where an actor uses an entity: the hotspot the pointer
// finds it by, and the two use positions with their directions.
#include "game/natives/EntityNativesSupport.h"
#include "world/Entity.h"

using Mossy::Thread;

namespace {

// Which of the entity's two use positions a native reads and writes.
enum class UseSlot { First, Second };

int usePosition(Thread& thread, int argCount, UseSlot slot)
{
    Entity* entity = readEntity(thread, -argCount);
    if (!entity)
        return -1;
    GGPoint& point = slot == UseSlot::First ? entity->usePosition : entity->usePosition2;
    int32_t& direction = slot == UseSlot::First ? entity->useDirection : entity->useDirection2;
    if (argCount == 1)
        return pushed(thread.pushPoint(point.x, point.y));
    ScriptPosition position;
    if (!readPosition(thread, -argCount + 1, &position))
        return 0;
    point = position.point;
    if (argCount == 3) {
        int32_t facing = 0;
        if (thread.argInt(-1, &facing) == 0)
            direction = facing;
    } else if (position.hasDir) {
        direction = position.dir;
    }
    return 0;
}

} // namespace

int hotspotNative(Thread& thread, int)
{
    Entity* entity = readEntity(thread, -3);
    if (!entity)
        return -1;
    GGPoint a, b;
    if (!argPointValue(thread, -2, &a) || !argPointValue(thread, -1, &b))
        return 0;
    entity->hotspot = {a.x, a.y, b.x, b.y};
    return 0;
}

int objectUseDirNative(Thread& thread, int)
{
    Entity* entity = readEntity(thread, -1);
    if (!entity)
        return -1;
    return pushed(thread.pushInt(entity->useDirection));
}

int objectUseDir2Native(Thread& thread, int)
{
    Entity* entity = readEntity(thread, -1);
    if (!entity)
        return -1;
    return pushed(thread.pushInt(entity->useDirection2));
}

int usePosNative(Thread& thread, int argCount) { return usePosition(thread, argCount, UseSlot::First); }

int usePos2Native(Thread& thread, int argCount) { return usePosition(thread, argCount, UseSlot::Second); }
