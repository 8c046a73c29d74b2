// The world as a saved game keeps it, saved from one run and restored into
// a freshly booted one (as a load does), through the binary value form the
// save file holds: places, walks ended at their goals, object looks, room
// layers and walkboxes, the engine fields of the tables, and what a game
// that changed since the save no longer has.
#include "LogCapture.h"
#include "WorldTestSupport.h"
#include "core/GGData.h"
#include "core/GGJson.h"
#include "render/SpriteSheetTestFiles.h"
#include "world/WorldSave.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

constexpr const char* kSheet = R"J({"frames": {
    "bg": {"frame": {"x":0,"y":0,"w":4,"h":4}, "sourceSize": {"w":640,"h":200}}
}, "meta": {"version": "1.0"}})J";

// Two named walkboxes apart from each other and two objects with states.
constexpr const char* kHall = R"J({"sheet": "yard", "background": "bg", "room_scale": 1,
    "room_bounds": "((0,0),(640,200))",
    "walkboxes": [{"name": "floor", "polygon": "(0,0);(400,0);(400,100);(0,100)"},
                  {"name": "stage", "polygon": "(500,0);(600,0);(600,100);(500,100)"}],
    "objects": [
        {"name": "door", "pos": "(10,10)", "hotspot": "((0,0),(10,10))"},
        {"name": "crate", "pos": "(300,60)", "hotspot": "((-8,-8),(8,8))",
         "animations": [{"name": "stand", "frames": ["bg"]}, {"name": "open", "frames": ["bg"]}]}]})J";

int32_t tableId(const Mossy::Held& table)
{
    const Mossy::Value* id = table->table->lookupSafe(Mossy::String::intern("_id"));
    return id && id->kind == Mossy::kInt ? id->asInt() : -1;
}

class WorldSave : public RenderWorld {
  protected:
    void SetUp() override
    {
        RenderWorld::SetUp();
        putPNG("yard.png", 4, 4);
        putFile("yard.json", kSheet);
        putFile("Hall.derov", kHall);
        putFile("Attic.derov", kHall);
        setWorldScripts(&scripts);
        setWorldServices(&services);
        reset();
    }
    void TearDown() override
    {
        reset();
        setWorldScripts(nullptr);
        setWorldServices(nullptr);
        RenderWorld::TearDown();
    }
    static void reset()
    {
        resetRooms();
        resetEntities();
    }

    // What a game's boot scripts make: the rooms and actors, each with its
    // table, the actors in the hall, the hall on screen. With WHOLE false the
    // game lost the attic and Bob since the save was taken.
    void boot(bool whole = true)
    {
        hall = defineRoom("Hall");
        attic = whole ? defineRoom("Attic") : nullptr;
        ada = makeActor("Ada");
        bob = whole ? makeActor("Bob") : nullptr;
        setCurrentRoom(hall);
        hall->enterRoom();
        hall->updateRoom(0);
    }
    Room* defineRoom(const char* name)
    {
        Room* room = Room::defineRoom(stringWithText(name));
        EXPECT_NE(room, nullptr) << name;
        room->table = keyedTable(name);
        // Objects with code have tables of their own and can be touched.
        for (const char* objectName : {"door", "crate"})
            newTableMember(room->table, objectName);
        room->createObjects();
        return room;
    }
    Entity* makeActor(const char* name)
    {
        Entity* actor = Entity::createActorEntity(stringWithText(name), nullptr);
        actor->table = keyedTable(name);
        hall->addActor(actor);
        actor->setPositionEntity({20, 20});
        return actor;
    }
    static Entity* object(Room* room, const char* name)
    {
        for (const GGRef<Entity>& candidate : room->objects)
            if (candidate->name->isEqualToText(name))
                return candidate.get();
        ADD_FAILURE() << "no object " << name;
        return nullptr;
    }
    // The world saved, written in the binary form and read back, the run
    // ended and the game booted again.
    GGRef<GGDictionary> saveAndReboot(bool whole = true)
    {
        const GGData* bytes = binaryForDictionary(saveWorld());
        EXPECT_NE(bytes, nullptr);
        GGDictionary* read = bytes ? asDictionary(parseBinaryValue(bytes->span(), nullptr)) : nullptr;
        EXPECT_NE(read, nullptr);
        GGRef<GGDictionary> saved = GGRef<GGDictionary>::retain(read);
        reset();
        boot(whole);
        return saved;
    }

    RecordingScripts scripts;
    RecordingServices services;
    Room* hall = nullptr;
    Room* attic = nullptr;
    Entity* ada = nullptr;
    Entity* bob = nullptr;
};

TEST_F(WorldSave, ARestoredWorldIsTheSavedOneAtRest)
{
    boot();
    ada->walkboxSet = 1;
    ASSERT_EQ(ada->walkTo({350, 80}, kDirBack), 0);
    for (int i = 0; i < 10; ++i)
        hall->updateRoom(0.05f);
    ASSERT_TRUE(ada->walking) << "the save is taken half way";
    bob->hidden = true;
    bob->touchable = false;
    attic->addActor(bob);
    bob->setPositionEntity({55, 66});
    bob->facing = kDirLeft;
    Entity* crate = object(hall, "crate");
    crate->state = 1;
    crate->hidden = true;
    crate->touchable = false;
    hall->layerHidden[3] = 1;
    attic->layerHidden[7] = 1;
    EXPECT_EQ(hall->setWalkboxHidden(stringWithText("stage"), true), 1);
    setCurrentRoom(attic);

    const GGRef<GGDictionary> saved = saveAndReboot();
    WorldRestoreReport report;
    EXPECT_EQ(restoreWorld(saved.get(), &report), attic);
    EXPECT_EQ(report.missingRooms, Names{});
    EXPECT_EQ(report.missingEntities, Names{});
    EXPECT_EQ(report.missingCostumes, Names{});

    EXPECT_EQ(ada->room.get(), hall);
    EXPECT_EQ(ada->position, (GGPoint{350, 80})) << "a walk under way ends at its goal";
    EXPECT_FALSE(ada->walking);
    EXPECT_EQ(ada->facing, kDirBack);
    EXPECT_EQ(bob->room.get(), attic);
    EXPECT_EQ(bob->position, (GGPoint{55, 66}));
    EXPECT_EQ(bob->facing, kDirLeft);
    EXPECT_TRUE(bob->hidden);
    EXPECT_FALSE(bob->touchable);
    crate = object(hall, "crate");
    EXPECT_EQ(crate->state, 1);
    EXPECT_TRUE(crate->hidden);
    EXPECT_FALSE(crate->touchable);
    const Entity* door = object(hall, "door");
    EXPECT_FALSE(door->hidden);
    EXPECT_TRUE(door->touchable);
    for (int32_t layer = 0; layer < kLayerSlots; ++layer) {
        EXPECT_EQ(hall->layerHidden[static_cast<size_t>(layer)], layer == 3 ? 1 : 0)
            << "hall layer " << layer;
        EXPECT_EQ(attic->layerHidden[static_cast<size_t>(layer)], layer == 7 ? 1 : 0)
            << "attic layer " << layer;
    }
    // Hidden walkboxes are found by name: showing the stage again tells
    // whether it was hidden, the floor stayed shown.
    EXPECT_EQ(hall->setWalkboxHidden(stringWithText("stage"), false), 1);
    EXPECT_EQ(hall->setWalkboxHidden(stringWithText("floor"), false), 0);
    for (const Entity* entity : {static_cast<const Entity*>(ada), static_cast<const Entity*>(bob), door})
        EXPECT_EQ(tableId(entity->table), entity->id) << nameOf(*entity);
    EXPECT_EQ(tableId(hall->table), hall->id);
}

TEST_F(WorldSave, WhatTheGameNoLongerHasIsNamedOnce)
{
    boot();
    attic->addActor(bob);
    ada->costumeFile = GGRef<GGString>::retain(stringWithText("ada_gone"));
    setCurrentRoom(attic);

    const GGRef<GGDictionary> saved = saveAndReboot(false);
    LogCapture log;
    WorldRestoreReport report;
    EXPECT_EQ(restoreWorld(saved.get(), &report), nullptr) << "the saved room is gone";
    EXPECT_EQ(report.missingRooms, Names{"Attic"});
    EXPECT_THAT(report.missingEntities,
                testing::UnorderedElementsAre("actor:Bob", "object:Attic/door", "object:Attic/crate"));
    EXPECT_EQ(report.missingCostumes, Names{"ada_gone"});
    // What the game still has comes back.
    EXPECT_EQ(ada->room.get(), hall);
    EXPECT_EQ(ada->position, (GGPoint{20, 20}));
}

} // namespace
