// The pieces every entity native family shares: readers, table writers and
// the rule that gives each actor a costume sprite of its own.
#include "game/natives/EntityNativesSupport.h"

#include "core/GGString.h"
#include "render/GGAnimatedSprite.h"
#include "render/GGAnimationLoader.h"
#include "script/MossyHeap.h"
#include "world/Entity.h"

using Mossy::Thread;
using Mossy::Value;

Entity* readEntityWithUsage(Thread& thread, int index, const char* key)
{
    Entity* entity = readEntity(thread, index);
    if (!entity)
        usageError(thread, key);
    return entity;
}

bool argNumber(Thread& thread, int index, float* out)
{
    const Value value = thread.argValue(index);
    if (!value.isNumber())
        return false;
    *out = value.asFloat();
    return true;
}

bool argWholeNumber(Thread& thread, int index, int32_t* out)
{
    const Value value = thread.argValue(index);
    if (!value.isNumber())
        return false;
    *out = value.asInt();
    return true;
}

bool argPointValue(Thread& thread, int index, GGPoint* out)
{
    const Value value = thread.argValue(index);
    if (value.kind != Mossy::kPoint)
        return false;
    *out = {value.point.x, value.point.y};
    return true;
}

Mossy::String* argText(Thread& thread, int index) { return thread.argStringObject(index); }

namespace {

void setTableValue(const Mossy::Held& table, const char* key, const Value& value)
{
    if (table->kind == Mossy::kTable)
        table->table->set(Mossy::String::intern(key), value);
}

} // namespace

void setTableInt(const Mossy::Held& table, const char* key, int32_t value)
{
    setTableValue(table, key, Value::makeInt(value));
}

void setTableText(const Mossy::Held& table, const char* key, std::string_view text)
{
    setTableValue(table, key, Value::makeObject(Mossy::kString, Mossy::String::intern(text)));
}

GGAnimatedSprite* costumeForActor(GGString* costume, const Entity* wearer)
{
    GGAnimatedSprite* cached = costumeNamed(costume);
    if (!cached)
        return nullptr;
    for (const auto& [id, entity] : entitiesById()) {
        if (entity.get() != wearer && entity->costume.get() == cached)
            return loadCostumeFile(stringWithFormat("%@.json", costume)->text(), nullptr, kCostumeFps);
    }
    return cached;
}

void wearCostume(Entity& actor, GGAnimatedSprite* sprite, GGString* costume)
{
    sprite->setPipeline(1);
    sprite->setOwnerId(actor.id);
    actor.costume = GGRef<GGRenderNode>::retain(sprite);
    actor.costumeFile = GGRef<GGString>::retain(costume);
    actor.hasAnimations = true;
    if (actor.walking)
        actor.playEntityAnimation(stringWithText("walk"), true, false);
    else
        actor.playEntityAnimation(stringWithText("stand"), false, false);
}
