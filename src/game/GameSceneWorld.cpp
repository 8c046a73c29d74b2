// The world's callbacks and table edits on the scene's script host, and the
// services the scene gives the world.
#include "game/GameSceneWorld.h"

#include "app/GGLetterbox.h"
#include "app/GGSettings.h"
#include "game/GameScene.h"
#include "script/MossyHeap.h"
#include "script/host/ScriptHost.h"
#include "world/Entity.h"

using Mossy::Held;
using Mossy::Value;

Value tableValue(const Entity* entity) { return entity ? entity->table.get() : Value(); }
Value scriptPoint(GGPoint point) { return Value::makePoint(point.x, point.y); }

bool GameWorldBridge::hasFunction(ScriptCallback callback) const
{
    // A missing name, or a value of that name that is not a closure, gives false.
    const Value* member = m_host.vm().rootTable()->lookupSafe(Mossy::String::intern(callbackName(callback)));
    return member && member->kind == Mossy::kClosure;
}

std::optional<Held> GameWorldBridge::raise(ScriptCallback callback, std::span<const Value> args)
{
    // No result becomes nullopt; startLine reads that as a refusal and leaves the slot empty.
    Mossy::GGMossyRef* result = m_host.callScript(nullptr, callbackName(callback), args);
    if (!result)
        return std::nullopt;
    return Held(result->value());
}

void GameWorldBridge::stopLocalThreads() { m_host.stopLocalThreads(); }

bool GameWorldBridge::startLine(Entity& actor, int32_t slot, GGString* text, float duration)
{
    return m_scene.startLine(slot, &actor, text, duration);
}

void GameWorldBridge::stopLines(Entity& actor) { m_scene.stopLines(&actor); }

WorldSettings GameWorldBridge::settings()
{
    return {
        .lineTiming = m_scene.lineTiming(),
        .sayLineForever = m_scene.sayLineForever(),
        .fastWalkSpeed =
            ::settings().fastWalkSpeed != 0 ? ::settings().fastWalkSpeed : WorldSettings{}.fastWalkSpeed,
        .walkboxesDisabled = ::settings().walkboxesDisabled,
    };
}

double GameWorldBridge::now() { return m_scene.gameTime(); }

GGPoint GameWorldBridge::screenSize() { return ::screenSize(GGScaled::No); }
