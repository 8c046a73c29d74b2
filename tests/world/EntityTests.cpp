// Entities without a scene: facing masks and turning, walking straight (walk
// set 0) and on walkboxes, fast walk, arrival, refused walks, speech queue,
// tweens, and the positions used for hotspots and approaching.
#include "LogCapture.h"
#include "WorldTestSupport.h"
#include "core/GGRandom.h"
#include "render/GGAnimatedSprite.h"
#include "render/GGAnimation.h"
#include "render/GGGraphicsContext.h"
#include "render/GGImage.h"
#include "render/GGTextureManager.h"
#include "render/TransformStack.h"
#include "world/Entity.h"
#include "world/Room.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Messages = std::vector<std::string>;

// Each test starts with no rooms or entities, the recording doubles installed, the room Void
// current, and Ada in it on walkbox set 0. TearDown uninstalls the doubles and resets again, so
// nothing carries into the next test.
class EntityTest : public testing::Test {
  protected:
    void SetUp() override
    {
        resetRooms();
        resetEntities();
        // The doubles are installed before defineRoom and addActor so the callbacks those calls
        // raise are recorded.
        setWorldScripts(&scripts);
        setWorldServices(&services);
        room = Room::defineRoom(stringWithText("Void"));
        setCurrentRoom(room);
        actor = Entity::createActorEntity(stringWithText("Ada"), nullptr);
        actor->table = keyedTable("Ada");
        room->addActor(actor);
        // Set after addActor, so it is this value that the walks below use.
        actor->walkboxSet = 0;
        // Joining the room on screen raised "_enterActor"; the tests look
        // at what comes after.
        scripts.calls.clear();
    }
    void TearDown() override
    {
        setWorldScripts(nullptr);
        setWorldServices(nullptr);
        resetRooms();
        resetEntities();
    }
    void run(float seconds, float dt = 0.01f)
    {
        // The 1e-4 margin keeps float drift from adding a step: run(1.0f) at 0.01 is 100 updates,
        // although the summed t may end just under 1.
        for (float t = 0; t < seconds - 1e-4f; t += dt)
            room->updateRoom(dt);
    }

    RecordingScripts scripts;
    RecordingServices services;
    Room* room = nullptr;
    Entity* actor = nullptr;
};

struct MaskCase {
    int32_t mask;
    int32_t wanted;
    int32_t expected;
};

class FacingMaskRule : public testing::TestWithParam<MaskCase> {};

// With mask 0 any wanted direction stands and 0 becomes front. Otherwise a disallowed request
// picks another allowed direction, such as right for front under right|left.
TEST_P(FacingMaskRule, PicksTheAllowedDirection)
{
    EXPECT_EQ(facingMask(GetParam().mask, GetParam().wanted), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FacingMaskRule,
                         testing::Values(MaskCase{0, kDirLeft, kDirLeft}, MaskCase{0, 0, kDirFront},
                                         MaskCase{kDirRight | kDirLeft, kDirFront, kDirRight},
                                         MaskCase{kDirRight | kDirLeft, kDirLeft, kDirLeft},
                                         MaskCase{kDirBack, kDirFront, kDirBack},
                                         MaskCase{kDirFront | kDirBack, kDirLeft, kDirFront},
                                         MaskCase{kDirLeft | kDirBack, kDirRight, kDirLeft},
                                         MaskCase{32, kDirRight, kDirRight}));

struct TowardsCase {
    GGPoint to;
    int32_t direction;
};

class DirectionTowards : public testing::TestWithParam<TowardsCase> {};

TEST_P(DirectionTowards, SectorsIncludeTheirLowerBoundaries)
{
    // The cases show y up: (0, 10) is back and (0, -10) front. (10, 9), just short of the
    // diagonal, is still right.
    EXPECT_EQ(directionTowards({0, 0}, GetParam().to), GetParam().direction);
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectionTowards,
                         testing::Values(TowardsCase{{0, 10}, kDirBack}, TowardsCase{{10, 0}, kDirRight},
                                         TowardsCase{{0, -10}, kDirFront}, TowardsCase{{-10, 0}, kDirLeft},
                                         // 135 degrees exactly is right, 225 front, 315 left.
                                         TowardsCase{{10, -10}, kDirRight},
                                         TowardsCase{{-10, -10}, kDirFront}, TowardsCase{{-10, 10}, kDirLeft},
                                         TowardsCase{{10, 9}, kDirRight}));

struct ApproachCase {
    GGPoint walker;
    GGPoint point;
    int32_t facing;
};

class Approach : public testing::TestWithParam<ApproachCase> {};

TEST_P(Approach, StandsBesideTheTargetFacingIt)
{
    // For a target at (100, 100) the actor stands 50 to the side toward a horizontal walker, or 15
    // above or below for a vertical one, facing the target. A walker half a unit away keeps its
    // spot and gets facing 0.
    const ApproachPoint got = approachPoint({100, 100}, GetParam().walker);
    EXPECT_EQ(got.point, GetParam().point);
    EXPECT_EQ(got.facing, GetParam().facing);
}

INSTANTIATE_TEST_SUITE_P(Cases, Approach,
                         testing::Values(ApproachCase{{200, 100}, {150, 100}, kDirLeft},
                                         ApproachCase{{0, 100}, {50, 100}, kDirRight},
                                         ApproachCase{{100, 0}, {100, 85}, kDirBack},
                                         ApproachCase{{100, 300}, {100, 115}, kDirFront},
                                         ApproachCase{{100.5f, 100}, {100.5f, 100}, 0}));

TEST_F(EntityTest, TurningGoesThroughFrontOneDelayAtATime)
{
    // Turning from right to left passes through front. It holds front for at least 0.09 s and
    // reaches left by 0.11 s, with turnTarget and turnTimer then cleared.
    actor->faceDirection(kDirRight, FaceMode::AtOnce);
    EXPECT_EQ(actor->facing, kDirRight);
    actor->faceDirection(kDirLeft, FaceMode::Turning);
    EXPECT_EQ(actor->facing, kDirFront);
    EXPECT_EQ(actor->turnTarget, kDirLeft);
    run(0.09f);
    EXPECT_EQ(actor->facing, kDirFront);
    run(0.02f);
    EXPECT_EQ(actor->facing, kDirLeft);
    EXPECT_EQ(actor->turnTarget, 0);
    EXPECT_EQ(actor->turnTimer, 0);
}

TEST_F(EntityTest, FrontToBackTurnsSidewaysByAnOddOrEvenDraw)
{
    // Front to back passes through a side chosen by the next engine random draw: odd gives left,
    // even gives right.
    for (const bool odd : {false, true}) {
        // Find a seed whose next draw has the parity wanted.
        uint32_t seed = 1;
        // The search consumes draws, so the state is set again from the found seed before turning.
        for (;; ++seed) {
            setEngineRandomState(seed);
            if ((engineRandomInt() & 1) == (odd ? 1u : 0u))
                break;
        }
        setEngineRandomState(seed);
        actor->faceDirection(kDirFront, FaceMode::AtOnce);
        actor->faceDirection(kDirBack, FaceMode::Turning);
        EXPECT_EQ(actor->facing, odd ? kDirLeft : kDirRight);
    }
}

TEST_F(EntityTest, TheOppositeDirectionAndMaskedFacing)
{
    // kDirOpposite flips right to left. After lockFacing(right|left) the facing is right, and a
    // later request for front stays right.
    actor->faceDirection(kDirRight, FaceMode::AtOnce);
    actor->faceDirection(kDirOpposite, FaceMode::AtOnce);
    EXPECT_EQ(actor->facing, kDirLeft);
    actor->lockFacing(kDirRight | kDirLeft);
    EXPECT_EQ(actor->facing, kDirRight);
    actor->faceDirection(kDirFront, FaceMode::AtOnce);
    EXPECT_EQ(actor->facing, kDirRight);
}

struct WalkCase {
    const char* label;
    GGPoint goal;
    GGPoint afterOneSecond;
    int32_t facing;
};

class WalkSpeed : public EntityTest, public testing::WithParamInterface<WalkCase> {};

TEST_P(WalkSpeed, CoversTheSpeedOfItsSectorPerSecond)
{
    actor->setPositionEntity({500, 500});
    // walkTo returns 0 when the walk is accepted.
    ASSERT_EQ(actor->walkTo(GetParam().goal, 0), 0);
    run(1.0f);
    EXPECT_NEAR(actor->position.x, GetParam().afterOneSecond.x, 0.05f);
    EXPECT_NEAR(actor->position.y, GetParam().afterOneSecond.y, 0.05f);
    EXPECT_TRUE(actor->walking);
    EXPECT_EQ(actor->facing, GetParam().facing);
}

// Straight walks cover 30 units a second sideways and 15 up or down. In RightAndUp the goal is
// mostly sideways, so x moves 30 and y moves 30 × 100/400 = 7.5. Every goal lies farther than one
// second away, so the walk is still under way.
INSTANTIATE_TEST_SUITE_P(Cases, WalkSpeed,
                         testing::Values(WalkCase{"Right", {900, 500}, {530, 500}, kDirRight},
                                         WalkCase{"Left", {100, 500}, {470, 500}, kDirLeft},
                                         WalkCase{"Up", {500, 900}, {500, 515}, kDirBack},
                                         WalkCase{"Down", {500, 100}, {500, 485}, kDirFront},
                                         // Mostly right: 30 along x, y in proportion.
                                         WalkCase{"RightAndUp", {900, 600}, {530, 507.5f}, kDirRight}),
                         [](const testing::TestParamInfo<WalkCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(EntityTest, AGoalUnderOneUnitAwayArrivesAtOnce)
{
    actor->setPositionEntity({100, 100});
    // A goal 0.5 away is reached inside walkTo itself, with the facing passed in. The next update
    // raises _actorArrived and clears arrived.
    ASSERT_EQ(actor->walkTo({100.5f, 100}, kDirLeft), 0);
    EXPECT_TRUE(actor->arrived);
    EXPECT_FALSE(actor->walking);
    EXPECT_EQ(actor->facing, kDirLeft);
    room->updateRoom(0.01f);
    EXPECT_FALSE(actor->arrived);
    EXPECT_EQ(scripts.calls.back(), "_actorArrived Ada");
}

TEST_F(EntityTest, WalkingEndsOnTheGoalWithTheArrivalCallback)
{
    actor->setPositionEntity({100, 100});
    // 30 units at 30 a second take one second. The extra 0.2 s shows the actor stops on the goal
    // and the calls are just the request and then the arrival.
    actor->walkTo({130, 100}, 0);
    run(1.2f);
    EXPECT_EQ(actor->position, (GGPoint{130, 100}));
    EXPECT_FALSE(actor->walking);
    EXPECT_EQ(scripts.calls, (Messages{"_actorWalkTo Ada 130,100", "_actorArrived Ada"}));
}

TEST_F(EntityTest, ARefusedWalkLeavesTheActorWhereItIs)
{
    // walkAnswer 1 makes the recorded script refuse the walk, and walkTo returns -3. An actor
    // created but never added to a room gets -1 instead.
    scripts.walkAnswer = 1;
    actor->setPositionEntity({100, 100});
    EXPECT_EQ(actor->walkTo({300, 100}, 0), -3);
    run(0.5f);
    EXPECT_EQ(actor->position, (GGPoint{100, 100}));
    Entity* loose = Entity::createActorEntity(stringWithText("Bo"), nullptr);
    EXPECT_EQ(loose->walkTo({1, 1}, 0), -1);
}

// A walk refused for want of a path must not become the goal a later
// re-path heads for: the walk under way goes on to its own goal.
TEST_F(EntityTest, AWalkWithNoPathKeepsTheGoalOfTheWalkUnderWay)
{
    GGArray* boxes = array();
    GGDictionary* box = GGDictionary::make();
    box->setObject("polygon", stringWithText("(0,0);(400,0);(400,100);(0,100)"));
    box->setObject("name", stringWithText("floor"));
    boxes->append(box);
    release(box);
    room->walkboxes->loadWalkboxes(stringWithText("Void"), boxes, GGWalkboxSetting::Enabled);
    room->updateRoom(0);
    // Set 1 makes the actor path over the loaded boxes rather than walk straight.
    actor->walkboxSet = 1;
    actor->setPositionEntity({10, 50});
    ASSERT_EQ(actor->walkTo({300, 50}, 0), 0);
    run(0.5f);
    // With the floor hidden there is no path anywhere.
    EXPECT_EQ(room->setWalkboxHidden(stringWithText("floor"), true), 1);
    room->updateRoom(0.01f);
    LogCapture log;
    // Accepted with 0 despite there being no path. The checks below show the actor still ends at
    // (300, 50), not (50, 80).
    EXPECT_EQ(actor->walkTo({50, 80}, 0), 0);
    EXPECT_EQ(room->setWalkboxHidden(stringWithText("floor"), false), 1);
    room->updateRoom(0.01f);
    // 400 updates of 0.05 s give ample time for the rest of the walk to (300, 50).
    run(20.0f, 0.05f);
    EXPECT_FALSE(actor->walking);
    EXPECT_NEAR(actor->position.x, 300, 0.01f);
    EXPECT_NEAR(actor->position.y, 50, 0.01f);
}

// Fast walk at speed 2 covers 60 in the first second. After switching off, fastWalkTimer starts at
// 1.0 and keeps the double speed, so 0.5 s adds 30. Once it has lapsed, a second adds only 30.
// stopWalking sets the timer back to 1.0.
TEST_F(EntityTest, FastWalkKeepsItsSpeedForASecondAfterSwitchingOff)
{
    services.values.fastWalkSpeed = 2;
    actor->setPositionEntity({0, 500});
    actor->setFastWalk(true);
    actor->walkTo({5000, 500}, 0);
    run(1.0f);
    EXPECT_NEAR(actor->position.x, 60, 0.1f);
    actor->setFastWalk(false);
    EXPECT_EQ(actor->fastWalkTimer, 1.0f);
    run(0.5f);
    EXPECT_NEAR(actor->position.x, 90, 0.1f);
    EXPECT_TRUE(actor->fastWalk);
    run(0.6f);
    EXPECT_FALSE(actor->fastWalk);
    EXPECT_EQ(actor->fastWalkTimer, 0);
    const float before = actor->position.x;
    run(1.0f);
    EXPECT_NEAR(actor->position.x - before, 30, 0.1f);
    actor->stopWalking();
    EXPECT_EQ(actor->fastWalkTimer, 1.0f);
}

TEST_F(EntityTest, WalkingOnWalkboxesFollowsThePath)
{
    GGArray* boxes = array();
    GGDictionary* box = GGDictionary::make();
    // Two boxes form an L: a 200 × 50 strip and a 50 × 200 column overlapping at x 150-200, y
    // 0-50. The goal (175, 180) lies only in the column, so the path must turn inside the overlap.
    box->setObject("polygon", stringWithText("(0,0);(200,0);(200,50);(0,50)"));
    boxes->append(box);
    release(box);
    GGDictionary* box2 = GGDictionary::make();
    box2->setObject("polygon", stringWithText("(150,0);(200,0);(200,200);(150,200)"));
    boxes->append(box2);
    release(box2);
    room->walkboxes->loadWalkboxes(stringWithText("Void"), boxes, GGWalkboxSetting::Enabled);
    // Marking the walkboxes dirty before the zero-time update has the room build its graph from
    // the new boxes.
    room->walkboxesDirty = true;
    room->updateRoom(0);
    actor->walkboxSet = 1;
    actor->setPositionEntity({10, 25});
    ASSERT_EQ(actor->walkTo({175, 180}, 0), 0);
    ASSERT_TRUE(actor->walking);
    run(20.0f, 0.05f);
    EXPECT_FALSE(actor->walking);
    EXPECT_NEAR(actor->position.x, 175, 0.01f);
    EXPECT_NEAR(actor->position.y, 180, 0.01f);
}

TEST_F(EntityTest, ARebuiltWalkGraphReplacesThePathAndTheWalkGoesOn)
{
    GGArray* boxes = array();
    GGDictionary* box = GGDictionary::make();
    box->setObject("polygon", stringWithText("(0,0);(400,0);(400,100);(0,100)"));
    boxes->append(box);
    release(box);
    room->walkboxes->loadWalkboxes(stringWithText("Void"), boxes, GGWalkboxSetting::Enabled);
    room->walkboxesDirty = true;
    room->updateRoom(0);
    actor->walkboxSet = 1;
    actor->setPositionEntity({10, 50});
    ASSERT_EQ(actor->walkTo({300, 50}, 0), 0);
    run(1.0f);
    const float x = actor->position.x;
    // Rebuilding the graph mid-walk must replace the path, not end the walk: the actor moves on
    // from where it stood toward (300, 50).
    room->walkboxesDirty = true;
    room->updateRoom(0.01f);
    EXPECT_TRUE(actor->walking);
    EXPECT_GT(actor->position.x, x);
    run(12.0f, 0.05f);
    EXPECT_FALSE(actor->walking);
    EXPECT_NEAR(actor->position.x, 300, 0.01f);
}

TEST_F(EntityTest, SpeechQueuesWhileTalkingAndTimesEachLine)
{
    services.values.lineTiming = {.baseTime = 1, .charTime = 0.1f, .minTime = 0.5f, .speed = 2};
    // A second line said while talking is queued, not said. lineEnded says it, using the same
    // timing. sayLineForever makes a line last 99999 s. stopTalking drops the queue and records
    // "stop Ada".
    actor->sayText(stringWithText("Hello"));
    actor->sayText(stringWithText("Again"));
    EXPECT_EQ(actor->talking, 1);
    EXPECT_EQ(actor->speechQueue.size(), 1u);
    // (5 x 0.1 + 1) x 2 + 0.5
    EXPECT_EQ(services.lines, Messages{"Ada 1 Hello 3.500000"});
    actor->lineEnded();
    EXPECT_EQ(services.lines.back(), "Ada 1 Again 3.500000");
    EXPECT_TRUE(actor->speechQueue.empty());
    services.values.sayLineForever = true;
    actor->lineEnded();
    actor->sayText(stringWithText("Hm"));
    EXPECT_EQ(services.lines.back(), "Ada 1 Hm 99999.000000");
    actor->sayText(stringWithText("queued"));
    actor->stopTalking();
    EXPECT_EQ(services.lines.back(), "stop Ada");
    EXPECT_TRUE(actor->speechQueue.empty());
    EXPECT_EQ(actor->talking, 0);
}

TEST_F(EntityTest, SayingLineMayReplaceOrEndTheLine)
{
    // The scripted reply may replace the line's text. An empty replacement ends the line instead,
    // recording "stop Ada" and clearing talking.
    scripts.replaceSaying = true;
    scripts.sayingReplacement = "Goodbye";
    actor->sayText(stringWithText("Hello"));
    EXPECT_EQ(services.lines.back().rfind("Ada 1 Goodbye", 0), 0u);
    actor->lineEnded();
    scripts.sayingReplacement = "";
    actor->sayText(stringWithText("Hello"));
    EXPECT_EQ(services.lines.back(), "stop Ada");
    EXPECT_EQ(actor->talking, 0);
}

TEST_F(EntityTest, TweensRunThroughMotorsAndZeroTimeSetsAtOnce)
{
    // A one-second offset tween is part-way at 0.5 s and exact after 1.1 s. A time of 0 sets the
    // scale at once, without an update.
    actor->offsetTo({10, 20}, 1, 1);
    actor->scaleTo(2, 0, 0);
    EXPECT_EQ(actor->scaleX, 2);
    EXPECT_EQ(actor->scaleY, 2);
    run(0.5f);
    EXPECT_GT(actor->offset.x, 0);
    EXPECT_LT(actor->offset.x, 10);
    run(0.6f);
    EXPECT_EQ(actor->offset, (GGPoint{10, 20}));
    actor->alphaTo(0.25f, 0, 0);
    EXPECT_EQ(actor->color.a, 0.25f);
}

TEST_F(EntityTest, HotspotAndUsePositions)
{
    actor->setPositionEntity({100, 50});
    actor->offset = {2, 4};
    actor->scaleX = actor->scaleY = 0.5f;
    const GGRect hot = actor->hotspotInRoom();
    // The expected figures add the offset scaled by 0.5 (2 becomes 1, 4 becomes 2) to the
    // position.
    EXPECT_EQ(hot.x0, 100 + 1 - 18);
    EXPECT_EQ(hot.y1, 50 + 2 + 72);
    // Without a usePosition the actor's use point is its position plus the unscaled offset. A set
    // usePosition is taken as a room point for the actor, but for the object it is added to the
    // position.
    EXPECT_EQ(actor->usePositionInRoom(), (GGPoint{102, 54}));
    actor->usePosition = {7, 8};
    EXPECT_EQ(actor->usePositionInRoom(), (GGPoint{7, 8}));
    Entity* door = makeObject("door");
    door->position = {10, 10};
    door->usePosition = {5, -5};
    EXPECT_EQ(door->usePositionInRoom(), (GGPoint{15, 5}));
    EXPECT_EQ(door->usePosition2InRoom(), (GGPoint{0, 0}));
    door->type = kEntityTrigger;
    door->hotspot = {0, 0, 20, 40};
    // For a trigger the distance point is the position plus the centre of its hotspot: (10, 10) +
    // (10, 20) = (20, 30).
    EXPECT_EQ(door->distancePosition(), (GGPoint{20, 30}));
}

TEST_F(EntityTest, DuplicateIdsAreRefused)
{
    LogCapture log;
    Entity* other = makeObject("twin");
    const int32_t taken = actor->id;
    other->id = taken;
    // Registering an entity under a taken id fails and logs exactly one error. The id still finds
    // the original.
    EXPECT_FALSE(registerEntity(other));
    EXPECT_EQ(log.errors(), Messages{"Actor/Object " + std::to_string(taken) + " already defined."});
    EXPECT_EQ(entityWithId(taken), actor);
}

TEST_F(EntityTest, ObjectTypesFromTheDefinition)
{
    struct Case {
        const char* keys;
        int32_t type;
        bool touchable;
    };
    // A definition without a type key gives a touchable object; prop, spot and trigger give their
    // own untouchable types. The sort key is the y of pos (40), and sheet is the name passed in.
    for (const Case& c : {Case{"", kEntityObject, true}, Case{"prop", kEntityProp, false},
                          Case{"spot", kEntitySpot, false}, Case{"trigger", kEntityTrigger, false}}) {
        GGDictionary* definition = GGDictionary::make();
        definition->setObject("pos", stringWithText("(3,40)"));
        // An empty keys string means no type key is set at all.
        if (*c.keys)
            definition->setObject(c.keys, stringWithText("yes"));
        definition->setDefines(roomDefines());
        Entity* e = Entity::objectFromDefinition(definition, stringWithText("yard"));
        release(definition);
        EXPECT_EQ(e->type, c.type) << c.keys;
        EXPECT_EQ(e->touchable, c.touchable) << c.keys;
        EXPECT_EQ(e->sortKey, 40);
        EXPECT_TRUE(e->sheet->isEqualToText("yard"));
    }
}

} // namespace

namespace {

// A costume with the named animations, each one layer of two empty frames;
// names ending in "_loop" loop.
GGAnimatedSprite* costumeWith(std::initializer_list<const char*> names)
{
    // The GGRef handles release the test's own references at the end of each iteration. The
    // returned sprite is not held by any GGRef; giveCostume adopts it.
    GGAnimatedSprite* sprite =
        GGAnimatedSprite::make(stringWithText("hero"), kCostumeFps, GGAnimationLayout::Engine);
    for (const char* name : names) {
        const GGRef<GGAnimation> animation =
            GGRef<GGAnimation>::adopt(GGAnimation::make(sprite, stringWithText(name)));
        GGRef<GGAnimationLayer> layer =
            GGRef<GGAnimationLayer>::adopt(GGAnimationLayer::make(sprite, stringWithText("body")));
        // Only names ending in _loop get looping layers, which the state test below depends on.
        layer->loop = std::string(name).ends_with("_loop");
        for (int i = 0; i < 2; ++i) {
            const GGRef<GGAnimationFrame> frame = GGRef<GGAnimationFrame>::adopt(
                GGAnimationFrame::make(nullptr, {0, 0}, stringWithText("null"), nullptr));
            layer->appendFrame(frame.get());
        }
        animation->appendLayer(layer.get());
        sprite->addAnimation(animation.get());
    }
    return sprite;
}

void giveCostume(Entity* e, GGAnimatedSprite* sprite)
{
    // The costume adopts the sprite, taking over the reference costumeWith returned. hasAnimations
    // lets the entity look animations up in it.
    e->costume = GGRef<GGRenderNode>::adopt(sprite);
    e->hasAnimations = true;
}

struct NameCase {
    const char* label;
    int32_t facing;
    const char* base;
    std::vector<std::pair<const char*, const char*>> remap;
    const char* resolved;
    bool mirrored;
    // An animation found under its own name leaves the mirroring as it was.
    bool mirrorUnchanged = false;
};

class AnimationNames : public EntityTest, public testing::WithParamInterface<NameCase> {};

TEST_P(AnimationNames, RemapFacingWordAndMirroring)
{
    const NameCase& c = GetParam();
    giveCostume(actor, costumeWith({"stand_front", "stand_right", "stand_back", "talk", "idle_front"}));
    if (!c.remap.empty()) {
        GGRef<GGDictionary> remap = GGRef<GGDictionary>::adopt(GGDictionary::make());
        for (const auto& [from, to] : c.remap)
            remap->setObject(from, stringWithText(to));
        actor->animationRemap = remap;
    }
    actor->facing = c.facing;
    // mirrored starts as the opposite of the expected value. The check therefore shows that the
    // call set it, or, for mirrorUnchanged, left it alone.
    actor->mirrored = !c.mirrored;
    EXPECT_STREQ(actor->resolveAnimationName(stringWithText(c.base))->text(), c.resolved);
    EXPECT_EQ(actor->mirrored, c.mirrorUnchanged ? !c.mirrored : c.mirrored);
}

// The facing word is appended to the base, and left uses the right animation mirrored. A name that
// exists as given is used as is. The remap may rename the base, the facing word, or the resolved
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationNames,
    testing::Values(NameCase{"Front", kDirFront, "stand", {}, "stand_front", false},
                    NameCase{"Right", kDirRight, "stand", {}, "stand_right", false},
                    NameCase{"LeftMirrorsRight", kDirLeft, "stand", {}, "stand_right", true},
                    NameCase{"Back", kDirBack, "stand", {}, "stand_back", false},
                    NameCase{"ExactNameKept", kDirLeft, "talk", {}, "talk", false, true},
                    NameCase{"BaseRemapped", kDirFront, "stand", {{"stand", "idle"}}, "idle_front", false},
                    NameCase{
                        "FacingWordRemapped", kDirFront, "stand", {{"front", "back"}}, "stand_back", false},
                    NameCase{"ResultRemapped", kDirRight, "stand", {{"stand_right", "talk"}}, "talk", false}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

TEST_F(EntityTest, AMissingAnimationWarnsAndKeepsThePreviousOne)
{
    giveCostume(actor, costumeWith({"stand_front", "walk_front_loop"}));
    LogCapture log;
    EXPECT_TRUE(actor->playEntityAnimation(stringWithText("stand"), false, true));
    // A missing animation returns false, warns once with the facing-qualified name, and keeps
    // lastAnimation. With the last argument false the same failure logs nothing more.
    EXPECT_FALSE(actor->playEntityAnimation(stringWithText("jump"), false, true));
    EXPECT_EQ(log.warnings(), Messages{"Animation Ada: jump_front not found."});
    EXPECT_STREQ(actor->lastAnimation->text(), "stand");
    EXPECT_FALSE(actor->playEntityAnimation(stringWithText("jump"), false, false));
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST_F(EntityTest, StatesPlayInTheCurrentRoomAndHoldElsewhere)
{
    Entity* lamp = makeObject("lamp");
    // With no costume yet, setting a state still returns 0.
    EXPECT_EQ(lamp->setStateEntity(stringWithText("on"), true, false, false), 0);
    giveCostume(lamp, costumeWith({"on", "flicker_loop"}));
    lamp->room = GGRef<Room>::retain(room);
    EXPECT_EQ(lamp->setStateEntity(stringWithText("on"), true, false, false), 0);
    EXPECT_STREQ(lamp->lastAnimation->text(), "on");
    // Not animated and not looping: held, not played.
    EXPECT_EQ(lamp->setStateEntity(stringWithText("flicker_loop"), false, false, false), 0);
    EXPECT_STREQ(lamp->lastAnimation->text(), "flicker_loop");
    // With no current room the lamp's state change does not play, so lastAnimation stays at
    // flicker_loop.
    setCurrentRoom(nullptr);
    EXPECT_EQ(lamp->setStateEntity(stringWithText("on"), true, false, false), 0);
    EXPECT_STREQ(lamp->lastAnimation->text(), "flicker_loop");
    // Drops the lamp's hold on the room before TearDown resets the rooms.
    lamp->room = GGRef<Room>();
}

TEST_F(EntityTest, MouthsComeFromTheEngineRandomWhileTalking)
{
    giveCostume(actor, costumeWith({"stand_front"}));
    actor->sayText(stringWithText("Hello"));
    ASSERT_EQ(actor->talking, 1);
    // When mouthTimer runs out during an update, the mouth becomes draw % 5 + 1 (1 to 5) from the
    // next engine draw, and the timer restarts at 0.1. After lineEnded the mouth is 1 again.
    for (uint32_t seed : {1u, 7u, 99u}) {
        setEngineRandomState(seed);
        const uint32_t draw = engineRandomInt();
        setEngineRandomState(seed);
        // 0.005 is below the 0.01 step, so this update expires the timer.
        actor->mouthTimer = 0.005f;
        actor->updateEntity(0.01f);
        EXPECT_EQ(actor->mouth, static_cast<int32_t>(draw % 5) + 1);
        EXPECT_FLOAT_EQ(actor->mouthTimer, 0.1f);
    }
    actor->lineEnded();
    EXPECT_EQ(actor->mouth, 1);
}

TEST_F(EntityTest, LightsFlickerOnlyWithARate)
{
    RoomLight& still = room->lights[0];
    still.enabled = true;
    still.current = still.color1 = {0.2f, 0.2f, 0.2f, 1};
    still.color2 = {1, 1, 1, 1};
    RoomLight& flicker = room->lights[1];
    flicker = still;
    // A light with a rate takes one engine draw per channel, in r, g, b order, between color1 and
    // color2: 0.2 + r × (1 - 0.2). The timer restarts at the rate, so an update of 0.01 leaves the
    // colour unchanged. The light without a rate never changes.
    flicker.rate = 0.05f;
    setEngineRandomState(5);
    const float r = engineRandomUnit(), g = engineRandomUnit(), b = engineRandomUnit();
    setEngineRandomState(5);
    room->updateRoom(0.01f);
    EXPECT_EQ(still.current.r, 0.2f);
    EXPECT_FLOAT_EQ(flicker.current.r, 0.2f + r * 0.8f);
    EXPECT_FLOAT_EQ(flicker.current.g, 0.2f + g * 0.8f);
    EXPECT_FLOAT_EQ(flicker.current.b, 0.2f + b * 0.8f);
    EXPECT_FLOAT_EQ(flicker.flickerTimer, 0.05f);
    const GGColor before = flicker.current;
    room->updateRoom(0.01f);
    EXPECT_EQ(flicker.current.r, before.r);
}

// Scripts called from loops over the room's lists change those lists.
class MeddlingScripts final : public WorldScripts {
  public:
    Room* room = nullptr;
    int32_t entered = 0;
    // Whether "_enterActor" takes the actor out again (while the room is
    // entered, not when an actor joins it on screen).
    bool removeEnteringActors = false;

    // Returns nothing for every callback. Only the list changes matter here.
    std::optional<Mossy::Held> raise(ScriptCallback callback, std::span<const Mossy::Value>) override
    {
        switch (callback) {
        case ScriptCallback::EnterObject: {
            ++entered;
            // Drops every object and adds a new one mid-loop.
            room->objects.clear();
            Entity* added = makeObject("newcomer");
            room->objects.push_back(GGRef<Entity>::retain(added));
            break;
        }
        case ScriptCallback::EnterActor:
            if (removeEnteringActors)
                for (const GGRef<Entity>& actor : std::vector<GGRef<Entity>>(room->actors))
                    room->removeActor(actor.get());
            break;
        case ScriptCallback::ActorArrived: room->actors.clear(); break;
        case ScriptCallback::TriggerCallback:
            for (int32_t i = 0; i < kTriggerSlots; ++i)
                room->removeTrigger(room->triggers[static_cast<size_t>(i)].objectId);
            break;
        default: break;
        }
        return std::nullopt;
    }
    void stopLocalThreads() override {}
};

TEST_F(EntityTest, LoopsThatCallScriptsSurviveScriptsChangingTheLists)
{
    MeddlingScripts meddling;
    meddling.room = room;
    setWorldScripts(&meddling);
    for (int i = 0; i < 3; ++i) {
        Entity* object = makeObject("thing");
        object->table = keyedTable("thing");
        room->objects.push_back(GGRef<Entity>::retain(object));
    }
    Entity* second = Entity::createActorEntity(stringWithText("Bo"), nullptr);
    room->addActor(second);
    meddling.removeEnteringActors = true;
    room->enterRoom();
    meddling.removeEnteringActors = false;
    // Every object present when entering began got its call.
    EXPECT_EQ(meddling.entered, 3);
    EXPECT_TRUE(room->actors.empty());

    room->addActor(actor);
    room->addActor(second);
    actor->arrived = second->arrived = true;
    // Both actors have arrived, so the update must cope with the first arrival callback clearing
    // the actor list.
    room->updateRoom(0.01f);
    EXPECT_TRUE(room->actors.empty());

    room->addActor(actor);
    Entity* mat = makeObject("mat");
    mat->hotspot = {0, 0, 10, 10};
    room->addTrigger(mat, Mossy::Held());
    room->addTrigger(mat, Mossy::Held());
    actor->setPositionEntity({5, 5});
    EXPECT_EQ(room->removeTrigger(mat->id), -107);
    // Restores the fixture's scripts before meddling, a local, is destroyed at the end of the test
    // body.
    setWorldScripts(&scripts);
}

} // namespace

namespace {

// Records where the transform stack puts its origin when it is drawn, and
// the x scale (negative when mirrored).
struct DrawnAt {
    std::string name;
    float x, y, scaleX;
};
// Shared by every ProbeNode. Each test clears it before drawing.
std::vector<DrawnAt> g_drawn;

class ProbeNode final : public GGRenderNode {
  public:
    explicit ProbeNode(const char* name) : m_name(name) {}
    const char* className() const override { return "ProbeNode"; }
    void draw() override
    {
        const GGMatrix4& top = transformStack().top();
        // Row 3 of the top matrix holds the translation, and m[0][0] the x scale.
        g_drawn.push_back({m_name, top.m[3][0], top.m[3][1], top.m[0][0]});
    }

  private:
    std::string m_name;
};

// Replaces the costume with a probe that the entity adopts.
void giveProbe(Entity* e, const char* name) { e->costume = GGRef<GGRenderNode>::adopt(new ProbeNode(name)); }

TEST_F(EntityTest, ObjectsDrawAtWholeUnitsActorsWhereTheyStand)
{
    // Resetting the stack first lets the final depth check show that every push was matched by a
    // pop.
    transformStack().reset();
    g_drawn.clear();
    Entity* sign = makeObject("sign");
    giveProbe(sign, "sign");
    sign->position = {10.7f, 20.6f};
    sign->drawEntity(sign->color);
    giveProbe(actor, "actor");
    actor->position = {10.7f, 20.6f};
    actor->scaleX = actor->scaleY = 0.5f;
    actor->mirrored = true;
    actor->drawEntity(actor->color);
    actor->hidden = true;
    actor->drawEntity(actor->color);
    ASSERT_EQ(g_drawn.size(), 2u);
    // The object is drawn at whole units, (10, 20) for (10.7, 20.6). The actor is drawn where it
    // stands, its y moved by 45 × its scale, with a negated x scale when mirrored. The hidden
    // actor draws nothing.
    EXPECT_EQ(g_drawn[0].x, 10);
    EXPECT_EQ(g_drawn[0].y, 20);
    EXPECT_EQ(g_drawn[0].scaleX, 1);
    EXPECT_FLOAT_EQ(g_drawn[1].x, 10.7f);
    EXPECT_FLOAT_EQ(g_drawn[1].y, 20.6f + 45 * 0.5f);
    EXPECT_EQ(g_drawn[1].scaleX, -0.5f);
    EXPECT_EQ(transformStack().depth(), 0);
}

TEST_F(EntityTest, TheRoomDrawsBackLayersTheDrawnListThenFrontLayers)
{
    transformStack().reset();
    g_drawn.clear();
    // Each layer's image slot is its layer plus 5: -3 uses 2, 0 uses 5 and 5 uses 10. Layer 4
    // would use slot 9, which has no image.
    const std::pair<const char*, int32_t> placed[] = {{"front", -3}, {"middle", 0}, {"back", 4}, {"far", 5}};
    for (const auto& [name, layer] : placed) {
        Entity* e = makeObject(name);
        giveProbe(e, name);
        room->attachToLayer(e, layer);
    }
    // Layers draw only when they have an image: slot 9 (layer 4) has none.
    createGraphicsContext(GGBackendKind::Null);
    {
        GGRef<GGTexture2D> texture = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
        std::vector<uint8_t> pixels(4 * 4 * 4, 200);
        ASSERT_TRUE(texture->createRGBA8(pixels.data(), 4, 4));
        for (const size_t slot : {2u, 5u, 10u})
            room->layerImages[slot] = GGRef<GGImage>::retain(GGImage::imageWithTexture(texture.get()));
        giveProbe(actor, "actor");
        sortedInsert(room->drawn, actor);
        GGRef<GGTexture2D> target = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
        ASSERT_TRUE(
            target->createRenderTarget({8, 8}, GGRenderTargetUse::RenderTarget, GGReadback::NotReadable));
        ASSERT_TRUE(graphicsContext().renderer().beginPass(target.get(), GGPassClear{}));
        room->drawRoom({0, 0});
        graphicsContext().renderer().endPass();
        // Drops the images while the graphics context still exists.
        room->layerImages = {};
    }
    destroyGraphicsContext();
    std::vector<std::string> order;
    for (const DrawnAt& d : g_drawn)
        order.push_back(d.name);
    // Back layers draw first, farthest first, and layer 0 draws before the drawn list; negative
    // layers draw last.
    EXPECT_EQ(order, (Messages{"far", "middle", "actor", "front"}));
}

} // namespace

namespace {

TEST_F(EntityTest, APingPongTweenComesBack)
{
    actor->scaleTo(1, 0, 0);
    // Scaling from 1 to 3 over one second with these flags reaches 3 at one second and is half-way
    // back at 1.5 s. scaleY follows scaleX throughout.
    actor->scaleTo(3, 1, 0x200);
    run(1.0f);
    EXPECT_NEAR(actor->scaleX, 3, 0.05f);
    run(0.5f);
    EXPECT_NEAR(actor->scaleX, 2, 0.05f);
    EXPECT_EQ(actor->scaleY, actor->scaleX);
}

} // namespace
