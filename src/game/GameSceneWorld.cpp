// The world's callbacks and table edits on the scene's script host, and the
// services the scene gives the world.
#include "game/GameSceneWorld.h"

#include "app/GGLetterbox.h"
#include "app/GGSettings.h"
#include "game/GameScene.h"
#include "script/MossyHeap.h"
#include "script/host/ScriptHost.h"
#include "world/Entity.h"
#include "world/Room.h"

#include <cstring>
#include <string_view>
#include <vector>

using Mossy::Held;
using Mossy::Value;

namespace {

Mossy::Table* asTable(const Held& held) { return held->kind == Mossy::kTable ? held->table : nullptr; }

Value stringValue(GGString* text)
{
    return Value::makeObject(Mossy::kString, Mossy::String::intern(text ? text->view() : std::string_view()));
}

} // namespace

Value tableValue(const Entity* entity) { return entity ? entity->table.get() : Value(); }
Value tableValue(const Room* room) { return room ? room->table.get() : Value(); }
Value scriptPoint(GGPoint point) { return Value::makePoint(point.x, point.y); }

bool GameWorldBridge::hasFunction(const char* name) const
{
    const Value* member = m_host.vm().rootTable()->lookupSafe(Mossy::String::intern(name));
    return member && member->kind == Mossy::kClosure;
}

void GameWorldBridge::call(const char* name, std::initializer_list<Value> values)
{
    const std::vector<Value> list(values);
    m_host.callScript(nullptr, name, list);
}

std::optional<Held> GameWorldBridge::callForResult(const char* name, std::initializer_list<Value> values)
{
    const std::vector<Value> list(values);
    Mossy::GGMossyRef* result = m_host.callScript(nullptr, name, list);
    if (!result)
        return std::nullopt;
    return Held(result->value());
}

void GameWorldBridge::enterRoom(Room& room, int32_t step)
{
    call("_enterRoom", {tableValue(&room), Value::makeInt(step)});
}

void GameWorldBridge::exitRoom(Room& room, int32_t step)
{
    call("_exitRoom", {tableValue(&room), Value::makeInt(step)});
}

void GameWorldBridge::initObject(Entity& entity) { call("_initObject", {tableValue(&entity)}); }
void GameWorldBridge::enterObject(Entity& entity) { call("_enterObject", {tableValue(&entity)}); }
void GameWorldBridge::exitObject(Entity& entity) { call("_exitObject", {tableValue(&entity)}); }
void GameWorldBridge::enterActor(Entity& entity) { call("_enterActor", {tableValue(&entity)}); }
void GameWorldBridge::actorArrived(Entity& entity) { call("_actorArrived", {tableValue(&entity)}); }

int32_t GameWorldBridge::actorWalkTo(Entity& actor, GGPoint goal)
{
    const std::optional<Held> result = callForResult("_actorWalkTo", {tableValue(&actor), scriptPoint(goal)});
    return result && (*result)->kind == Mossy::kInt ? (*result)->asInt() : 0;
}

void GameWorldBridge::triggerCallback(Entity& trigger, Entity& actor, const Held& callback, int32_t bits)
{
    call("_triggerCallback",
         {tableValue(&trigger), tableValue(&actor), callback.get(), Value::makeInt(bits)});
}

GGString* GameWorldBridge::sayingLine(Entity& actor, GGString* text)
{
    const std::optional<Held> result = callForResult("_sayingLine", {tableValue(&actor), stringValue(text)});
    if (!result || (*result)->kind != Mossy::kString)
        return nullptr;
    return stringWithText(std::string((*result)->string->view()).c_str());
}

void GameWorldBridge::stopLocalThreads() { m_host.stopLocalThreads(); }

WorldMember GameWorldBridge::member(const Held& table, GGString* name, Held* out)
{
    Mossy::Table* self = asTable(table);
    if (!self || !name)
        return WorldMember::Missing;
    const Value* value = self->lookupSafe(Mossy::String::intern(name->view()));
    if (!value || value->isNull())
        return WorldMember::Missing;
    if (value->kind != Mossy::kTable)
        return WorldMember::NotTable;
    if (out)
        *out = Held(*value);
    return WorldMember::Table;
}

Held GameWorldBridge::newMember(const Held& roomTable, GGString* name)
{
    Mossy::Table* self = asTable(roomTable);
    if (!self || !name)
        return {};
    const Held fresh = Held::adopt(Value::makeObject(Mossy::kTable, Mossy::Table::make(nullptr)));
    self->set(Mossy::String::intern(name->view()), fresh.get());
    return fresh;
}

void GameWorldBridge::removeMember(const Held& roomTable, GGString* name)
{
    if (Mossy::Table* self = asTable(roomTable); self && name)
        self->remove(Mossy::String::intern(name->view()));
}

void GameWorldBridge::setNumber(const Held& table, const char* key, double value)
{
    if (Mossy::Table* self = asTable(table)) {
        const double whole = static_cast<double>(static_cast<int32_t>(value));
        self->set(Mossy::String::intern(key), whole == value ? Value::makeInt(static_cast<int32_t>(value))
                                                             : Value::makeFloat(static_cast<float>(value)));
    }
}

void GameWorldBridge::setText(const Held& table, const char* key, GGString* value)
{
    if (Mossy::Table* self = asTable(table))
        self->set(Mossy::String::intern(key), stringValue(value));
}

void GameWorldBridge::setPoint(const Held& table, const char* key, GGPoint value)
{
    if (Mossy::Table* self = asTable(table))
        self->set(Mossy::String::intern(key), scriptPoint(value));
}

bool GameWorldBridge::startLine(Entity& actor, int32_t slot, GGString* text, float duration)
{
    return m_scene.startLine(slot, &actor, text, duration);
}

void GameWorldBridge::stopLines(Entity& actor) { m_scene.stopLines(&actor); }

bool GameWorldBridge::gameProperty(const char* name)
{
    return std::strcmp(name, "sayLineForever") == 0 && m_scene.sayLineForever();
}

float GameWorldBridge::setting(const char* name, float fallback)
{
    const std::string_view key = name;
    const LineTiming timing = m_scene.lineTiming();
    if (key == "sayLineSpeed")
        return timing.speed;
    if (key == "sayLineCharTime")
        return timing.charTime;
    if (key == "sayLineBaseTime")
        return timing.baseTime;
    if (key == "sayLineMinTime")
        return timing.minTime;
    if (key == "fastWalkSpeed")
        return settings().fastWalkSpeed != 0 ? settings().fastWalkSpeed : fallback;
    if (key == "debugDisableWalkboxes")
        return settings().walkboxesDisabled ? 1.0f : 0.0f;
    return fallback;
}

void GameWorldBridge::frameTrigger(Entity& entity, GGString* trigger)
{
    call("_triggerSound", {tableValue(&entity), stringValue(trigger)});
}

double GameWorldBridge::now() { return m_scene.gameTime(); }

GGPoint GameWorldBridge::screenSize() { return ::screenSize(GGScaled::No); }
