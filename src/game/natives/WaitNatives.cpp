// The six waits, gameprop, getuserdata and quitgame.
#include "game/natives/WaitNatives.h"

#include "app/GGAppAccess.h"
#include "app/GGSettingsPrefs.h"
#include "core/GGLog.h"
#include "core/GGUserPrefs.h"
#include "game/GameScene.h"
#include "game/dialog/ZudoDialogs.h"
#include "game/natives/NativeArgs.h"
#include "game/sound/GameSound.h"
#include "render/GGAnimatedSprite.h"
#include "render/GGAnimation.h"
#include "script/host/ScriptHost.h"
#include "world/Entity.h"

#include <cstring>
#include <string_view>

using Mossy::Thread;
using Mossy::ThreadRecord;

namespace {

struct WaitRow {
    int type;
    const char* name;
};
constexpr WaitRow kWaitNames[] = {
    {kWaitSound, "BREAKSOUND"},     {kWaitInputOff, "BREAKINPUTOFF"}, {kWaitTalking, "BREAKTALKING"},
    {kWaitWalking, "BREAKWALKING"}, {kWaitDialog, "BREAKZUDOING"},    {kWaitAnimating, "BREAKANIMATING"},
};

// The only input state that lets a breakwhileinputoff through: pointer input
// alone.
constexpr int32_t kInputOn = kInputPointer;

// Finds the scheduler record of the calling thread. When the VM has no host, or the thread has no
// record, the message is reported as a generic error and null is returned, so each wait returns
// kErrorGeneric without suspending.
ThreadRecord* waitingRecord(Thread& thread, const char* message)
{
    Mossy::ScriptHost* host = thread.vm()->host();
    ThreadRecord* record = host ? host->scheduler().find(&thread) : nullptr;
    if (!record)
        thread.reportError(Mossy::kErrorGeneric, "%s", message);
    return record;
}

// Stores the condition in the record, zeroes its time and frame counters and suspends the thread.
// The entity is retained here and held until gameWaitHolds finds the wait over. A null entity
// stores an empty reference.
int startWait(Thread& thread, ThreadRecord& record, int type, int target, Entity* entity)
{
    record.waitType = type;
    record.waitTarget = target;
    record.waitObject = GGRef<GGObject>::retain(entity);
    record.time = 0;
    record.frames = 0;
    thread.suspend();
    return 0;
}

// True while any layer of the current animation has not finished. An entity without an animated
// sprite or a current animation counts as not animating, so a wait on it ends at its first check.
bool animationPlaying(const Entity& entity)
{
    const GGAnimatedSprite* sprite = entity.animated();
    const GGAnimation* animation = sprite ? sprite->currentAnimation() : nullptr;
    if (!animation)
        return false;
    for (const GGRef<GGAnimationLayer>& layer : animation->layers()) {
        if (!layer->finished)
            return true;
    }
    return false;
}

int nativeBreakwhilesound(Thread& thread, int)
{
    ThreadRecord* record =
        waitingRecord(thread, "Calling breaksound() in function not started with startthread().");
    if (!record)
        return Mossy::kErrorGeneric;
    // The uid starts at 0 so the wait still has a defined target when the argument is not read.
    int32_t uid = 0;
    thread.argInt(-1, &uid);
    return startWait(thread, *record, kWaitSound, uid, nullptr);
}

int nativeBreakwhileinputoff(Thread& thread, int)
{
    ThreadRecord* record =
        waitingRecord(thread, "Calling breakwhileinputoff() in function not started with startthread().");
    return record ? startWait(thread, *record, kWaitInputOff, 0, nullptr) : Mossy::kErrorGeneric;
}

int nativeBreakwhiletalking(Thread& thread, int n)
{
    ThreadRecord* record =
        waitingRecord(thread, "Calling breakwhiletalking() in function not started with startthread().");
    if (!record)
        return Mossy::kErrorGeneric;
    Entity* actor = nullptr;
    // With no argument the actor stays null, and the talking check then receives a null entity.
    if (n == 1 && !readOptionalEntity(thread, -1, &actor))
        return Mossy::kErrorGeneric;
    return startWait(thread, *record, kWaitTalking, 0, actor);
}

// Shared by the walking and animating waits. Both need an entity argument; without one the native
// fails with kErrorGeneric and the thread is not suspended.
int entityWait(Thread& thread, const char* message, int type)
{
    ThreadRecord* record = waitingRecord(thread, message);
    if (!record)
        return Mossy::kErrorGeneric;
    Entity* entity = readEntity(thread, -1);
    if (!entity)
        return Mossy::kErrorGeneric;
    return startWait(thread, *record, type, 0, entity);
}

int nativeBreakwhilewalking(Thread& thread, int)
{
    return entityWait(thread, "Calling breakwhilewalking() in function not started with startthread().",
                      kWaitWalking);
}

int nativeBreakwhileanimating(Thread& thread, int)
{
    return entityWait(thread, "Calling breakwhileyanimating() in function not started with startthread().",
                      kWaitAnimating);
}

int nativeBreakwhilezudoing(Thread& thread, int)
{
    ThreadRecord* record =
        waitingRecord(thread, "Calling breakwhilezudoing() in function not started with startthread().");
    return record ? startWait(thread, *record, kWaitDialog, 0, nullptr) : Mossy::kErrorGeneric;
}

// The name is read at -n, so it is the first argument whether one or two are given. With one
// argument only sayLineSpeed can be read; with two, sayLineSpeed and sayLineForever can be set.
// Any other name, and reading sayLineForever, ends at the warning and returns 0.
int nativeGameprop(Thread& thread, int n)
{
    const char* name = nullptr;
    thread.argString(-n, &name);
    const std::string_view key = name ? name : "";
    GameScene* scene = gameScene();
    if (n == 1) {
        if (key == "sayLineSpeed")
            return pushed(thread.pushFloat(scene ? scene->sayLineSpeed() : 1.0f));
    } else if (key == "sayLineSpeed") {
        float speed = 1;
        thread.argFloat(-1, &speed);
        if (scene)
            scene->setSayLineSpeed(speed);
        // The speed goes to the user preferences even without a scene; sayLineForever is never
        // stored there.
        userPrefs()->setFloat("sayLineSpeed", speed);
        return 0;
    } else if (key == "sayLineForever") {
        int32_t value = 0;
        thread.argInt(-1, &value);
        if (scene)
            scene->setSayLineForever(value > 0);
        return 0;
    }
    logWarning("Unknown game prop: %s", name ? name : "");
    return 0;
}

int nativeGetuserdata(Thread&, int) { return 0; }

int nativeQuitgame(Thread&, int)
{
    appQuit();
    return 0;
}

// None of these enters a usage text of its own.
constexpr Mossy::NativeEntry kWaitNatives[] = {
    {"breakwhilesound", 1, 1, nativeBreakwhilesound},
    {"breakwhileinputoff", 0, 0, nativeBreakwhileinputoff},
    {"breakwhiletalking", 0, 1, nativeBreakwhiletalking},
    {"breakwhilewalking", 1, 1, nativeBreakwhilewalking},
    {"breakwhilezudoing", 0, 0, nativeBreakwhilezudoing},
    {"breakwhileanimating", 1, 1, nativeBreakwhileanimating},
    {"gameprop", 1, 2, nativeGameprop},
    {"getuserdata", 0, 0, nativeGetuserdata},
    {"quitgame", 0, 0, nativeQuitgame},
};

} // namespace

const char* gameWaitName(int waitType)
{
    for (const WaitRow& row : kWaitNames) {
        if (row.type == waitType)
            return row.name;
    }
    return nullptr;
}

// A code that is not a game wait returns 0 at once and leaves the record untouched. For a game
// wait, the held entity is released as soon as the condition stops holding.
int gameWaitHolds(ThreadRecord& record)
{
    const auto* entity = static_cast<const Entity*>(record.waitObject.get());
    const GameScene* scene = gameScene();
    bool holds = false;
    switch (record.waitType) {
    case kWaitSound: holds = gameSound().isPlaying(record.waitTarget); break;
    // Every input state except pointer-only holds the wait, and so does the lack of a scene being
    // false.
    case kWaitInputOff: holds = scene && scene->inputState() != kInputOn; break;
    case kWaitTalking: holds = scene && scene->isTalking(entity); break;
    // A wait on an entity that is not an actor ends at its first check.
    case kWaitWalking: holds = entity && entity->isActor() && entity->walking; break;
    case kWaitDialog: holds = zudoRunning(); break;
    case kWaitAnimating: holds = entity && animationPlaying(*entity); break;
    default: return 0;
    }
    if (!holds)
        record.waitObject = nullptr;
    return holds ? 1 : 0;
}

void registerWaitNatives(Mossy::MossyVM& vm) { vm.registerNatives(kWaitNatives); }
