// Entity natives for how an entity looks: costumes and remaps, costume
// layers, animations and states, tint and lighting, hidden and touchable,
// and the offset, scale and alpha with their tweens.
#include "core/GGDictionary.h"
#include "core/GGLog.h"
#include "core/GGString.h"
#include "game/natives/EntityNativesSupport.h"
#include "render/GGAnimatedSprite.h"
#include "script/MossyHeap.h"
#include "world/Entity.h"

using Mossy::Thread;
using Mossy::Value;

namespace {

// How deep "stateChange" calls may nest on one entity.
constexpr int32_t kMaxStateChangeDepth = 5;
// The curve timed natives use when the script gives none.
constexpr int32_t kDefaultCurve = 1;

GGString* engineString(Mossy::String* text) { return stringWithText(text->text()); }

// Costume layers shown or hidden: SHOW is what the native does without a
// state; a state of 0 does the opposite.
int setCostumeLayer(Thread& thread, int argCount, bool show, const char* key)
{
    Entity* actor = readEntity(thread, -argCount);
    if (!actor)
        return -1;
    Mossy::String* layer = argText(thread, -argCount + 1);
    if (!layer)
        return usageError(thread, key);
    bool visible = show;
    if (argCount == 3) {
        int32_t state = 0;
        if (thread.argInt(-1, &state) != 0)
            return usageError(thread, key);
        visible = state != 0 ? show : !show;
    }
    if (GGAnimatedSprite* sprite = actor->animated())
        sprite->setLayerVisible(engineString(layer), visible, true);
    return 0;
}

// The quiet flag natives: one argument reads the flag (FALLBACK for a
// missing entity), two set it.
int quietFlag(Thread& thread, int argCount, bool Entity::*flag, int32_t fallback)
{
    Entity* entity = readEntity(thread, -argCount, ArgReport::Quiet);
    if (argCount == 1)
        return pushed(thread.pushInt(entity ? (entity->*flag ? 1 : 0) : fallback));
    int32_t state = 0;
    if (entity && thread.argInt(-1, &state) == 0)
        entity->*flag = state != 0;
    return 0;
}

// The curve argument of a timed native, or the default.
int32_t curveArgument(Thread& thread, int argCount)
{
    int32_t curve = kDefaultCurve;
    if (argCount == 4 && thread.argInt(-1, &curve) != 0)
        curve = kDefaultCurve;
    return curve;
}

// The three tweened properties share one reading: entity, value, and for
// the timed forms a time and an optional curve.
enum class Tweened { Offset, Scale, Alpha };

int tween(Thread& thread, int argCount, Tweened property, bool timed)
{
    const char* key = property == Tweened::Offset  ? "actorOffset"
                      : property == Tweened::Scale ? "actorScale"
                                                   : "actorAlpha";
    Entity* entity = readEntity(thread, -argCount);
    if (!entity)
        return -1;
    const int valueIndex = -argCount + 1;
    float time = 0;
    if (timed && !argNumber(thread, valueIndex + 1, &time))
        return usageError(thread, key);
    const int32_t curve = timed ? curveArgument(thread, argCount) : kDefaultCurve;
    if (property == Tweened::Offset) {
        GGPoint point;
        if (!argPointValue(thread, valueIndex, &point))
            return usageError(thread, key);
        entity->offsetTo(point, time, curve);
        return 0;
    }
    float value = 0;
    if (!argNumber(thread, valueIndex, &value))
        return usageError(thread, key);
    if (property == Tweened::Scale)
        entity->scaleTo(value, time, curve);
    else
        entity->alphaTo(value, time, curve);
    return 0;
}

// The entity's own "stateChange", called on the calling thread so that an
// error inside it stops the script that changed the state.
int callStateChange(Thread& thread, Entity& entity)
{
    if (entity.table->kind != Mossy::kTable)
        return 0;
    if (entity.stateChangeDepth >= kMaxStateChangeDepth)
        return thread.reportError(Mossy::kErrorGeneric, "Nested stateChange in %s",
                                  entity.name ? entity.name->text() : "");
    Mossy::Table* self = entity.table->table;
    const Value* member = self->lookupSafe(Mossy::String::intern("stateChange"));
    if (!member || member->kind != Mossy::kClosure)
        return 0;
    GGRef<Entity> keep = GGRef<Entity>::retain(&entity);
    const Mossy::Held selfHeld(entity.table.get());
    const Mossy::Held closure(*member);
    ++entity.stateChangeDepth;
    const Mossy::ThreadState result = thread.callFunction(self, closure->closure, 0, false);
    --entity.stateChangeDepth;
    if (result == Mossy::ThreadState::Suspended)
        return thread.reportError(Mossy::kErrorGeneric,
                                  "A function called by objectState suspended its thread.");
    return result == Mossy::ThreadState::Returned ? 0 : -1;
}

// The position of NAME in the costume's file order, which is its state
// number; -1 when the costume has no such animation.
int32_t stateNumber(const Entity& entity, const GGString* name)
{
    const GGAnimatedSprite* sprite = entity.animated();
    if (!sprite)
        return -1;
    for (int32_t i = 0; i < sprite->animationCount(); ++i) {
        if (GGString* state = sprite->stateName(i); state && state->isEqual(name))
            return i;
    }
    return -1;
}

} // namespace

int actorCostumeNative(Thread& thread, int)
{
    Entity* actor = readEntity(thread, -2);
    if (!actor)
        return -1;
    Mossy::String* name = argText(thread, -1);
    if (!name)
        return usageError(thread, "actorCostume");
    GGString* costume = engineString(name);
    GGAnimatedSprite* sprite = costumeForActor(costume, actor);
    if (!sprite) {
        // The actor keeps the costume it has; the game goes on.
        logWarning("Costume %@ for %@ not found.", costume, actor->name.get());
        return 0;
    }
    wearCostume(*actor, sprite, costume);
    return 0;
}

int actorRemapAnimationNative(Thread& thread, int)
{
    Entity* actor = readEntity(thread, -2);
    if (!actor)
        return -1;
    const Value remap = thread.argValue(-1);
    if (remap.isNull()) {
        actor->animationRemap = GGRef<GGDictionary>();
        return 0;
    }
    if (remap.kind != Mossy::kTable)
        return usageError(thread, "actorRemapAnimation");
    GGRef<GGDictionary> names = GGRef<GGDictionary>::adopt(GGDictionary::make());
    Mossy::Table* table = remap.table;
    for (int32_t i = table->nextOccupied(0); i >= 0; i = table->nextOccupied(i + 1)) {
        const Mossy::TableNode& node = table->nodeAt(i);
        if (node.value.kind == Mossy::kString)
            names->setObject(node.key->view(), engineString(node.value.string));
    }
    actor->animationRemap = names;
    return 0;
}

int actorHideLayerNative(Thread& thread, int argCount)
{
    return setCostumeLayer(thread, argCount, false, "actorHideLayer");
}

int actorShowLayerNative(Thread& thread, int argCount)
{
    return setCostumeLayer(thread, argCount, true, "actorShowLayer");
}

int playAnimationNative(Thread& thread, int argCount)
{
    Entity* entity = readEntity(thread, -argCount);
    if (!entity)
        return -1;
    Mossy::String* name = argCount >= 2 ? argText(thread, -argCount + 1) : nullptr;
    if (!name)
        return usageError(thread, "playAnimation");
    int32_t loop = 0;
    if (argCount == 3 && thread.argInt(-1, &loop) != 0)
        loop = 0;
    entity->playEntityAnimation(engineString(name), loop != 0, true);
    return 0;
}

int actorColorNative(Thread& thread, int)
{
    Entity* entity = readEntityWithUsage(thread, -2, "actorColor");
    if (!entity)
        return -1;
    int32_t argb = 0;
    if (!argWholeNumber(thread, -1, &argb))
        return usageError(thread, "actorColor");
    entity->color = colorFromScript(argb);
    return 0;
}

int useLightingNative(Thread& thread, int)
{
    Entity* entity = readEntity(thread, -2, ArgReport::Quiet);
    int32_t state = 0;
    if (entity && thread.argInt(-1, &state) == 0)
        entity->usesLighting = state != 0;
    return 0;
}

int hiddenNative(Thread& thread, int argCount) { return quietFlag(thread, argCount, &Entity::hidden, 1); }

int touchableNative(Thread& thread, int argCount)
{
    return quietFlag(thread, argCount, &Entity::touchable, 0);
}

int offsetNative(Thread& thread, int argCount) { return tween(thread, argCount, Tweened::Offset, false); }
int offsetToNative(Thread& thread, int argCount) { return tween(thread, argCount, Tweened::Offset, true); }
int scaleNative(Thread& thread, int argCount) { return tween(thread, argCount, Tweened::Scale, false); }
int scaleToNative(Thread& thread, int argCount) { return tween(thread, argCount, Tweened::Scale, true); }
int alphaNative(Thread& thread, int argCount) { return tween(thread, argCount, Tweened::Alpha, false); }
int alphaToNative(Thread& thread, int argCount) { return tween(thread, argCount, Tweened::Alpha, true); }

int objectStateNative(Thread& thread, int argCount)
{
    Entity* entity = readEntity(thread, -argCount);
    if (!entity)
        return -1;
    if (argCount == 1)
        return pushed(thread.pushInt(entity->state));
    // A non-zero third argument shows the state's last frame at once.
    bool animate = true;
    if (argCount == 3) {
        int32_t instant = 0;
        if (thread.argInt(-1, &instant) == 0)
            animate = instant == 0;
    }
    const Value state = thread.argValue(-argCount + 1);
    GGRef<GGString> name;
    int32_t number = 0;
    if (state.kind == Mossy::kString) {
        name = GGRef<GGString>::retain(engineString(state.string));
        number = stateNumber(*entity, name.get());
    } else if (state.isNumber() || state.isNull()) {
        number = state.asInt();
        const GGAnimatedSprite* sprite = entity->animated();
        GGString* numbered = sprite ? sprite->stateName(number) : nullptr;
        name = GGRef<GGString>::retain(numbered ? numbered : stringWithText("default"));
    } else {
        return usageError(thread, "objectState");
    }
    if (entity->setStateEntity(name.get(), animate, false, false) < 0)
        return 0;
    if (state.kind == Mossy::kString && name->isEqual(stringWithText("gone")))
        entity->touchable = false;
    if (number >= 0)
        entity->state = number;
    setTableText(entity->table, "state", name->view());
    return callStateChange(thread, *entity);
}
