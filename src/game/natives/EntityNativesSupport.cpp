// The pieces every entity native sub-family shares: table writers and the
// rule that gives each actor a costume sprite of its own.
#include "game/natives/EntityNativesSupport.h"

#include "core/GGString.h"
#include "render/GGAnimatedSprite.h"
#include "render/GGAnimationLoader.h"
#include "script/MossyHeap.h"
#include "world/Entity.h"

using Mossy::Value;

namespace {

// If the held value is not a table, the write is silently skipped.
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

// The named costume is cached and shared. If any entity other than the wearer already wears the
// cached sprite, a fresh copy is loaded from "<costume>.json", so no two actors share a sprite.
// Re-dressing the wearer itself returns the cached sprite. An unknown costume returns null.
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

// The new sprite takes the animation that matches the actor's state: walk if it is walking, stand
// otherwise.
void wearCostume(Entity& actor, GGAnimatedSprite* sprite, GGString* costume)
{
    sprite->setPipeline(1);
    sprite->setOwner(&actor);
    actor.costume = GGRef<GGRenderNode>::retain(sprite);
    actor.costumeFile = GGRef<GGString>::retain(costume);
    actor.hasAnimations = true;
    if (actor.walking)
        actor.playEntityAnimation(stringWithText("walk"), true, false);
    else
        actor.playEntityAnimation(stringWithText("stand"), false, false);
}
