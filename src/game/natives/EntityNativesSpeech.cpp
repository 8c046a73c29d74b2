// Entity natives that ask about actors (is it one, walking, talking, in a
// room, in a trigger) and make them speak.
#include "core/GGLog.h"
#include "game/natives/EntityNativesSupport.h"
#include "script/MossyHeap.h"
#include "world/Entity.h"
#include "world/Room.h"

using Mossy::Thread;
using Mossy::Value;

int isActorNative(Thread& thread, int)
{
    const Entity* entity = readEntity(thread, -1, ArgReport::Quiet);
    return pushed(thread.pushInt(entity && entity->isActor() ? 1 : 0));
}

int isActorWalkingNative(Thread& thread, int)
{
    const Entity* actor = readEntity(thread, -1);
    if (!actor)
        return -1;
    return pushed(thread.pushInt(actor->walking ? 1 : 0));
}

int isActorInTriggerNative(Thread& thread, int)
{
    Entity* actor = readEntity(thread, -2);
    if (!actor)
        return -1;
    Room* room = currentRoom();
    const Value trigger = thread.argValue(-1);
    if (!room || trigger.kind != Mossy::kTable)
        return pushed(thread.pushInt(0));
    if (actor->room.get() != room)
        logWarning("isActorInTrigger(%@,...) use when actor is not in currentRoom", actor->name.get());
    const Value* id = trigger.table->slot(Mossy::String::intern("_id"));
    const int32_t triggerId = id && id->isNumber() ? id->asInt() : 0;
    for (int32_t slot = 0; slot < kTriggerSlots; ++slot) {
        // Asked from inside the trigger's own callback too, so the flag that
        // keeps callbacks from nesting does not count here.
        if (triggerId != 0 && room->triggers[static_cast<size_t>(slot)].objectId == triggerId)
            return pushed(thread.pushInt(room->insideTrigger(slot, actor->position, true) ? 1 : 0));
    }
    return pushed(thread.pushInt(0));
}
