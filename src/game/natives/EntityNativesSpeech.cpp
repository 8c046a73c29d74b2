// Entity natives that ask about actors (is it one, walking, talking, in a
// room, in a trigger) and make them speak.
#include "core/GGLog.h"
#include "core/GGString.h"
#include "game/GameScene.h"
#include "game/natives/EntityNativesSupport.h"
#include "game/natives/NativeArgs.h"
#include "script/MossyHeap.h"
#include "world/Entity.h"
#include "world/Room.h"

using Mossy::Thread;
using Mossy::Value;

namespace {

// The texts of a sayLine call, said in order. An empty string says nothing.
void sayTexts(Thread& thread, Entity& speaker, int first, int argCount)
{
    auto say = [&](const Mossy::String* text) {
        if (text->length() > 0)
            speaker.sayText(Mossy::engineString(text).get());
    };
    for (int i = first; i < argCount; ++i) {
        const Value value = thread.argValue(i - argCount);
        if (value.kind == Mossy::kString) {
            say(value.string);
        } else if (value.kind == Mossy::kArray) {
            // Only the strings of an array are lines; anything else in it is
            // skipped without a word.
            for (int32_t j = 0; j < value.array->count(); ++j) {
                const Value& element = value.array->data()[j];
                if (element.kind == Mossy::kString)
                    say(element.string);
            }
        } else if (!value.isNull()) {
            logWarning("Bad sayLine() text");
        }
    }
}

int nativeIsActor(Thread& thread, int)
{
    const Entity* entity = readEntity(thread, -1, ArgReport::Quiet);
    return pushed(thread.pushInt(entity && entity->isActor() ? 1 : 0));
}

int nativeIsActorWalking(Thread& thread, int)
{
    const Entity* actor = readEntity(thread, -1);
    if (!actor)
        return -1;
    return pushed(thread.pushInt(actor->walking ? 1 : 0));
}

int nativeIsActorInTrigger(Thread& thread, int)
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
    const int32_t triggerId = tableIdOf(trigger);
    for (int32_t slot = 0; slot < kTriggerSlots; ++slot) {
        // Asked from inside the trigger's own callback too, so the flag that
        // keeps callbacks from nesting does not count here.
        if (triggerId != 0 && room->triggers[static_cast<size_t>(slot)].objectId == triggerId)
            return pushed(thread.pushInt(room->insideTrigger(slot, actor->position, true) ? 1 : 0));
    }
    return pushed(thread.pushInt(0));
}

int nativeIsActorTalking(Thread& thread, int argCount)
{
    if (argCount == 1) {
        const Entity* actor = readEntity(thread, -1);
        if (!actor)
            return -1;
        return pushed(thread.pushInt(actor->talking != 0 ? 1 : 0));
    }
    const GameScene* scene = gameScene();
    return pushed(thread.pushInt(scene && scene->isTalking(nullptr) ? 1 : 0));
}

int nativeSayLine(Thread& thread, int argCount)
{
    if (argCount == 0) {
        // Every speech slot ends, whoever holds it (objects speak too), and
        // each speaker then starts the next line of its queue, as any ended
        // line does.
        if (GameScene* scene = gameScene())
            scene->stopLines(nullptr);
        return 0;
    }
    if (thread.argValue(-argCount).isNull())
        return 0;
    Entity* speaker = readEntity(thread, -argCount, ArgReport::Quiet);
    int first = 1;
    if (!speaker) {
        // Texts alone are the selected actor's.
        const GameScene* scene = gameScene();
        speaker = scene ? scene->selectedActor() : nullptr;
        first = 0;
    }
    if (!speaker)
        return 0;
    if (!speaker->speaksInCurrentRoom())
        return 0;
    GGRef<Entity> keep = GGRef<Entity>::retain(speaker);
    speaker->stopTalking();
    sayTexts(thread, *speaker, first, argCount);
    return 0;
}

int nativeIsActorInRoom(Thread& thread, int argCount)
{
    Entity* actor = nullptr;
    if (argCount == 0) {
        const GameScene* scene = gameScene();
        actor = scene ? scene->selectedActor() : nullptr;
    } else {
        actor = readEntity(thread, -argCount);
        if (!actor)
            return -1;
    }
    const Room* room = currentRoom();
    if (argCount == 2) {
        room = readRoom(thread, -1);
        if (!room)
            return -1;
    }
    return pushed(thread.pushInt(actor && room && actor->room.get() == room ? 1 : 0));
}

int nativeSetSelectedActor(Thread& thread, int)
{
    Entity* actor = nullptr;
    if (!readOptionalEntity(thread, -1, &actor))
        return -1;
    if (GameScene* scene = gameScene())
        scene->setSelectedActor(actor);
    return 0;
}

constexpr Mossy::NativeEntry kSpeechNatives[] = {
    {"sayLine", 0, 99, nativeSayLine, "sayLine() | sayLine(text) | sayLine(actor, text)"},
    {"setSelectedActor", 1, 1, nativeSetSelectedActor, "setSelectedActor(actor)"},
    {"isActor", 1, 1, nativeIsActor, "isActor(actor|object)"},
    {"isActorWalking", 1, 1, nativeIsActorWalking, "isActorWalking(actor)"},
    {"isActorTalking", 0, 1, nativeIsActorTalking, "isActorTalking(actor)"},
    {"isActorInRoom", 0, 2, nativeIsActorInRoom, "isActorInRoom(actor[, room])"},
    {"isActorInTrigger", 2, 2, nativeIsActorInTrigger, "isActorInTrigger(actor, trigger)"},
};

} // namespace

std::span<const Mossy::NativeEntry> entitySpeechNatives() { return kSpeechNatives; }
