// Entity natives for how an entity looks: costumes and remaps, costume
// layers, animations and states, tint and lighting, hidden and touchable,
// and the offset, scale and alpha with their tweens.
#include "core/GGDictionary.h"
#include "core/GGLog.h"
#include "core/GGString.h"
#include "game/natives/EntityNativesSupport.h"
#include "game/natives/NativeArgs.h"
#include "render/GGAnimatedSprite.h"
#include "script/MossyHeap.h"
#include "world/Entity.h"
#include "world/ScriptTables.h"

using Mossy::Thread;
using Mossy::Value;

namespace {

// How deep "stateChange" calls may nest on one entity.
constexpr int32_t kMaxStateChangeDepth = 5;
// The curve timed natives use when the script gives none.
constexpr int32_t kDefaultCurve = 1;

// Costume layers shown or hidden: SHOW is what the native does without a
// state; a state of 0 does the opposite.
int setCostumeLayer(Thread& thread, int argCount, bool show)
{
    // The actor is the first argument and the layer the second; the optional state is the last.
    Entity* actor = readEntity(thread, -argCount);
    if (!actor)
        return -1;
    Mossy::String* layer = thread.argStringObject(-argCount + 1);
    if (!layer)
        return usageError(thread);
    bool visible = show;
    if (argCount == 3) {
        int32_t state = 0;
        if (thread.argInt(-1, &state) != 0)
            return usageError(thread);
        // actorHideLayer(a, "hat", 0) has show false and state 0, so the layer becomes visible.
        visible = state != 0 ? show : !show;
    }
    // An entity without an animated sprite is left as it is, and the native still succeeds.
    if (GGAnimatedSprite* sprite = actor->animated())
        sprite->setLayerVisible(Mossy::engineString(layer).get(), visible, true);
    return 0;
}

// The quiet flag natives: one argument reads the flag (FALLBACK for a
// missing entity), two set it.
int quietFlag(Thread& thread, int argCount, bool Entity::*flag, int32_t fallback)
{
    // A missing entity is not reported here.
    Entity* entity = readEntity(thread, -argCount, ArgReport::Quiet);
    if (argCount == 1)
        return pushed(thread.pushInt(entity ? (entity->*flag ? 1 : 0) : fallback));
    int32_t state = 0;
    // The set form ignores a missing entity or a state that is not an integer, and pushes nothing.
    if (entity && thread.argInt(-1, &state) == 0)
        entity->*flag = state != 0;
    return 0;
}

// The curve argument of a timed native, or the default.
int32_t curveArgument(Thread& thread, int argCount)
{
    int32_t curve = kDefaultCurve;
    // Only the four-argument form has a curve; a curve that is not an integer falls back to the
    // default instead of failing.
    if (argCount == 4 && thread.argInt(-1, &curve) != 0)
        curve = kDefaultCurve;
    return curve;
}

// The three tweened properties share one reading: entity, value, and for
// the timed forms a time and an optional curve.
enum class Tweened { Offset, Scale, Alpha };

int tween(Thread& thread, int argCount, Tweened property, bool timed)
{
    Entity* entity = readEntity(thread, -argCount);
    if (!entity)
        return -1;
    // actorScaleTo(a, 2.0, 0.5) has argCount 3: the entity at -3, the value at -2 and the time at
    // -1.
    const int valueIndex = -argCount + 1;
    float time = 0;
    if (timed && !readNumber(thread, valueIndex + 1, &time))
        return usageError(thread);
    // The untimed forms go through the same call with time 0 and the default curve.
    const int32_t curve = timed ? curveArgument(thread, argCount) : kDefaultCurve;
    if (property == Tweened::Offset) {
        GGPoint point;
        // Only the offset takes a point; scale and alpha take a number.
        if (!readPoint(thread, valueIndex, &point))
            return usageError(thread);
        entity->offsetTo(point, time, curve);
        return 0;
    }
    float value = 0;
    if (!readNumber(thread, valueIndex, &value))
        return usageError(thread);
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
    // An entity whose table value is not a table has no stateChange, and that counts as success.
    if (entity.table->kind != Mossy::kTable)
        return 0;
    // Five calls may nest; with depth already at 5, the next objectState called from within a
    // stateChange reports an error instead of recursing.
    if (entity.stateChangeDepth >= kMaxStateChangeDepth)
        return thread.reportError(Mossy::kErrorGeneric, "Nested stateChange in %s",
                                  entity.name ? entity.name->text() : "");
    Mossy::Table* self = entity.table->table;
    const Value* member = self->lookupSafe(Mossy::String::intern("stateChange"));
    // A member that is missing or is not a closure is skipped without error.
    if (!member || member->kind != Mossy::kClosure)
        return 0;
    // The entity, its table and the closure are kept across the call, which runs script that may
    // let go of them.
    GGRef<Entity> keep = GGRef<Entity>::retain(&entity);
    const Mossy::Held selfHeld(entity.table.get());
    const Mossy::Held closure(*member);
    ++entity.stateChangeDepth;
    const Mossy::ThreadState result = thread.callFunction(self, closure->closure, 0, false);
    // The depth falls back whatever the call returned.
    --entity.stateChangeDepth;
    // A native cannot wait for a thread, so a function that suspends is reported as an error.
    if (result == Mossy::ThreadState::Suspended)
        return thread.reportError(Mossy::kErrorGeneric,
                                  "A function called by objectState suspended its thread.");
    // Returned maps to 0; any other thread state fails the native.
    return result == Mossy::ThreadState::Returned ? 0 : -1;
}

// The position of NAME in the costume's file order, which is its state
// number; -1 when the costume has no such animation.
int32_t stateNumber(const Entity& entity, const GGString* name)
{
    const GGAnimatedSprite* sprite = entity.animated();
    if (!sprite)
        return -1;
    // The first animation whose state name matches wins.
    for (int32_t i = 0; i < sprite->animationCount(); ++i) {
        if (GGString* state = sprite->stateName(i); state && state->isEqual(name))
            return i;
    }
    return -1;
}

int nativeActorCostume(Thread& thread, int)
{
    Entity* actor = readEntity(thread, -2);
    if (!actor)
        return -1;
    Mossy::String* name = thread.argStringObject(-1);
    if (!name)
        return usageError(thread);
    const GGRef<GGString> costume = Mossy::engineString(name);
    GGAnimatedSprite* sprite = costumeForActor(costume.get(), actor);
    if (!sprite) {
        // The actor keeps the costume it has; the game goes on.
        logWarning("Costume %@ for %@ not found.", costume.get(), actor->name.get());
        return 0;
    }
    actor->wearCostume(sprite, costume.get());
    return 0;
}

int nativeActorRemapAnimation(Thread& thread, int)
{
    Entity* actor = readEntity(thread, -2);
    if (!actor)
        return -1;
    const Value remap = thread.argValue(-1);
    // Null clears the remap.
    if (remap.isNull()) {
        actor->animationRemap = GGRef<GGDictionary>();
        return 0;
    }
    if (remap.kind != Mossy::kTable)
        return usageError(thread);
    // The old remap is replaced, not merged.
    GGRef<GGDictionary> names = GGRef<GGDictionary>::adopt(GGDictionary::make());
    Mossy::Table* table = remap.table;
    for (int32_t i = table->nextOccupied(0); i >= 0; i = table->nextOccupied(i + 1)) {
        const Mossy::TableNode& node = table->nodeAt(i);
        // Only string values are copied; entries with other values are dropped.
        if (node.value.kind == Mossy::kString)
            names->setObject(node.key->view(), Mossy::engineString(node.value.string).get());
    }
    actor->animationRemap = names;
    return 0;
}

int nativeActorHideLayer(Thread& thread, int argCount) { return setCostumeLayer(thread, argCount, false); }

int nativeActorShowLayer(Thread& thread, int argCount) { return setCostumeLayer(thread, argCount, true); }

int nativePlayAnimation(Thread& thread, int argCount)
{
    Entity* entity = readEntity(thread, -argCount);
    if (!entity)
        return -1;
    // The table allows a single argument, but without an animation name the call ends in a usage
    // error.
    Mossy::String* name = argCount >= 2 ? thread.argStringObject(-argCount + 1) : nullptr;
    if (!name)
        return usageError(thread);
    int32_t loop = 0;
    // A loop argument that is not an integer means no looping.
    if (argCount == 3 && thread.argInt(-1, &loop) != 0)
        loop = 0;
    entity->playEntityAnimation(Mossy::engineString(name).get(), loop != 0, true);
    return 0;
}

int nativeActorColor(Thread& thread, int)
{
    Entity* entity = readEntityWithUsage(thread, -2);
    if (!entity)
        return -1;
    int32_t argb = 0;
    // The color is read as a whole number and converted by colorFromScript.
    if (!readWholeNumber(thread, -1, &argb))
        return usageError(thread);
    entity->color = colorFromScript(argb);
    return 0;
}

int nativeUseLighting(Thread& thread, int)
{
    // Like the quiet flags, a missing entity or a state that is not an integer is ignored without
    // error.
    Entity* entity = readEntity(thread, -2, ArgReport::Quiet);
    int32_t state = 0;
    if (entity && thread.argInt(-1, &state) == 0)
        entity->usesLighting = state != 0;
    return 0;
}

int nativeHidden(Thread& thread, int argCount) { return quietFlag(thread, argCount, &Entity::hidden, 1); }

int nativeTouchable(Thread& thread, int argCount)
{
    return quietFlag(thread, argCount, &Entity::touchable, 0);
}

int nativeOffset(Thread& thread, int argCount) { return tween(thread, argCount, Tweened::Offset, false); }
int nativeOffsetTo(Thread& thread, int argCount) { return tween(thread, argCount, Tweened::Offset, true); }
int nativeScale(Thread& thread, int argCount) { return tween(thread, argCount, Tweened::Scale, false); }
int nativeScaleTo(Thread& thread, int argCount) { return tween(thread, argCount, Tweened::Scale, true); }
int nativeAlpha(Thread& thread, int argCount) { return tween(thread, argCount, Tweened::Alpha, false); }
int nativeAlphaTo(Thread& thread, int argCount) { return tween(thread, argCount, Tweened::Alpha, true); }

int nativeObjectState(Thread& thread, int argCount)
{
    Entity* entity = readEntity(thread, -argCount);
    if (!entity)
        return -1;
    // One argument reads the entity's state number.
    if (argCount == 1)
        return pushed(thread.pushInt(entity->state));
    // A non-zero third argument shows the state's last frame at once.
    bool animate = true;
    if (argCount == 3) {
        int32_t instant = 0;
        // A third argument that is not an integer leaves the state animating.
        if (thread.argInt(-1, &instant) == 0)
            animate = instant == 0;
    }
    const Value state = thread.argValue(-argCount + 1);
    GGRef<GGString> name;
    int32_t number = 0;
    if (state.kind == Mossy::kString) {
        name = Mossy::engineString(state.string);
        // A name the costume lacks gives -1, and the entity's state number then stays as it was.
        number = stateNumber(*entity, name.get());
    } else if (state.isNumber() || state.isNull()) {
        number = state.asInt();
        const GGAnimatedSprite* sprite = entity->animated();
        // objectState(obj, 2) with a costume whose third animation is "open" sets the name "open"
        // and the number 2; without a sprite or such a state the name is "default".
        GGString* numbered = sprite ? sprite->stateName(number) : nullptr;
        name = GGRef<GGString>::retain(numbered ? numbered : stringWithText("default"));
    } else {
        return usageError(thread);
    }
    // When the sprite refuses the state, nothing else changes and no stateChange runs.
    if (entity->setStateEntity(name.get(), animate, false, false) < 0)
        return 0;
    // Only a state given by name as "gone" clears touchable; a number whose state is named "gone"
    // does not.
    if (state.kind == Mossy::kString && name->isEqual(stringWithText("gone")))
        entity->touchable = false;
    if (number >= 0)
        entity->state = number;
    // The table's "state" field holds the state's name, not its number.
    setTableText(entity->table, "state", name->view());
    // stateChange runs last, after every field is updated, and its failure becomes the native's.
    return callStateChange(thread, *entity);
}

// These usage texts are shared by the object and actor forms of each native.
constexpr Mossy::NativeUsage kHiddenUsage{"objectHidden(object, state) | objectHidden(object)",
                                          "objectHidden"};
constexpr Mossy::NativeUsage kTouchableUsage{"objectTouchable(object, state)| objectTouchable(object)",
                                             "objectTouchable"};
constexpr Mossy::NativeUsage kLightingUsage{"actorUseLighting(actor|object)", "actorUseLighting"};
constexpr Mossy::NativeUsage kOffsetUsage{
    "objectOffset(object, point) | actorOffsetTo(object, point, time[, curve])", "actorOffset"};
constexpr Mossy::NativeUsage kScaleUsage{
    "actorScale(object, scale) | actorScaleTo(object, scale, time[, curve])", "actorScale"};
constexpr Mossy::NativeUsage kAlphaUsage{"actorAlphaTo(object, alpha, time[, curve])", "actorAlpha"};

constexpr Mossy::NativeEntry kLooksNatives[] = {
    {"objectState", 1, 3, nativeObjectState,
     "objectState(object, state[, instant|looping])| =objectState(object)"},
    {"playAnimation", 1, 3, nativePlayAnimation, "playAnimation(actor,animation[,loop])"},
    {"actorCostume", 2, 2, nativeActorCostume, "actorCostume(actor, costume)"},
    {"actorHideLayer", 2, 3, nativeActorHideLayer,
     "actorHideLayer(actor, layer)|actorHideLayer(actor, layer, state)"},
    {"actorShowLayer", 2, 3, nativeActorShowLayer,
     "actorShowLayer(actor, layer)|actorShowLayer(actor, layer, state)"},
    {"objectHidden", 1, 2, nativeHidden, kHiddenUsage},
    {"actorHidden", 1, 2, nativeHidden, kHiddenUsage},
    {"objectTouchable", 1, 2, nativeTouchable, kTouchableUsage},
    {"actorTouchable", 1, 2, nativeTouchable, kTouchableUsage},
    {"objectUseLighting", 2, 2, nativeUseLighting, kLightingUsage},
    {"actorUseLighting", 2, 2, nativeUseLighting, kLightingUsage},
    {"objectOffset", 2, 2, nativeOffset, kOffsetUsage},
    {"actorOffset", 2, 2, nativeOffset, kOffsetUsage},
    {"objectOffsetTo", 3, 4, nativeOffsetTo, kOffsetUsage},
    {"actorOffsetTo", 3, 4, nativeOffsetTo, kOffsetUsage},
    {"objectScale", 2, 2, nativeScale, kScaleUsage},
    {"actorScale", 2, 2, nativeScale, kScaleUsage},
    {"objectScaleTo", 3, 4, nativeScaleTo, kScaleUsage},
    {"actorScaleTo", 3, 4, nativeScaleTo, kScaleUsage},
    {"objectAlpha", 2, 2, nativeAlpha, kAlphaUsage},
    {"actorAlpha", 2, 2, nativeAlpha, kAlphaUsage},
    {"objectAlphaTo", 3, 4, nativeAlphaTo, kAlphaUsage},
    {"actorAlphaTo", 3, 4, nativeAlphaTo, kAlphaUsage},
    {"actorRemapAnimation", 2, 2, nativeActorRemapAnimation, "actorRemapAnimation(actor, remap_table|null)"},
    {"actorColor", 2, 2, nativeActorColor, "actorColor(actor[, color])"},
};

} // namespace

// The span views the static table, so it stays valid for the life of the program.
std::span<const Mossy::NativeEntry> entityLooksNatives() { return kLooksNatives; }
