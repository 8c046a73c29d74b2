// The entity natives driven from scripts in a small room: the table fields
// creation writes, placement across rooms, walking to use positions and
// approach points, facing rules, states and their nesting limit, speech
// queues, tweens stepped to their end, and the messages of each failure.
#include "EntityNativesTestSupport.h"

#include "game/natives/EntityNativesSupport.h"

#include "core/GGDictionary.h"
#include "render/GGAnimatedSprite.h"
#include "render/GGAnimation.h"
#include "script/MossyUsage.h"

#include <cmath>

namespace {

using Messages = std::vector<std::string>;

// Every entity native the game registers.
constexpr int32_t kEntityNativeCount = 60;

// Falls back to "?" for a key with no usage text, so the comparison fails plainly instead of
// building a std::string from a null pointer.
std::string usage(const char* key) { return Mossy::usageFor(key) ? Mossy::usageFor(key) : "?"; }

TEST_F(EntityNativesTest, RegistersEveryEntityNativeWithItsUsageText)
{
    // A fresh VM, so "objectState" is absent before registration and the natives added can be
    // counted.
    Mossy::MossyVM vm(0);
    const int32_t before = vm.nativeIndex("objectState");
    ASSERT_LT(before, 0);
    int32_t count = 0;
    // Natives are numbered from 0 with no gaps, and native(i) is null past the last, so count ends
    // as the VM's own number of natives.
    while (vm.native(count))
        ++count;
    registerEntityNatives(vm);
    int32_t after = count;
    while (vm.native(after))
        ++after;
    // The registered block is contiguous: it begins with objectState and ends with createObject,
    // 60 in all.
    EXPECT_EQ(after - count, kEntityNativeCount);
    EXPECT_EQ(vm.native(count)->name, "objectState");
    EXPECT_EQ(vm.native(after - 1)->name, "createObject");
    // actorAt and objectAt share one usage text under a key that joins both names.
    EXPECT_EQ(usage("actorAt|objectAt"), "actorAt(entity,[room, ]pos|object|actor) | objectAt(object, pos)");
    // The hotspot natives have no text of their own.
    EXPECT_EQ(usage("objectUseDir"), "objectUseDir(object)");
    EXPECT_EQ(Mossy::usageFor("objectHotspot"), nullptr);
}

TEST_F(EntityNativesTest, EveryRowOfEverySubFamilyIsRegisteredOnce)
{
    Mossy::MossyVM vm(0);
    const int32_t before = vm.nativeCount();
    // Every row of the five tables must resolve to a native at or past the first new index, with
    // the same handler. The number of new natives must also equal the rows, so no row adds a
    // second native and nothing is registered outside the tables.
    registerEntityNatives(vm);
    size_t rows = 0;
    for (const std::span<const Mossy::NativeEntry> part :
         {entityPlaceNatives(), entityWalkNatives(), entityLooksNatives(), entityUseNatives(),
          entitySpeechNatives()}) {
        for (const Mossy::NativeEntry& row : part) {
            ++rows;
            const int32_t index = vm.nativeIndex(row.name);
            ASSERT_GE(index, before) << row.name;
            EXPECT_EQ(vm.native(index)->handler, row.handler) << row.name;
        }
    }
    EXPECT_EQ(static_cast<size_t>(vm.nativeCount() - before), rows);
}

TEST_F(EntityNativesTest, CreateActorWritesItsTableOnce)
{
    // _type 1 marks an actor, and the boolean _id > 0 prints as 1.
    run("bob <- {}\ncreateActor(\"bob\", bob, \"hero\")\nprint(bob._key, \" \", bob._type, \" \", bob._id > "
        "0)");
    EXPECT_EQ(s_out, "bob 1 1\n");
    EXPECT_EQ(s_errors, Messages{});
    clear();
    // The table already belongs to bob, so a second createActor with it fails even without a
    // costume.
    run("createActor(\"bob\", bob)");
    EXPECT_EQ(s_errors, Messages{"createActor(table) is already a created actor."});

    struct Case {
        const char* text;
        std::string error;
    } cases[] = {
        {"createActor(\"ghost\", {}, \"nocostume\")", "Can't createActor() ghost:nocostume."},
        {"createActor(5, {})", usage("createActor")},
        {"createActor(\"ghost\", 5)", usage("createActor")},
    };
    // Each failing call raises one error and leaves the entity count as it was.
    for (const Case& c : cases) {
        clear();
        const size_t before = entitiesById().size();
        run(c.text);
        EXPECT_EQ(s_errors, Messages{c.error}) << c.text;
        EXPECT_EQ(entitiesById().size(), before) << c.text;
    }
}

TEST_F(EntityNativesTest, ActorsWithTheSameCostumeEachGetTheirOwnSprite)
{
    Entity* ada = makeActor("ada", {100, 100});
    Entity* bob = makeActor("bob", {200, 100});
    ASSERT_TRUE(ada && bob);
    ASSERT_TRUE(ada->animated() && bob->animated());
    // Two actors in the same costume get two sprites, so a layer hidden or an animation played on
    // one leaves the other as it was.
    EXPECT_NE(ada->costume.get(), bob->costume.get());
    run("actorHideLayer(ada, \"hat\")");
    run("playAnimation(bob, \"wave\")");
    EXPECT_EQ(bob->animated()->currentAnimation()->name()->text(), std::string("wave"));
    EXPECT_EQ(ada->animated()->currentAnimation()->name()->text(), std::string("stand_front"));
    EXPECT_NE(ada->animated()->hiddenLayers(), nullptr);
    EXPECT_EQ(bob->animated()->hiddenLayers(), nullptr);
    EXPECT_EQ(ada->animated()->ownerId(), ada->id);
    EXPECT_EQ(bob->animated()->ownerId(), bob->id);
    // Dressing again in the costume it wears keeps the sprite.
    GGRenderNode* worn = ada->costume.get();
    // A costume name the actor already wears changes nothing.
    run("actorCostume(ada, \"hero\")");
    EXPECT_EQ(ada->costume.get(), worn);
    LogCapture log;
    // An unknown costume only warns, and a non-string raises the usage error; either way the worn
    // sprite stays.
    run("actorCostume(ada, \"nocostume\")\nactorCostume(ada, 3)");
    EXPECT_EQ(ada->costume.get(), worn);
    EXPECT_EQ(log.warnings(), Messages{"Costume nocostume for ada not found."});
    EXPECT_EQ(s_errors, Messages{usage("actorCostume")});
}

TEST_F(EntityNativesTest, CreateObjectJoinsTheRoomAndItsTable)
{
    // With no arguments the object goes into the current room: _type 2 and the yard's _room_id.
    run("made <- createObject()\nprint(made._type, \" \", made._room_id, \" \", made.visits)");
    EXPECT_EQ(s_errors, Messages{});
    // The room's own table answers what the object table lacks.
    EXPECT_EQ(s_out, "2 " + std::to_string(yard->id) + " 3\n");
    Entity* made = nullptr;
    // The new object is found among the yard's drawn entities by its temporary flag.
    for (const GGRef<Entity>& e : yard->drawn)
        if (e->temporary)
            made = e.get();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->room.get(), yard);
    // A nameless object is named "-" followed by its id, e.g. "-12" for id 12.
    EXPECT_EQ(std::string(made->name->text()), "-" + std::to_string(made->id));
    clear();
    // The object's table is also stored in the room table under the object's name.
    run((std::string("print(made._id, \" \", made._key, \" \", Yard[\"") + made->name->text() +
         "\"] == made)")
            .c_str());
    EXPECT_EQ(s_out, std::to_string(made->id) + " " + made->name->text() + " 1\n");
    clear();
    run("print(createObject(\"bg\")._key)");
    // With a frame name, the key starts with that name and "-".
    EXPECT_EQ(s_out.rfind("bg-", 0), 0u) << s_out;
    clear();
    run("createObject(\"yard\", \"nothing\")");
    EXPECT_EQ(s_errors, Messages{"Can't create object(yard,nothing)"});
    clear();
    // With no current room, createObject returns null and raises no error.
    setCurrentRoom(nullptr);
    run("print(createObject(\"bg\") == null)");
    EXPECT_EQ(s_out, "1\n");
}

TEST_F(EntityNativesTest, ActorAtMovesBetweenRoomsAndFaces)
{
    Entity* ada = makeActor("ada", {100, 100});
    ASSERT_NE(ada, nullptr);
    // Hall is not the current room, so no _enterActor is raised.
    run("actorAt(ada, Hall, point(40, 50))");
    EXPECT_EQ(ada->room.get(), hall);
    EXPECT_EQ(ada->position, (GGPoint{40, 50}));
    EXPECT_EQ(scripts.calls, Messages{});
    // ada faces right first, so a left facing afterwards can only come from the door's use
    // direction.
    ada->faceDirection(kDirRight, FaceMode::AtOnce);
    // An entity as the position: the door's room, its use position and
    // direction; entering the current room raises "_enterActor".
    run("actorAt(ada, door)");
    EXPECT_EQ(ada->room.get(), yard);
    // The door at (300,100) with use position (10,-20) gives (310,80), and its usedir LEFT gives
    // the facing.
    EXPECT_EQ(ada->position, (GGPoint{310, 80}));
    EXPECT_EQ(ada->facing, kDirLeft);
    EXPECT_EQ(scripts.calls, Messages{"_enterActor ada"});
    // A point keeps the room and faces front.
    run("actorAt(ada, point(500, 300))");
    EXPECT_EQ(ada->room.get(), yard);
    EXPECT_EQ(ada->position, (GGPoint{500, 300}));
    EXPECT_EQ(ada->facing, kDirFront);
    // An object moves to the position of an entity, not its use position.
    run("objectAt(crate, door)");
    EXPECT_EQ(object("crate")->position, (GGPoint{300, 100}));
    clear();
    // objectAt takes no room argument, so the call fails with the text shared with actorAt.
    run("objectAt(crate, Hall, point(1, 2))");
    EXPECT_EQ(s_errors, Messages{usage("actorAt|objectAt")});
    clear();
    // A table without _id is no room.
    run("actorAt(ada, {}, point(1, 2))");
    EXPECT_EQ(s_errors, Messages{"Room not found on stack."});
}

TEST_F(EntityNativesTest, WalkingToAnObjectEndsAtItsUsePositionFacingItsUseDirection)
{
    Entity* ada = makeActor("ada", {700, 300});
    ASSERT_NE(ada, nullptr);
    // ada walks from (700,300) to the door's use position (310,80); 30 seconds of 0.02 steps are
    // enough for her to arrive.
    run("actorWalkTo(ada, door)");
    EXPECT_TRUE(ada->walking);
    step(30);
    EXPECT_FALSE(ada->walking);
    EXPECT_NEAR(ada->position.x, 310, 0.5);
    EXPECT_NEAR(ada->position.y, 80, 0.5);
    EXPECT_EQ(ada->facing, kDirLeft);
    // The script sees the walk's target first and its arrival after the last step.
    EXPECT_EQ(scripts.calls, (Messages{"_actorWalkTo ada 310,80", "_actorArrived ada"}));
}

// One walk: the script text run, then the expected end point, facing and warnings.
struct WalkCase {
    const char* label;
    const char* text;
    GGPoint goal;
    int32_t facing;
    std::vector<std::string> warnings;
};

TEST_F(EntityNativesTest, WalkTargetsAndTheirDirections)
{
    // A plain point to the left ends facing left, the way ada walked, and a table's dir sets the
    // end facing. The crate's use position is (600,200)+(0,-10)=(600,190); lacking a use dir, it
    // warns and faces front. A third argument overrides the door's LEFT, and an actor's use
    // position set with actorUsePos replaces the approach point.
    const WalkCase cases[] = {
        {"point", "actorWalkTo(ada, point(650, 300))", {650, 300}, kDirLeft, {}},
        {"point table with dir",
         "actorWalkTo(ada, { point = point(650, 250), dir = 8 })",
         {650, 250},
         kDirBack,
         {}},
        {"object without use dir",
         "actorWalkTo(ada, crate)",
         {600, 190},
         kDirFront,
         {"Object crate has no use dir."}},
        {"third argument", "actorWalkTo(ada, door, 1)", {310, 80}, kDirRight, {}},
        // Bob stands left of Ada, so Ada stops 50 to his right facing left.
        {"approach point", "actorWalkTo(ada, bob)", {450, 100}, kDirLeft, {}},
        {"actor use position",
         "actorUsePos(bob, point(420, 140), 8)\nactorWalkTo(ada, bob)",
         {420, 140},
         kDirBack,
         {}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Fresh actors are made for each case. dropActor at the end takes them out of the id map,
        // so the next makeActor, which searches that map by name, finds only the new pair.
        Entity* ada = makeActor("ada", {700, 300});
        Entity* bob = makeActor("bob", {400, 100});
        ASSERT_TRUE(ada && bob);
        clear();
        LogCapture log;
        run(c.text);
        // 40 seconds lets every walk here finish.
        step(40);
        EXPECT_EQ(s_errors, Messages{});
        EXPECT_EQ(log.warnings(), c.warnings);
        EXPECT_NEAR(ada->position.x, c.goal.x, 0.5);
        EXPECT_NEAR(ada->position.y, c.goal.y, 0.5);
        EXPECT_EQ(ada->facing, c.facing);
        dropActor(ada);
        dropActor(bob);
    }
}

// Each reader failure reports the reader's message and then the native's usage text, so every case
// expects two errors.
TEST_F(EntityNativesTest, ReaderErrorsAreFollowedByTheUsageText)
{
    Entity* ada = makeActor("ada", {100, 100});
    ASSERT_NE(ada, nullptr);
    struct Case {
        const char* text;
        const char* key;
        const char* error;
    } cases[] = {
        {"actorColor(null, 0)", "actorColor", "Entity null on stack."},
        {"actorFace({}, 1)", "actorFace", "Entity not found on stack."},
        {"actorFacing(null)", "actorFacing", "Entity null on stack."},
        {"actorFastWalk(null)", "actorFastWalk", "Entity null on stack."},
        {"actorLockFacing(null, 1)", "actorLockFacing", "Entity null on stack."},
        {"actorStopWalking(null)", "actorStopWalking", "Entity null on stack."},
        {"actorStand(7)", "actorStopWalking", "Entity not found on stack."},
        {"actorTurnTo(null, 1)", "actorTurnTo", "Entity null on stack."},
        {"actorWalkForward(null, 10)", "actorWalkForward", "Entity null on stack."},
        {"actorWalkTo(null, door)", "actorWalkTo", "Entity null on stack."},
        {"actorWalkTo(ada, null)", "actorWalkTo", "Entity null on stack."},
        {"actorWalkTo(ada, {})", "actorWalkTo", "Entity not found on stack."},
        {"objectPosition(null)", "objectPosition", "Entity null on stack."},
        {"actorPosition({ _id = 999 })", "objectPosition", "Entity not found on stack."},
        // A second argument that is no point, number or entity.
        {"actorFace(ada, null)", "actorFace", "Entity null on stack."},
        {"actorFace(ada, \"left\")", "actorFace", "Entity not found on stack."},
    };
    // The usage key is the native's own, except where natives share text: actorStand reports
    // actorStopWalking's, and actorPosition reports objectPosition's.
    for (const Case& c : cases) {
        clear();
        run(c.text);
        EXPECT_EQ(s_errors, (Messages{c.error, usage(c.key)})) << c.text;
    }
    // The other natives report the reader's message alone.
    for (const char* text : {"actorCostume(null, \"hero\")", "isActorWalking(null)", "objectState(null)"}) {
        clear();
        run(text);
        EXPECT_EQ(s_errors, Messages{"Entity null on stack."}) << text;
    }
}

TEST_F(EntityNativesTest, FacingRules)
{
    Entity* ada = makeActor("ada", {100, 100});
    ASSERT_NE(ada, nullptr);
    // A point 1 unit away or closer changes nothing: the walk goes on.
    run("actorWalkTo(ada, point(400, 100))");
    ASSERT_TRUE(ada->walking);
    const int32_t facing = ada->facing;
    // The point lies about 0.7 from ada, within 1.
    const std::string near = "actorFace(ada, point(" + std::to_string(ada->position.x + 0.5f) + ", " +
                             std::to_string(ada->position.y + 0.5f) + "))";
    run(near.c_str());
    EXPECT_TRUE(ada->walking);
    EXPECT_EQ(ada->facing, facing);
    // A point further away faces it at once and stands.
    run("actorFace(ada, point(100, 400))");
    EXPECT_FALSE(ada->walking);
    EXPECT_EQ(ada->facing, kDirBack);
    run("actorFace(ada, 2)");
    EXPECT_EQ(ada->facing, kDirLeft);
    run("actorFace(ada, 16)");
    EXPECT_EQ(ada->facing, kDirRight);
    // An entity stands for its use position: the door's is to the right.
    run("actorFace(ada, door)");
    EXPECT_EQ(ada->facing, kDirRight);
    // Turning from right to left passes through front.
    run("actorTurnTo(ada, 2)");
    EXPECT_EQ(ada->facing, kDirFront);
    EXPECT_EQ(ada->turnTarget, kDirLeft);
    // 0.12 seconds of steps finish the turn.
    step(0.12f);
    EXPECT_EQ(ada->facing, kDirLeft);
    // actorTurnTo ignores what it cannot read.
    clear();
    // null, an unknown id and a string are each ignored without error.
    run("actorTurnTo(ada, null)\nactorTurnTo(ada, { _id = 999 })\nactorTurnTo(ada, \"x\")");
    EXPECT_EQ(s_errors, Messages{});
    EXPECT_EQ(ada->facing, kDirLeft);
    run("actorLockFacing(ada, 3)\nprint(actorFacing(ada))");
    EXPECT_EQ(s_out, "1\n");
}

TEST_F(EntityNativesTest, WalkForwardFastWalkAndStop)
{
    Entity* ada = makeActor("ada", {500, 200});
    ASSERT_NE(ada, nullptr);
    // Facing 1, a walk of 60 from x 500 ends at 560.
    run("actorFace(ada, 1)\nactorWalkForward(ada, 60)");
    step(5);
    EXPECT_NEAR(ada->position.x, 560, 0.5);
    // Facing 4, a walk of 30 from y 200 ends at 170.
    run("actorFace(ada, 4)\nactorWalkForward(ada, 30)");
    step(5);
    EXPECT_NEAR(ada->position.y, 170, 0.5);
    // The prints show fast walk on, walking after actorWalkTo, and stopped after actorStopWalking.
    run("actorFastWalk(ada, 1)\nprint(actorFastWalk(ada))\nactorWalkTo(ada, point(100, 170))\n"
        "print(isActorWalking(ada))\nactorStopWalking(ada)\nprint(isActorWalking(ada))");
    EXPECT_EQ(s_out, "1\n1\n0\n");
    clear();
    // A non-number distance is refused with the usage text.
    run("actorWalkForward(ada, \"far\")");
    EXPECT_EQ(s_errors, Messages{usage("actorWalkForward")});
}

TEST_F(EntityNativesTest, ObjectStateWritesTheStateNameAndGoneMakesUntouchable)
{
    Entity* lamp = object("lamp");
    ASSERT_NE(lamp, nullptr);
    ASSERT_NE(lamp->animated(), nullptr);
    // States number the lamp's animations in order (off 0, on 1, gone 2), so state 1 plays "on"
    // and writes that name into lamp.state.
    run("objectState(lamp, 1)\nprint(lamp.state, \" \", objectState(lamp))");
    EXPECT_EQ(s_out, "on 1\n");
    EXPECT_EQ(lamp->animated()->currentAnimation()->name()->text(), std::string("on"));
    clear();
    // 7 has no animation, so the state name becomes "default".
    run("objectState(lamp, 7)\nprint(lamp.state)");
    EXPECT_EQ(s_out, "default\n");
    clear();
    // touchable is set by hand, so the 0 printed below comes from "gone".
    lamp->touchable = true;
    // A state can be given by name: "gone" is index 2 and leaves the lamp untouchable.
    run("objectState(lamp, \"gone\")\nprint(lamp.state, \" \", objectTouchable(lamp), \" \", "
        "objectState(lamp))");
    EXPECT_EQ(s_out, "gone 0 2\n");
    EXPECT_EQ(s_errors, Messages{});
}

TEST_F(EntityNativesTest, StateChangeNestsFiveDeep)
{
    // The stateChange member sets the state again, so each call nests inside the last. The call
    // that would nest past five is refused with the "Nested stateChange" error.
    run("calls <- 0\n"
        "lamp.stateChange <- function() { calls = calls + 1; objectState(this, 1) }\n"
        "objectState(lamp, 0)");
    EXPECT_EQ(s_errors, Messages{"Nested stateChange in lamp"});
    clear();
    run("print(calls)");
    EXPECT_EQ(s_out, "5\n");
    // The depth count is back to 0 once the nesting unwinds.
    EXPECT_EQ(object("lamp")->stateChangeDepth, 0);
    // Not nested: each call runs its member once.
    clear();
    // Without nesting, the two objectState calls run the member once each, giving 2.
    run("calls = 0\nlamp.stateChange <- function() { calls = calls + 1 }\n"
        "objectState(lamp, 0)\nobjectState(lamp, 1)\nprint(calls)");
    EXPECT_EQ(s_out, "2\n");
}

TEST_F(EntityNativesTest, TweensReachTheirTargetWhenTheRoomSteps)
{
    Entity* ada = makeActor("ada", {500, 200});
    ASSERT_NE(ada, nullptr);
    // All three tweens last 0.5 seconds.
    run("actorOffsetTo(ada, point(10, 20), 0.5)\nactorScaleTo(ada, 2, 0.5, 2)\nactorAlphaTo(ada, 0.25, 0.5)");
    EXPECT_EQ(s_errors, Messages{});
    // After 0.2 seconds the offset is only partway.
    step(0.2f);
    EXPECT_LT(ada->offset.x, 10);
    EXPECT_GT(ada->offset.x, 0);
    // At 0.6 seconds, past 0.5, every tween has landed exactly on its target.
    step(0.4f);
    EXPECT_EQ(ada->offset, (GGPoint{10, 20}));
    EXPECT_FLOAT_EQ(ada->scaleX, 2);
    EXPECT_FLOAT_EQ(ada->alpha, 0.25f);
    // A later tween of the same property replaces the running one; a
    // two-argument form sets at once.
    run("actorAlphaTo(ada, 1, 1)\nactorAlpha(ada, 0.5)");
    // 1.2 seconds is longer than the 1-second tween, yet alpha is still 0.5, so that tween no
    // longer applies after the direct set.
    step(1.2f);
    EXPECT_FLOAT_EQ(ada->alpha, 0.5f);
    run("objectOffset(door, point(3, 4))");
    EXPECT_EQ(object("door")->offset, (GGPoint{3, 4}));
    // Ping-pong runs without end.
    run("actorOffsetTo(ada, point(0, 0), 0.5, 0x201)");
    // After 2 seconds, four times its length, the tween in slot 0 is still held.
    step(2.0f);
    EXPECT_TRUE(ada->tweens[0]);
    struct Case {
        const char* text;
        const char* key;
    } bad[] = {{"actorOffset(ada, 3)", "actorOffset"},
               {"actorScaleTo(ada, \"big\", 1)", "actorScale"},
               {"objectAlphaTo(ada, 1, null)", "actorAlpha"}};
    // Bad values are refused with the usage text; actorScaleTo reports actorScale's, and
    // objectAlphaTo reports actorAlpha's.
    for (const Case& c : bad) {
        clear();
        run(c.text);
        EXPECT_EQ(s_errors, Messages{usage(c.key)}) << c.text;
    }
}

TEST_F(EntityNativesTest, QuietFlagsAndTheirDefaults)
{
    // An unreadable entity reads hidden 1 and touchable 0 without an error, so null, {} and an
    // unknown id print "101". Setters given null do nothing and raise nothing either.
    run("print(objectHidden(null), objectTouchable({}), actorHidden({ _id = 999 }))\n"
        "objectHidden(door, 1)\nobjectTouchable(door, 0)\nobjectUseLighting(door, 1)\n"
        "print(objectHidden(door), objectTouchable(door))\n"
        "objectHidden(null, 1)\nactorUseLighting(null, 1)");
    EXPECT_EQ(s_out, "101\n10\n");
    EXPECT_EQ(s_errors, Messages{});
    EXPECT_TRUE(object("door")->usesLighting);
}

TEST_F(EntityNativesTest, UsePositionsHotspotsAndDistances)
{
    // The door's use dir prints 2, read from "LEFT" in the room file, and its second dir prints 0
    // until set. Afterwards that dir (8) and the crate's (2) print as "82".
    run("print(objectUseDir(door), objectUseDir2(door))\n"
        "objectUsePos2(door, { point = point(4, 5), dir = 8 })\n"
        "objectUsePos(crate, point(1, 2), 2)\n"
        "objectHotspot(crate, point(5, 6), point(-5, 0))\n"
        "print(\" \", objectUseDir2(door), objectUseDir(crate))");
    EXPECT_EQ(s_out, "20\n 82\n");
    EXPECT_EQ(object("door")->usePosition2, (GGPoint{4, 5}));
    EXPECT_EQ(object("crate")->usePosition, (GGPoint{1, 2}));
    // Hotspot points are stored as given, so x0 is 5 and x1 is -5 even though x0 is larger.
    EXPECT_EQ(object("crate")->hotspot.x0, 5);
    EXPECT_EQ(object("crate")->hotspot.x1, -5);
    clear();
    // Unreadable positions count as (0, 0); entities by their position.
    run("print(actorDistanceTo(point(3, 4), null), \" \", actorDistanceTo(door, point(300, 110)))");
    EXPECT_EQ(s_out, "5 10\n");
}

TEST_F(EntityNativesTest, ColorTakesExactlyTwoArguments)
{
    Entity* ada = makeActor("ada", {500, 200});
    ASSERT_NE(ada, nullptr);
    // The value reads as alpha, red, green and blue bytes from high to low: 0x80 alpha, 0xff red,
    // 0x00 green, 0x33 blue.
    run("actorColor(ada, 0x80ff0033)");
    EXPECT_FLOAT_EQ(ada->color.r, 1);
    EXPECT_FLOAT_EQ(ada->color.g, 0);
    EXPECT_FLOAT_EQ(ada->color.b, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(ada->color.a, 0x80 / 255.0f);
    // A single argument gives the count error.
    run("actorColor(ada)");
    EXPECT_EQ(s_errors, Messages{"actorColor passed 1 values, expected 2"});
}

TEST_F(EntityNativesTest, LayersRemapsAndAttachments)
{
    Entity* ada = makeActor("ada", {500, 200});
    ASSERT_NE(ada, nullptr);
    // Only string entries are kept, so "bad = 3" is dropped and the remap holds one entry.
    run("actorRemapAnimation(ada, { stand = \"wave\", bad = 3 })");
    ASSERT_TRUE(ada->animationRemap);
    EXPECT_EQ(ada->animationRemap->count(), 1);
    // Standing plays "wave" through the stand remap.
    run("actorStand(ada)");
    EXPECT_EQ(ada->animated()->currentAnimation()->name()->text(), std::string("wave"));
    // null clears the remap; a number is refused with the usage text.
    run("actorRemapAnimation(ada, null)");
    EXPECT_FALSE(ada->animationRemap);
    run("actorRemapAnimation(ada, 3)");
    EXPECT_EQ(s_errors, Messages{usage("actorRemapAnimation")});
    clear();
    // Shown again with a state of 0 on the hide native.
    run("actorHideLayer(ada, \"hat\")\nactorHideLayer(ada, \"hat\", 0)\nactorShowLayer(ada, \"body\", 0)");
    ASSERT_NE(ada->animated()->hiddenLayers(), nullptr);
    EXPECT_FALSE(ada->animated()->hiddenLayers()->objectFor("hat"));
    EXPECT_TRUE(ada->animated()->hiddenLayers()->objectFor("body"));
    run("objectAttachToLayer(door, 2)");
    EXPECT_EQ(object("door")->layer, 2);
    // Only objects attach to layers; an actor gets the usage error.
    run("objectAttachToLayer(ada, 2)");
    EXPECT_EQ(s_errors, Messages{usage("objectAttachToLayer")});
}

TEST_F(EntityNativesTest, PredicatesAndTriggers)
{
    Entity* ada = makeActor("ada", {500, 200});
    ASSERT_NE(ada, nullptr);
    // The gate becomes one of the yard's triggers.
    yard->addTrigger(object("gate"), Mossy::Held());
    // isActor prints 1 only for ada. ada at (500,200) is outside the gate's box, (800,100) plus
    // ((0,0),(50,50)), that is (800,100) to (850,150); and 3 is no trigger.
    run("print(isActor(ada), isActor(door), isActor(5), isActorInTrigger(ada, gate), isActorInTrigger(ada, "
        "3))");
    // (820,120) lies inside that box.
    run("actorAt(ada, point(820, 120))\nprint(isActorInTrigger(ada, gate))");
    EXPECT_EQ(s_out, "10000\n1\n");
    clear();
    LogCapture log;
    // In Hall the check warns, since ada is not in the current room.
    run("actorAt(ada, Hall, point(820, 120))\nprint(isActorInTrigger(ada, gate))");
    EXPECT_EQ(log.warnings(), Messages{"isActorInTrigger(ada,...) use when actor is not in currentRoom"});
    clear();
    // With ada in Hall, the one-argument form and Yard print 0, and Hall prints 1.
    run("print(isActorInRoom(ada), isActorInRoom(ada, Hall), isActorInRoom(ada, Yard))");
    EXPECT_EQ(s_out, "010\n");
    run("isActorInRoom(ada, {})");
    EXPECT_EQ(s_errors, Messages{"Room not found on stack."});
}

} // namespace

namespace {

// The text of each line the scene was asked to show, and "stop NAME" for
// each time an actor's lines were ended.
Messages spoken(const RecordingServices& services)
{
    // Drops the last space-separated field of each shown line and keeps "stop" lines whole.
    Messages out;
    for (const std::string& line : services.lines) {
        if (line.starts_with("stop "))
            out.push_back(line);
        else
            out.push_back(line.substr(0, line.rfind(' ')));
    }
    return out;
}

TEST_F(EntityNativesTest, SayLineQueuesStringsAndArrayStrings)
{
    Entity* ada = makeActor("ada", {500, 200});
    ASSERT_NE(ada, nullptr);
    LogCapture log;
    // "a" starts at once after a stop, and the array's strings queue behind it. 3, null, "" and 5
    // are not said, and a single "Bad sayLine() text" warning is logged.
    run("sayLine(ada, \"a\", [\"b\", 3, \"c\"], null, \"\", 5)\nprint(isActorTalking(ada))");
    EXPECT_EQ(s_out, "1\n");
    EXPECT_EQ(log.warnings(), Messages{"Bad sayLine() text"});
    EXPECT_EQ(spoken(services), (Messages{"stop ada", "ada 1 a"}));
    // Each ended line starts the next queued one; the third end finishes "c" with nothing left.
    ada->lineEnded();
    ada->lineEnded();
    ada->lineEnded();
    EXPECT_EQ(spoken(services), (Messages{"stop ada", "ada 1 a", "ada 1 b", "ada 1 c"}));
    // A new sayLine stops the line and empties the queue first.
    clear();
    // "f" stops "d" and drops "e", so ending "f" starts nothing.
    run("sayLine(ada, \"d\", \"e\")\nsayLine(ada, \"f\")");
    ada->lineEnded();
    EXPECT_EQ(spoken(services), (Messages{"stop ada", "ada 1 d", "stop ada", "ada 1 f"}));
    EXPECT_TRUE(ada->speechQueue.empty());
    // No argument ends the scene's lines (the speech fixture under
    // tests/game/fixtures shows it) and leaves each speaker its queue, whose
    // next line starts as the one spoken ends.
    clear();
    run("sayLine(ada, \"g\", \"h\")\nsayLine()");
    EXPECT_EQ(spoken(services), (Messages{"stop ada", "ada 1 g"}));
    ASSERT_EQ(ada->speechQueue.size(), 1u);
    EXPECT_EQ(ada->speechQueue.front()->view(), "h");
}

TEST_F(EntityNativesTest, SayLineOutsideTheCurrentRoomDoesNothing)
{
    Entity* ada = makeActor("ada", {500, 200});
    ASSERT_NE(ada, nullptr);
    // ada is moved to Hall with "b" still queued, and clear drops what was recorded.
    run("sayLine(ada, \"a\", \"b\")\nactorAt(ada, Hall, point(1, 1))");
    clear();
    // Neither an actor outside the current room nor a null actor speaks or raises an error.
    run("sayLine(ada, \"c\")\nsayLine(null, \"d\")");
    EXPECT_EQ(spoken(services), Messages{});
    EXPECT_EQ(s_errors, Messages{});
}

TEST_F(EntityNativesTest, SayLineTakesAtMostNinetyNineArguments)
{
    Entity* ada = makeActor("ada", {500, 200});
    ASSERT_NE(ada, nullptr);
    // call(N) builds a call with N arguments: ada, then the strings "1" to "N-1".
    auto call = [](int count) {
        std::string text = "sayLine(ada";
        for (int i = 1; i < count; ++i)
            text += ", \"" + std::to_string(i) + "\"";
        return text + ")";
    };
    run(call(99).c_str());
    EXPECT_EQ(s_errors, Messages{});
    // The 99 arguments are ada and 98 strings; the first is spoken and 97 queue.
    EXPECT_EQ(ada->speechQueue.size(), 97u);
    run(call(100).c_str());
    EXPECT_EQ(s_errors, Messages{"sayLine passed 100 values, expected 0 to 99"});
}

} // namespace
