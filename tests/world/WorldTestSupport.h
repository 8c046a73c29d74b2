// What the room and entity tests share: script callbacks that record each
// call as a line of text (tables are stand-in integers, one per name), scene
// services with fixed settings that record speech, and small makers.
#pragma once

#include "core/GGArray.h"
#include "core/GGDictionary.h"
#include "core/GGString.h"
#include "world/Entity.h"
#include "world/Room.h"
#include "world/WorldSeams.h"

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

inline std::string nameOf(const Entity& e) { return e.name ? e.name->text() : "?"; }

class RecordingScripts final : public WorldScripts {
  public:
    std::vector<std::string> calls;
    std::set<std::string> tables;    // members of the room's table that are tables
    std::set<std::string> notTables; // members that are something else
    int32_t walkAnswer = 0;
    std::string sayingReplacement; // "" keeps the line; "<empty>" ends it
    bool replaceSaying = false;

    void enterRoom(Room& room, int32_t step) override { record("_enterRoom " + roomName(room), step); }
    void exitRoom(Room& room, int32_t step) override { record("_exitRoom " + roomName(room), step); }
    void initObject(Entity& e) override { calls.push_back("_initObject " + nameOf(e)); }
    void enterObject(Entity& e) override { calls.push_back("_enterObject " + nameOf(e)); }
    void exitObject(Entity& e) override { calls.push_back("_exitObject " + nameOf(e)); }
    void enterActor(Entity& e) override { calls.push_back("_enterActor " + nameOf(e)); }
    void actorArrived(Entity& e) override { calls.push_back("_actorArrived " + nameOf(e)); }
    int32_t actorWalkTo(Entity& e, GGPoint goal) override
    {
        calls.push_back("_actorWalkTo " + nameOf(e) + " " + std::to_string(static_cast<int>(goal.x)) + "," +
                        std::to_string(static_cast<int>(goal.y)));
        return walkAnswer;
    }
    void triggerCallback(Entity& trigger, Entity& actor, const Mossy::Held&, int32_t bits) override
    {
        record("_triggerCallback " + nameOf(trigger) + " " + nameOf(actor), bits);
    }
    GGString* sayingLine(Entity& actor, GGString* text) override
    {
        calls.push_back("_sayingLine " + nameOf(actor) + " " + text->text());
        return replaceSaying ? stringWithText(sayingReplacement.c_str()) : nullptr;
    }
    void stopLocalThreads() override { calls.push_back("stopLocalThreads"); }
    WorldMember member(const Mossy::Held&, GGString* name, Mossy::Held* out) override
    {
        if (tables.count(name->text())) {
            *out = Mossy::Held(Mossy::Value::makeInt(++m_nextTable));
            return WorldMember::Table;
        }
        return notTables.count(name->text()) ? WorldMember::NotTable : WorldMember::Missing;
    }
    Mossy::Held newMember(const Mossy::Held&, GGString* name) override
    {
        calls.push_back(std::string("newMember ") + name->text());
        return Mossy::Held(Mossy::Value::makeInt(++m_nextTable));
    }
    void removeMember(const Mossy::Held&, GGString* name) override
    {
        calls.push_back(std::string("removeMember ") + name->text());
    }
    void setNumber(const Mossy::Held&, const char*, double) override {}
    void setText(const Mossy::Held&, const char*, GGString*) override {}
    void setPoint(const Mossy::Held&, const char*, GGPoint) override {}

  private:
    static std::string roomName(Room& room) { return room.name ? room.name->text() : "?"; }
    void record(const std::string& text, int32_t n) { calls.push_back(text + " " + std::to_string(n)); }
    int32_t m_nextTable = 0;
};

class RecordingServices final : public WorldServices {
  public:
    std::vector<std::string> lines;
    std::map<std::string, float> settings;
    bool forever = false;

    bool startLine(Entity& actor, int32_t slot, GGString* text, float duration) override
    {
        lines.push_back(nameOf(actor) + " " + std::to_string(slot) + " " + text->text() + " " +
                        std::to_string(duration));
        return true;
    }
    void stopLines(Entity& actor) override { lines.push_back("stop " + nameOf(actor)); }
    bool gameProperty(const char* name) override { return std::string(name) == "sayLineForever" && forever; }
    float setting(const char* name, float fallback) override
    {
        auto it = settings.find(name);
        return it == settings.end() ? fallback : it->second;
    }
    void frameTrigger(Entity&, GGString*) override {}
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
