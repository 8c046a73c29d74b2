// A small world for the entity natives: a room file with a walkbox and four
// objects (a door with a use position and direction, a crate without one, a
// lamp with two states, a trigger), a costume file, and a script host with
// the entity natives whose errors, prints and world callbacks are recorded
// (the world's tables are the host's real tables).
#pragma once

#include "LogCapture.h"
#include "game/natives/EntityNatives.h"
#include "render/SpriteSheetTestFiles.h"
#include "script/MossyHeap.h"
#include "script/host/ScriptHost.h"
#include "world/Entity.h"
#include "world/Room.h"
#include "world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The yard: 1000 x 480 with one walkbox over all of it.
inline constexpr const char* kYardRoom = R"J({"sheet": "yard", "background": "bg", "room_scale": 1,
    "room_bounds": "((0,0),(1000,480))",
    "walkboxes": [{"polygon": "(0,0);(1000,0);(1000,480);(0,480)"}],
    "objects": [
        {"name": "door", "pos": "(300,100)", "usepos": "(10,-20)", "usedir": "LEFT",
         "hotspot": "((-10,0),(10,50))"},
        {"name": "crate", "pos": "(600,200)", "usepos": "(0,-10)"},
        {"name": "lamp", "pos": "(100,300)",
         "animations": [{"name": "off", "frames": ["bg"]}, {"name": "on", "frames": ["bg"]},
                        {"name": "gone", "frames": ["bg"]}]},
        {"name": "gate", "trigger": true, "pos": "(800,100)", "hotspot": "((0,0),(50,50))"}]})J";

inline constexpr const char* kYardSheet = R"J({"frames": {
    "bg": {"frame": {"x":0,"y":0,"w":4,"h":4}, "sourceSize": {"w":1000,"h":480}}
}, "meta": {"version": "1.0"}})J";

// A costume with stand and walk animations in every facing, each with a
// body and a hat layer.
inline constexpr const char* kHeroCostume = R"J({"sheet": "yard", "animations": [
    {"name": "stand_front", "layers": [{"name": "body", "frames": ["bg"]}, {"name": "hat", "frames": ["bg"]}]},
    {"name": "stand_right", "layers": [{"name": "body", "frames": ["bg"]}, {"name": "hat", "frames": ["bg"]}]},
    {"name": "stand_back", "layers": [{"name": "body", "frames": ["bg"]}, {"name": "hat", "frames": ["bg"]}]},
    {"name": "walk_front", "layers": [{"name": "body", "loop": true, "frames": ["bg", "bg"]}]},
    {"name": "walk_right", "layers": [{"name": "body", "loop": true, "frames": ["bg", "bg"]}]},
    {"name": "walk_back", "layers": [{"name": "body", "loop": true, "frames": ["bg", "bg"]}]},
    {"name": "wave", "layers": [{"name": "body", "frames": ["bg", "bg"]}]}]})J";

class EntityNativesTest : public RenderWorld {
  protected:
    EntityNativesTest() : m_host(0) {}

    void SetUp() override
    {
        RenderWorld::SetUp();
        putPNG("yard.png", 8, 8);
        putFile("yard.json", kYardSheet);
        putFile("Yard.derov", kYardRoom);
        putFile("hero.json", kHeroCostume);
        resetRooms();
        resetEntities();
        setWorldScripts(&scripts);
        setWorldServices(&services);
        s_out.clear();
        s_errors.clear();
        m_host.vm().handlers().print = [](const char* text) { s_out += text; };
        m_host.vm().handlers().runtimeError = [](Mossy::Thread*, const char* message, const char*, int) {
            s_errors.emplace_back(message);
        };
        registerEntityNatives(m_host.vm());

        yard = Room::defineRoom(stringWithText("Yard"));
        ASSERT_NE(yard, nullptr);
        yard->table =
            Mossy::Held(global("Yard <- { door = {}, crate = {}, lamp = {}, visits = 3 }\nreturn Yard"));
        bindRoomTable(yard);
        yard->createObjects();
        setCurrentRoom(yard);
        yard->enterRoom();
        hall = Room::defineRoom(stringWithText("Void"));
        hall->table = Mossy::Held(global("Hall <- {}\nreturn Hall"));
        bindRoomTable(hall);
        bindRoomGlobals();
    }
    void TearDown() override
    {
        setWorldScripts(nullptr);
        setWorldServices(nullptr);
        setCurrentRoom(nullptr);
        resetRooms();
        resetEntities();
        RenderWorld::TearDown();
    }

    // Runs script text; what it printed and the errors it raised are kept.
    void run(const char* text) { m_host.execText(text, {.name = "test"}); }
    void clear()
    {
        s_out.clear();
        s_errors.clear();
        scripts.calls.clear();
        services.lines.clear();
    }
    Mossy::Value global(const char* text)
    {
        Mossy::GGMossyRef* ref = m_host.execText(text, {.name = "setup"});
        return ref ? ref->value() : Mossy::Value();
    }
    Entity* object(const char* name)
    {
        for (const GGRef<Entity>& e : yard->objects)
            if (e->name && e->name->isEqualToText(name))
                return e.get();
        return nullptr;
    }
    // Makes actor NAME with its table in the global of that name, standing
    // in the yard at P and walking on the walkbox.
    Entity* makeActor(const char* name, GGPoint p)
    {
        run((std::string(name) + " <- {}\ncreateActor(\"" + name + "\", " + name + ", \"hero\")").c_str());
        Entity* actor = nullptr;
        for (const auto& [id, e] : entitiesById())
            if (e->isActor() && e->name->isEqualToText(name))
                actor = e.get();
        if (actor) {
            yard->addActor(actor);
            actor->placeAt(p, kDirFront);
        }
        // Joining the yard raised "_enterActor"; tests look at what follows.
        scripts.calls.clear();
        return actor;
    }
    void step(float seconds, float dt = 0.02f)
    {
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            yard->updateRoom(dt);
    }

    Mossy::ScriptHost m_host;
    RecordingScripts scripts;
    RecordingServices services;
    Room* yard = nullptr;
    Room* hall = nullptr;
    static inline std::string s_out;
    static inline std::vector<std::string> s_errors;

    // Takes the actor out of its room and the id map, as if it had never
    // been made.
    void dropActor(Entity* actor)
    {
        if (actor->room)
            actor->room->removeActor(actor);
        unregisterEntity(actor->id);
    }

  private:
    // What defining a room writes into its table.
    static void bindRoomTable(Room* room)
    {
        room->table->table->set(Mossy::String::intern("_id"), Mossy::Value::makeInt(room->id));
    }
    // The room objects' tables as globals, as a game's scripts see them.
    void bindRoomGlobals()
    {
        run("door <- Yard.door\ncrate <- Yard.crate\nlamp <- Yard.lamp\ngate <- Yard.gate\n");
    }
};
