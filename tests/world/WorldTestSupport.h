// What the room and entity tests share: script callbacks that record each
// raise as a line of text (tables by their "_key"), scene services with
// settings a test sets that record speech, and small makers.
#pragma once

#include "core/GGArray.h"
#include "core/GGDictionary.h"
#include "core/GGString.h"
#include "script/MossyHeap.h"
#include "world/Entity.h"
#include "world/Room.h"
#include "world/ScriptTables.h"
#include "world/WorldSeams.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

inline std::string nameOf(const Entity& e) { return e.name ? e.name->text() : "?"; }

// A fresh script table whose "_key" names it, as the scene's tables do.
inline Mossy::Held keyedTable(const char* key)
{
    const Mossy::Held table =
        Mossy::Held::adopt(Mossy::Value::makeObject(Mossy::kTable, Mossy::Table::make(nullptr)));
    setTableText(table, "_key", key);
    return table;
}

// One argument as the recording prints it: a table by its "_key" (or
// "table"), null, numbers, points as "x,y", texts as they are.
inline std::string describeArgument(const Mossy::Value& value)
{
    switch (value.kind) {
    case Mossy::kNull: return "null";
    case Mossy::kInt: return std::to_string(value.asInt());
    case Mossy::kPoint:
        return std::to_string(static_cast<int>(value.point.x)) + "," +
               std::to_string(static_cast<int>(value.point.y));
    case Mossy::kString: return std::string(value.string->view());
    case Mossy::kTable: {
        const std::string_view key = tableText(Mossy::Held(value), "_key");
        return key.empty() ? "table" : std::string(key);
    }
    default: return Mossy::kindName(value.kind);
    }
}

// Records every raise as "NAME ARG ARG..." and answers from its fields.
class RecordingScripts final : public WorldScripts {
  public:
    std::vector<std::string> calls;
    int32_t walkAnswer = 0;
    // With replaceSaying, "_sayingLine" answers this text ("" ends the line).
    std::string sayingReplacement;
    bool replaceSaying = false;

    std::optional<Mossy::Held> raise(ScriptCallback callback, std::span<const Mossy::Value> args) override
    {
        EXPECT_TRUE(callbackArgumentsFit(callback, args)) << callbackName(callback);
        std::string line = callbackName(callback);
        // The trigger's own callback is a closure in the game; the tests
        // pass none.
        for (const Mossy::Value& value : args)
            if (!(callback == ScriptCallback::TriggerCallback && &value == &args[2]))
                line += " " + describeArgument(value);
        calls.push_back(line);
        if (callback == ScriptCallback::ActorWalkTo)
            return Mossy::Held(Mossy::Value::makeInt(walkAnswer));
        if (callback == ScriptCallback::SayingLine && replaceSaying) {
            return Mossy::Held(
                Mossy::Value::makeObject(Mossy::kString, Mossy::String::intern(sayingReplacement)));
        }
        return std::nullopt;
    }
    void stopLocalThreads() override { calls.push_back("stopLocalThreads"); }
};

class RecordingServices final : public WorldServices {
  public:
    std::vector<std::string> lines;
    WorldSettings values;

    bool startLine(Entity& actor, int32_t slot, GGString* text, float duration) override
    {
        lines.push_back(nameOf(actor) + " " + std::to_string(slot) + " " + text->text() + " " +
                        std::to_string(duration));
        return true;
    }
    void stopLines(Entity& actor) override { lines.push_back("stop " + nameOf(actor)); }
    WorldSettings settings() override { return values; }
    double now() override { return 0; }
    GGPoint screenSize() override { return {320, 200}; }
};

inline Entity* makeObject(const char* name)
{
    GGDictionary* definition = GGDictionary::make();
    definition->setObject("name", stringWithText(name));
    Entity* e = Entity::objectFromDefinition(definition, nullptr);
    release(definition);
    return e;
}

inline GGArray* arrayOf(std::initializer_list<const char*> texts)
{
    GGArray* out = array();
    for (const char* t : texts)
        out->append(stringWithText(t));
    return out;
}
