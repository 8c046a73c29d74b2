// The world's one way up: the callback table and its argument check, the
// raise that rooms and entities go through, actors joining the room on
// screen, and frame triggers that reach the wearer by its id.
#include "render/GGAnimatedSprite.h"
#include "world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Messages = std::vector<std::string>;
using Mossy::Value;

// Checks the callback table as a whole: every row's name starts with an underscore, no name
// appears twice, and a row's argCount never exceeds the number of entries in its args list. It
// then checks that two enum values map to their names.
TEST(ScriptCallbacks, EveryRowNamesItsOwnGlobalFunction)
{
    std::set<std::string_view> names;
    for (const CallbackRow& row : kScriptCallbacks) {
        EXPECT_EQ(row.name.front(), '_') << row.name;
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
        EXPECT_LE(row.argCount, row.args.size()) << row.name;
    }
    EXPECT_STREQ(callbackName(ScriptCallback::EnterRoom), "_enterRoom");
    EXPECT_STREQ(callbackName(ScriptCallback::EndZudoChoices), "_endZudoChoices");
}

// One case for the fit check: the callback, the arguments handed to it, and whether
// callbackArgumentsFit must accept them.
struct FitCase {
    const char* label;
    ScriptCallback callback;
    std::vector<Value> args;
    bool fits;
};

TEST(ScriptCallbacks, ArgumentsMustFitTheRowInCountAndKind)
{
    const Value table = Value::makeObject(Mossy::kTable, Mossy::Table::make(nullptr));
    // keep holds the table for the length of the test while the cases below copy the plain Value.
    const Mossy::Held keep = Mossy::Held::adopt(table);
    const Value text = Value::makeObject(Mossy::kString, Mossy::String::intern("hi"));
    // A null passes where EnterRoom takes its room table, and TriggerCallback accepts a string in
    // its third place. An argument list one short or one long fails, and so does a number or text
    // where a table, point or number is expected.
    const FitCase cases[] = {
        {"room and step", ScriptCallback::EnterRoom, {table, Value::makeInt(1)}, true},
        {"a room without a table", ScriptCallback::EnterRoom, {Value(), Value::makeInt(1)}, true},
        {"one too few", ScriptCallback::EnterRoom, {table}, false},
        {"one too many", ScriptCallback::EndCutscene, {Value::makeInt(1)}, false},
        {"a number for a point", ScriptCallback::ActorWalkTo, {table, Value::makeInt(3)}, false},
        {"a number for a table", ScriptCallback::EnterActor, {Value::makeInt(3)}, false},
        {"anything for the trigger's callback",
         ScriptCallback::TriggerCallback,
         {table, table, text, Value::makeInt(2)},
         true},
        {"a text for a number", ScriptCallback::KeyDown, {text, Value::makeInt(0)}, false},
    };
    for (const FitCase& c : cases)
        EXPECT_EQ(callbackArgumentsFit(c.callback, c.args), c.fits) << c.label;
}

// Each test starts with rooms and entities emptied and the recording scripts installed. It has a
// room and an actor with keyed tables, and the actor is in no room yet.
class WorldSeamsTest : public testing::Test {
  protected:
    void SetUp() override
    {
        resetRooms();
        resetEntities();
        setWorldScripts(&scripts);
        room = Room::defineRoom(stringWithText("Void"));
        room->table = keyedTable("Void");
        actor = Entity::createActorEntity(stringWithText("Ada"), nullptr);
        actor->table = keyedTable("Ada");
    }
    void TearDown() override
    {
        // The current room is cleared before the reset, so the shown room is not left pointing
        // into rooms the reset removes.
        setWorldScripts(nullptr);
        setCurrentRoom(nullptr);
        resetRooms();
        resetEntities();
    }

    RecordingScripts scripts;
    Room* room = nullptr;
    Entity* actor = nullptr;
};

// With no scripts installed, a raise gives no answer. With scripts installed, ActorWalkTo returns
// walkAnswer and is recorded with the actor's "_key" and the point as "1,2".
TEST_F(WorldSeamsTest, NothingIsRaisedWithoutInstalledScripts)
{
    setWorldScripts(nullptr);
    EXPECT_FALSE(raiseScript(ScriptCallback::QuitGame, {}).has_value());
    setWorldScripts(&scripts);
    scripts.walkAnswer = 1;
    const auto answer =
        raiseScript(ScriptCallback::ActorWalkTo, {actor->table.get(), Value::makePoint(1, 2)});
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ((*answer)->asInt(), 1);
    EXPECT_EQ(scripts.calls, Messages{"_actorWalkTo Ada 1,2"});
}

TEST_F(WorldSeamsTest, AnActorJoiningTheRoomOnScreenIsDrawnAndTold)
{
    room->addActor(actor);
    EXPECT_TRUE(scripts.calls.empty()) << "a room that is not shown raises nothing";
    EXPECT_TRUE(room->drawn.empty());
    room->removeActor(actor);
    setCurrentRoom(room);
    room->enterRoom();
    // enterRoom records its own raises; clearing them leaves only what the second add raises.
    scripts.calls.clear();
    room->addActor(actor);
    EXPECT_EQ(room->drawn.size(), 1u);
    EXPECT_EQ(scripts.calls, Messages{"_enterActor Ada"});
    // Adding it again is no new arrival.
    room->addActor(actor);
    EXPECT_EQ(room->drawn.size(), 1u);
    // The second add neither draws the actor again nor raises _enterActor again.
    EXPECT_EQ(scripts.calls.size(), 1u);
}

TEST_F(WorldSeamsTest, AFrameTriggerReachesTheEntityThatWearsTheSprite)
{
    setCurrentRoom(room);
    room->addActor(actor);
    scripts.calls.clear();
    GGRef<GGAnimatedSprite> sprite = GGRef<GGAnimatedSprite>::adopt(
        GGAnimatedSprite::make(stringWithText("yard"), 15, GGAnimationLayout::Engine));
    actor->wearCostume(sprite.get(), stringWithText("hero"));
    // Wearing the sprite stamps it with the wearer's id, which is what raiseFrameTrigger is given.
    EXPECT_EQ(sprite->ownerId(), actor->id);
    EXPECT_EQ(actor->costumeFile->view(), "hero");
    raiseFrameTrigger(sprite->ownerId(), stringWithText("step"));
    // An owner that is gone, or none, raises nothing.
    raiseFrameTrigger(actor->id + 1000, stringWithText("step"));
    raiseFrameTrigger(0, stringWithText("step"));
    // Only the call made with the owner's id is recorded.
    EXPECT_EQ(scripts.calls, Messages{"_triggerSound Ada step"});
}

} // namespace
