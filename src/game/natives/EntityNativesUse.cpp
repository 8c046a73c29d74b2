// Entity natives for where an actor uses an entity: the hotspot the pointer
// finds it by, and the two use positions with their directions.
#include "game/natives/EntityNativesSupport.h"
#include "game/natives/NativeArgs.h"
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

int nativeHotspot(Thread& thread, int)
{
    Entity* entity = readEntity(thread, -3);
    if (!entity)
        return -1;
    GGPoint a, b;
    if (!readPoint(thread, -2, &a) || !readPoint(thread, -1, &b))
        return 0;
    entity->hotspot = {a.x, a.y, b.x, b.y};
    return 0;
}

int nativeObjectUseDir(Thread& thread, int)
{
    Entity* entity = readEntity(thread, -1);
    if (!entity)
        return -1;
    return pushed(thread.pushInt(entity->useDirection));
}

int nativeObjectUseDir2(Thread& thread, int)
{
    Entity* entity = readEntity(thread, -1);
    if (!entity)
        return -1;
    return pushed(thread.pushInt(entity->useDirection2));
}

int nativeUsePos(Thread& thread, int argCount) { return usePosition(thread, argCount, UseSlot::First); }

int nativeUsePos2(Thread& thread, int argCount) { return usePosition(thread, argCount, UseSlot::Second); }

// The hotspot natives enter no text of their own: they share the
// use-direction text, as the console has always shown it.
constexpr Mossy::NativeUsage kUseDirUsage{"objectUseDir(object)", "objectUseDir"};
constexpr Mossy::NativeUsage kUsePosUsage{"objectUsePos(entity, pos[,facing]) | objectUsePos(entity)",
                                          "objectUsePos"};
constexpr Mossy::NativeUsage kUsePos2Usage{"objectUsePos2(entity, pos) | objectUsePos2(entity)",
                                           "objectUsePos2"};

constexpr Mossy::NativeEntry kUseNatives[] = {
    {"objectHotspot", 3, 3, nativeHotspot, kUseDirUsage},
    {"actorHotspot", 3, 3, nativeHotspot, kUseDirUsage},
    {"objectUseDir", 1, 1, nativeObjectUseDir, kUseDirUsage},
    {"objectUseDir2", 1, 1, nativeObjectUseDir2, "objectUseDir2(object)"},
    {"objectUsePos", 1, 3, nativeUsePos, kUsePosUsage},
    {"actorUsePos", 1, 3, nativeUsePos, kUsePosUsage},
    {"objectUsePos2", 1, 3, nativeUsePos2, kUsePos2Usage},
    {"actorUsePos2", 1, 3, nativeUsePos2, kUsePos2Usage},
};

} // namespace

std::span<const Mossy::NativeEntry> entityUseNatives() { return kUseNatives; }
