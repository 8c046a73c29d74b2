// The event manager: the order of one update, next motors stepped in the
// same pass, motors, emitters and callbacks leaving (also while the update
// is running), timed callbacks, render objects by layer, clearAll, and the
// render tree's calls into it, on the null backend.
#include "SpriteSheetTestFiles.h"
#include "core/GGString.h"
#include "render/GGEventManager.h"
#include "render/GGGraphicsContext.h"
#include "render/GGGraphicsRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Every test reads this one log, in order: nodes and emitters log "draw" lines, emitters log each
// advance, and motors and callbacks log their steps. The fixtures clear it in SetUp, so an
// expected vector always covers exactly what one test did.
std::vector<std::string> g_log;

// Logs its name each time it is drawn.
class DrawnNode final : public GGRenderNode {
  public:
    static GGRef<DrawnNode> make(std::string name)
    {
        // The new object starts with one reference, held by the returned GGRef. The refCount
        // checks below count up from that one.
        return GGRef<DrawnNode>::adopt(new DrawnNode(std::move(name)));
    }
    void draw() override { g_log.push_back("draw " + m_name); }

  private:
    explicit DrawnNode(std::string name) : m_name(std::move(name)) {}
    std::string m_name;
};

// Logs each advance and reports completion once its life is used up.
class TestEmitter final : public GGParticleEmitter {
  public:
    static GGRef<TestEmitter> make(std::string name, float life)
    {
        return GGRef<TestEmitter>::adopt(new TestEmitter(std::move(name), life));
    }
    // Returns true once the life is used up. For example, with life 0.5 and dt 0.25 the first call
    // leaves 0.25 and returns false, and the second leaves 0 and returns true.
    bool advance(float dt) override
    {
        g_log.push_back(m_name);
        m_life -= dt;
        return m_life <= 0;
    }
    void draw() override { g_log.push_back("draw " + m_name); }

  private:
    TestEmitter(std::string name, float life) : m_name(std::move(name)), m_life(life) {}
    std::string m_name;
    float m_life;
};

class EventManagerTest : public testing::Test {
  protected:
    void SetUp() override
    {
        g_log.clear();
        // The adopted GGRef is a temporary that drops its reference at the end of this statement.
        // From then on the manager lives only through what setEventManager keeps.
        setEventManager(GGRef<GGEventManager>::adopt(GGEventManager::make()).get());
    }
    // Leaves no manager set, so the next test starts from nothing; the plain TEST at the end sets
    // its own.
    void TearDown() override { setEventManager(nullptr); }

    // Only valid between SetUp and TearDown, while a manager is set.
    static GGEventManager& manager() { return *eventManager(); }

    // A linear motor over `duration` from 0 to 10, held by the manager alone,
    // that logs its name and value each step and runs `action` (once) on its
    // first step.
    static GGMotor* addMotor(const std::string& name, float duration, GGObject* target = nullptr,
                             std::function<void()> action = nullptr)
    {
        // The local GGRef goes out of scope on return. The returned raw pointer therefore stays
        // usable only while the manager's list holds the motor.
        const GGRef<GGMotor> motor = GGRef<GGMotor>::adopt(GGMotor::make());
        motor->setupFloatMotor(
            kCurveLinear, duration, 0, 10,
            [name, action](float value) mutable {
                // Rounds to the nearest whole number for the log. For example, a quarter of the
                // way from 0 to 10 is 2.5, and 2.5 + 0.5 = 3.0 logs "3".
                g_log.push_back(name + " " + std::to_string(static_cast<int>(value + 0.5f)));
                // std::exchange empties the stored action before calling it. The action runs at
                // most once even if the motor steps again, or if the action itself causes another
                // step.
                if (action)
                    std::exchange(action, nullptr)();
            },
            nullptr);
        motor->setTarget(target);
        manager().addMotor(motor.get());
        return motor.get();
    }

    static GGRef<GGObject> newObject() { return GGRef<GGObject>::adopt(new GGObject()); }
};

TEST_F(EventManagerTest, UpdateStepsMotorsThenEmittersThenCallbacks)
{
    // Added first and due at once, yet it is logged last. The update's order goes by kind (motors,
    // then emitters, then callbacks), not by when each was added.
    manager().addCallback(0, [] { g_log.push_back("callback"); });
    const GGRef<TestEmitter> emitter = TestEmitter::make("emitter", 1);
    manager().addParticleEmitter(emitter.get());
    addMotor("motor", 1);
    manager().update(0.25f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"motor 3", "emitter", "callback"}));
}

// A finished motor leaves the list and is released; the motor it names as
// next joins the end of the list and takes its first step in the same pass.
TEST_F(EventManagerTest, NextMotorsStartInThePassTheirPredecessorFinishes)
{
    // Duration 0.25, so one 0.25 update takes it to 10 and finishes it. The local ref plus the
    // manager's ref make the count of 2.
    const GGRef<GGMotor> first(addMotor("first", 0.25f));
    addMotor("second", 1);
    // This motor is never added to the manager directly. It reaches the list only through
    // setNextMotor.
    const GGRef<GGMotor> next = GGRef<GGMotor>::adopt(GGMotor::make());
    next->setupFloatMotor(
        kCurveLinear, 0.5f, 0, 10, [](float v) { g_log.push_back("next " + std::to_string(v)); }, nullptr);
    first->setNextMotor(next.get());
    EXPECT_EQ(first->refCount(), 2);

    manager().update(0.25f);
    // "next" logs the raw float through std::to_string, so the expected text is built the same
    // way. Half of its 0.5 duration gives 5. It comes after "second" because it joins at the end
    // of the list.
    EXPECT_EQ(g_log, (std::vector<std::string>{"first 10", "second 3", "next " + std::to_string(5.0f)}));
    // "first" is gone and "second" and "next" remain.
    EXPECT_EQ(manager().motorCount(), 2);
    EXPECT_EQ(first->refCount(), 1) << "released by the manager";
    EXPECT_EQ(next->refCount(), 2);

    // "next" reaches its full 0.5 and finishes. "second" is at 0.5 of 1 and stays.
    manager().update(0.25f);
    EXPECT_EQ(manager().motorCount(), 1) << "the next motor finished too";
    EXPECT_EQ(next->refCount(), 1);
}

TEST_F(EventManagerTest, RemoveMotorsForDropsOnlyThatTargetsMotors)
{
    const GGRef<GGObject> door = newObject();
    const GGRef<GGObject> lamp = newObject();
    addMotor("door 1", 1, door.get());
    addMotor("lamp", 1, lamp.get());
    addMotor("door 2", 1, door.get());
    // One reference from the local ref and one from each of the two motors that target "door", so
    // setTarget keeps its target alive.
    EXPECT_EQ(door->refCount(), 3);

    manager().removeMotorsFor(door.get());
    EXPECT_EQ(manager().motorCount(), 1);
    EXPECT_EQ(door->refCount(), 1) << "the removed motors were released with their target";
    manager().update(0.5f);
    // Half of 1 second gives 5. Neither "door" motor steps.
    EXPECT_EQ(g_log, std::vector<std::string>{"lamp 5"});
}

// Three motors bound to their own targets; the first one's first step
// changes the list while the update walks it.
TEST_F(EventManagerTest, ChangesMadeWhileUpdatingTakeEffectAtOnce)
{
    // "action" runs inside motor a's first step. "log" is the expected log after the first update,
    // and "motorsLeft" the count after it.
    struct Case {
        const char* name;
        std::function<void(const std::vector<GGRef<GGObject>>&)> action;
        std::vector<std::string> log;
        int32_t motorsLeft;
    };
    // Removing the running motor still lets b and c step in that pass, so the walk goes on past a
    // removed entry. A motor added mid-pass, even right after clearAll, takes its step in the same
    // pass.
    const Case cases[] = {
        {"removing a later motor",
         [](auto& targets) { manager().removeMotorsFor(targets[1].get()); },
         {"a 5", "c 5"},
         2},
        {"removing the running motor",
         [](auto& targets) { manager().removeMotorsFor(targets[0].get()); },
         {"a 5", "b 5", "c 5"},
         2},
        {"removing every later motor",
         [](auto& targets) {
             manager().removeMotorsFor(targets[1].get());
             manager().removeMotorsFor(targets[2].get());
         },
         {"a 5"},
         1},
        {"clearing everything", [](auto&) { manager().clearAll(); }, {"a 5"}, 0},
        {"adding a motor", [](auto&) { addMotor("d", 1); }, {"a 5", "b 5", "c 5", "d 5"}, 4},
        {"clearing, then adding a motor",
         [](auto&) {
             manager().clearAll();
             addMotor("d", 1);
         },
         {"a 5", "d 5"},
         1},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh manager, so motors left over from earlier cases are not in the
        // list.
        setEventManager(GGRef<GGEventManager>::adopt(GGEventManager::make()).get());
        g_log.clear();
        const std::vector<GGRef<GGObject>> targets{newObject(), newObject(), newObject()};
        // The action captures c and targets by reference. Both live until the end of this loop
        // iteration, which covers both updates.
        addMotor("a", 1, targets[0].get(), [&] { c.action(targets); });
        addMotor("b", 1, targets[1].get());
        addMotor("c", 1, targets[2].get());
        manager().update(0.5f);
        EXPECT_EQ(g_log, c.log) << c.name;
        EXPECT_EQ(manager().motorCount(), c.motorsLeft) << c.name;
        manager().update(0.25f);
        // After the second update the total is 0.75 of the 1-second duration, so no motor
        // finishes. Each motor that is left adds exactly one line.
        EXPECT_EQ(g_log.size(), c.log.size() + static_cast<size_t>(c.motorsLeft))
            << c.name << ": next update";
    }
}

// Removal during the pass reaches the emitter list and the render objects.
TEST_F(EventManagerTest, AnEmitterThatCompletesLeavesWithItsRenderObjects)
{
    // Life 0.5 finishes on the second 0.25 update. Smoke's life of 2 outlasts both updates.
    const GGRef<TestEmitter> sparks = TestEmitter::make("sparks", 0.5f);
    const GGRef<TestEmitter> smoke = TestEmitter::make("smoke", 2);
    const GGRef<DrawnNode> sign = DrawnNode::make("sign");
    manager().addParticleEmitter(sparks.get());
    manager().addParticleEmitter(smoke.get());
    manager().addRenderObject(1, sparks.get());
    manager().addRenderObject(1, sign.get());
    // "sparks" is listed in two layers. When it completes, both of its records go along with its
    // emitter entry, leaving sign and smoke as the two render objects.
    manager().addRenderObject(2, sparks.get());
    manager().addRenderObject(1, smoke.get());

    manager().update(0.25f);
    EXPECT_EQ(manager().emitterCount(), 2);
    manager().update(0.25f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"sparks", "smoke", "sparks", "smoke"}));
    EXPECT_EQ(manager().emitterCount(), 1);
    EXPECT_EQ(manager().renderObjectCount(), 2);
    // Back to the local ref alone: the emitter list and both render records have let go of it.
    EXPECT_EQ(sparks->refCount(), 1);

    g_log.clear();
    manager().drawRenderObjects(1);
    manager().drawRenderObjects(2);
    // Layer 2 draws nothing, since its only object was sparks.
    EXPECT_EQ(g_log, (std::vector<std::string>{"draw sign", "draw smoke"}));
}

TEST_F(EventManagerTest, TimedCallbacksRunOnceTheirTimeIsUsedUp)
{
    struct Case {
        const char* name;
        float seconds;
        int32_t holdCount;
        // The update (from 1, dt 0.125) that runs it; 0 for none.
        int runsAt;
    };
    const Case cases[] = {
        {"due at once", 0, 0, 1},
        {"overdue", -1, 0, 1},
        {"exactly two steps", 0.25f, 0, 2},
        {"part of a third step", 0.3f, 0, 3},
        {"held", 0.125f, 1, 0},
        {"a hold count below 1 does not hold", 0.125f, -1, 1},
    };
    for (const Case& c : cases) {
        int runs = 0;
        int ranAt = 0;
        int update = 0;
        // The lambda captures "update" by reference, so ranAt takes the loop counter at the moment
        // the callback runs. The returned record pointer belongs to the manager.
        GGCallbackObject* record = manager().addCallback(c.seconds, [&] {
            ++runs;
            ranAt = update;
        });
        record->setHoldCount(c.holdCount);
        // Four updates add up to 0.5 seconds, enough for every unheld case; the longest is 0.3.
        for (update = 1; update <= 4; ++update)
            manager().update(0.125f);
        EXPECT_EQ(ranAt, c.runsAt) << c.name;
        EXPECT_EQ(runs, c.runsAt == 0 ? 0 : 1) << c.name;
        // A held callback stays on the list. One that ran has been removed.
        EXPECT_EQ(manager().callbackCount(), c.runsAt == 0 ? 1 : 0) << c.name;
        // Removes a held record, so the next case's callbackCount starts at zero.
        manager().clearAll();
    }
}

TEST_F(EventManagerTest, AHeldCallbacksTimeStandsStill)
{
    GGCallbackObject* record = manager().addCallback(0.25f, [] { g_log.push_back("ran"); });
    // The extra reference keeps the record readable through timeLeft here, and until the test ends
    // after it runs.
    const GGRef<GGCallbackObject> held(record);
    record->setHoldCount(1);
    manager().update(0.125f);
    manager().update(0.125f);
    // Two updates of 0.125 did not count down at all while the hold count was 1.
    EXPECT_EQ(record->timeLeft(), 0.25f);
    // Once released, it needs the full 0.25 again: 0.125 is left after the third update, and it
    // runs on the fourth.
    record->setHoldCount(0);
    manager().update(0.125f);
    EXPECT_TRUE(g_log.empty());
    manager().update(0.125f);
    EXPECT_EQ(g_log, std::vector<std::string>{"ran"});
}

// Due callbacks run in list order; one added already due by a running
// callback runs in the same pass, one added with time left waits for the
// next update to start its clock.
TEST_F(EventManagerTest, CallbacksRunInListOrderWithThoseAddedDueInTheSamePass)
{
    // Builds a callback that logs the given name.
    const auto logging = [](const char* name) { return [name] { g_log.push_back(name); }; };
    // Due after 0.125, so "a" runs in the first update. There it adds "d", due at once, and "e",
    // with 0.0625 left.
    manager().addCallback(0.125f, [&logging] {
        g_log.push_back("a");
        manager().addCallback(0, logging("d"));
        manager().addCallback(0.0625f, logging("e"));
    });
    manager().addCallback(0.0625f, logging("b"));
    manager().addCallback(0.25f, logging("c"));
    manager().update(0.125f);
    // "d" runs after "b" because it joined the end of the list. "e" was not counted down in this
    // pass even though 0.0625 is less than the 0.125 step.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a", "b", "d"}));
    manager().update(0.125f);
    // "c" (0.25 total) and "e" become due in the second update and run in list order.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a", "b", "d", "c", "e"}));
    EXPECT_EQ(manager().callbackCount(), 0);
}

TEST_F(EventManagerTest, DrawsTheRenderObjectsOfOneLayerInListOrder)
{
    const GGRef<DrawnNode> a = DrawnNode::make("a");
    const GGRef<DrawnNode> b = DrawnNode::make("b");
    const GGRef<DrawnNode> c = DrawnNode::make("c");
    manager().addRenderObject(1, a.get());
    manager().addRenderObject(2, b.get());
    manager().addRenderObject(1, c.get());
    manager().addRenderObject(1, a.get());
    // The local ref plus one per record, because "a" was added to layer 1 twice.
    EXPECT_EQ(a->refCount(), 3);

    manager().drawRenderObjects(1);
    // Layer 3 has no objects and draws nothing.
    manager().drawRenderObjects(3);
    EXPECT_EQ(g_log, (std::vector<std::string>{"draw a", "draw c", "draw a"}));

    g_log.clear();
    // Drops both of a's records at once. Its count falls back to the local ref alone.
    manager().removeRenderObjectsFor(a.get());
    EXPECT_EQ(a->refCount(), 1);
    manager().drawRenderObjects(1);
    manager().drawRenderObjects(2);
    EXPECT_EQ(g_log, (std::vector<std::string>{"draw c", "draw b"}));
}

// Records, as it goes, whether the manager was clearing and tries to remove
// motors then.
class ClearWatcher final : public GGObject {
  public:
    ~ClearWatcher() override
    {
        // Logs whether the manager is in the middle of clearAll at the moment of release.
        g_log.push_back(GGEventManager::isClearing() ? "released while clearing" : "released");
        // Calls back into the manager from a destructor, which may run while the manager is
        // walking or clearing its lists.
        manager().removeMotorsFor(m_other);
    }
    GGObject* m_other = nullptr;

  private:
    static GGEventManager& manager() { return *eventManager(); }
};

class EventManagerClearTest : public RenderWorld {
  protected:
    void SetUp() override
    {
        // The render world is set up before the manager and torn down after it.
        RenderWorld::SetUp();
        g_log.clear();
        setEventManager(GGRef<GGEventManager>::adopt(GGEventManager::make()).get());
    }
    void TearDown() override
    {
        setEventManager(nullptr);
        RenderWorld::TearDown();
    }
    static GGEventManager& manager() { return *eventManager(); }

    void putSheet()
    {
        // An 8 × 4 page holding one 4 × 4 frame named "key".
        putPNG("Props.png", 8, 4);
        putFile("Props.json", R"({"frames": {"key": {"frame": {"x":0,"y":0,"w":4,"h":4},
                                  "sourceSize": {"w":4,"h":4}}}, "meta": {"version": "1.0"}})");
        // These asserts end only putSheet on failure, not the calling test. They make sure the
        // cache holds one sheet before the tests check that it is emptied.
        ASSERT_NE(spriteSheetNamed(stringWithText("Props"), GGSheetMessages::Logged), nullptr);
        ASSERT_EQ(spriteSheetCacheCount(), 1);
    }
};

TEST_F(EventManagerClearTest, ClearAllReleasesEveryMemberThenDropsTheSolidRectAndSheetCache)
{
    putSheet();
    const GGRef<GGObject> kept = GGRef<GGObject>::adopt(new GGObject());
    const GGRef<GGMotor> keptMotor = GGRef<GGMotor>::adopt(GGMotor::make());
    keptMotor->setupFloatMotor(
        kCurveLinear, 1, 0, 1, [](float) { g_log.push_back("stepped"); }, nullptr);
    keptMotor->setTarget(kept.get());
    manager().addMotor(keptMotor.get());

    // The watcher's only owner is a motor that only the list holds.
    {
        const GGRef<ClearWatcher> watcher = GGRef<ClearWatcher>::adopt(new ClearWatcher());
        watcher->m_other = kept.get();
        const GGRef<GGMotor> watched = GGRef<GGMotor>::adopt(GGMotor::make());
        watched->setupFloatMotor(
            kCurveLinear, 1, 0, 1, [](float) {}, [] { g_log.push_back("completed"); });
        watched->setTarget(watcher.get());
        manager().addMotor(watched.get());
    }

    const GGRef<TestEmitter> emitter = TestEmitter::make("emitter", 1);
    const GGRef<DrawnNode> node = DrawnNode::make("node");
    manager().addParticleEmitter(emitter.get());
    manager().addRenderObject(1, node.get());
    manager().addCallback(0, [] { g_log.push_back("called"); });
    // Gives the renderer a solid rect, so the test can check that clearAll drops it.
    fillSolidRect({0, 0, 1, 1}, GGColor{1, 1, 1, 1});
    ASSERT_TRUE(graphicsContext().renderer().hasSolidRect());

    manager().clearAll();
    // Only the watcher's release is logged. No motor stepped, no motor completed, and the due
    // callback was not called.
    EXPECT_EQ(g_log, std::vector<std::string>{"released while clearing"});
    EXPECT_FALSE(graphicsContext().renderer().hasSolidRect());
    // The clearing flag is set only during clearAll itself.
    EXPECT_FALSE(GGEventManager::isClearing());
    EXPECT_EQ(manager().motorCount(), 0);
    EXPECT_EQ(manager().emitterCount(), 0);
    EXPECT_EQ(manager().renderObjectCount(), 0);
    EXPECT_EQ(manager().callbackCount(), 0);
    EXPECT_EQ(keptMotor->refCount(), 1);
    EXPECT_EQ(emitter->refCount(), 1);
    EXPECT_EQ(node->refCount(), 1);
    EXPECT_EQ(spriteSheetCacheCount(), 0);

    // Still usable afterwards.
    manager().addMotor(keptMotor.get());
    manager().update(0.5f);
    EXPECT_EQ(g_log.back(), "stepped");
}

// Outside clearAll the same removal from a destructor does take effect, at
// once: the later motor is not stepped.
TEST_F(EventManagerClearTest, RemovalFromAReleaseOutsideClearingTakesEffect)
{
    GGRef<ClearWatcher> watcher = GGRef<ClearWatcher>::adopt(new ClearWatcher());
    const GGRef<GGObject> other = GGRef<GGObject>::adopt(new GGObject());
    watcher->m_other = other.get();
    const GGRef<GGMotor> watched = GGRef<GGMotor>::adopt(GGMotor::make());
    watched->setupFloatMotor(
        kCurveLinear, 1, 0, 1, [](float) {}, nullptr);
    watched->setTarget(watcher.get());
    watcher = nullptr;
    manager().addMotor(watched.get());
    const GGRef<GGMotor> otherMotor = GGRef<GGMotor>::adopt(GGMotor::make());
    otherMotor->setupFloatMotor(
        kCurveLinear, 2, 0, 1, [](float) { g_log.push_back("other stepped"); }, nullptr);
    otherMotor->setTarget(other.get());
    manager().addMotor(otherMotor.get());

    // A 1-second step finishes the watched motor, and its release destroys the watcher. The
    // watcher's removeMotorsFor takes otherMotor out before the walk reaches it, so "other
    // stepped" never appears.
    manager().update(1);
    EXPECT_EQ(g_log, std::vector<std::string>{"released"});
    EXPECT_EQ(manager().motorCount(), 0);
    // The manager has let go of otherMotor, leaving only the local ref.
    EXPECT_EQ(otherMotor->refCount(), 1);
}

using EventManagerRenderTreeTest = EventManagerClearTest;

// The scene root draws the manager's layer-1 objects after its children;
// objects of other layers wait for their own pass.
TEST_F(EventManagerRenderTreeTest, TheCurrentSceneDrawsTheLayerOneObjects)
{
    putPNG("badge.png", 4, 4);
    putPNG("shadow.png", 4, 4);
    GGImage* badge = GGImage::imageNamed(stringWithText("badge.png"));
    GGImage* shadow = GGImage::imageNamed(stringWithText("shadow.png"));
    ASSERT_NE(badge, nullptr);
    ASSERT_NE(shadow, nullptr);
    const GGRef<GGBaseScene> scene = GGRef<GGBaseScene>::adopt(GGBaseScene::make());
    setCurrentScene(scene.get());
    // Put in layer 2, so the scene's draw does not use it.
    manager().addRenderObject(2, shadow);
    manager().addRenderObject(1, badge);

    scene->draw();
    ASSERT_EQ(draws().size(), 1u);
    // The one draw uses badge's backend texture, so that draw is the layer-1 object.
    EXPECT_EQ(draws()[0].colorMap, badge->texture()->backendTexture());
}

// A node held by its render object alone goes away while the manager walks
// its list; the node's teardown asks the manager again from inside that
// walk, and the list stays intact for the records after it.
TEST_F(EventManagerRenderTreeTest, ANodeReleasedByItsRecordLeavesTheListWalkable)
{
    GGRef<DrawnNode> node = DrawnNode::make("node");
    const GGRef<DrawnNode> other = DrawnNode::make("other");
    manager().addRenderObject(1, node.get());
    manager().addRenderObject(1, other.get());
    // Kept only as the key for removeRenderObjectsFor. Once the record goes, the node is destroyed
    // and the pointer is never dereferenced.
    GGRenderNode* const address = node.get();
    node = nullptr;
    manager().removeRenderObjectsFor(address);
    EXPECT_EQ(manager().renderObjectCount(), 1);
    manager().drawRenderObjects(1);
    EXPECT_EQ(g_log, std::vector<std::string>{"draw other"});
}

// stop is called on a scene that was never made current.
TEST_F(EventManagerRenderTreeTest, StoppingASceneEmptiesTheManager)
{
    putSheet();
    const GGRef<GGBaseScene> scene = GGRef<GGBaseScene>::adopt(GGBaseScene::make());
    // makeFloatMotor adds the motor to the manager's list itself, so nothing else adds it.
    manager().makeFloatMotor(
        kCurveLinear, 1, 0, 1, [](float) {}, nullptr);
    manager().addCallback(1, [] {});
    const GGRef<DrawnNode> node = DrawnNode::make("node");
    manager().addRenderObject(1, node.get());

    scene->stop();
    EXPECT_EQ(manager().motorCount(), 0);
    EXPECT_EQ(manager().callbackCount(), 0);
    EXPECT_EQ(manager().renderObjectCount(), 0);
    EXPECT_EQ(spriteSheetCacheCount(), 0);
}

// Before the application makes the manager, the render tree draws, stops
// and tears down without it.
TEST_F(EventManagerRenderTreeTest, TheRenderTreeWorksWithoutAManager)
{
    // Removes the manager that the fixture made.
    setEventManager(nullptr);
    const GGRef<GGBaseScene> scene = GGRef<GGBaseScene>::adopt(GGBaseScene::make());
    setCurrentScene(scene.get());
    const GGRef<DrawnNode> node = DrawnNode::make("node");
    scene->addChild(node.get());
    scene->draw();
    scene->stop();
    EXPECT_EQ(g_log, std::vector<std::string>{"draw node"});
    // Drawing and stopping did not create a manager.
    EXPECT_EQ(eventManager(), nullptr);
}

// A plain TEST with no fixture, so it sets and clears the manager itself.
TEST(EventManager, MakeFloatMotorRegistersItAndHandsItBackAutoreleased)
{
    setEventManager(GGRef<GGEventManager>::adopt(GGEventManager::make()).get());
    GGMotor* motor = eventManager()->makeFloatMotor(
        kCurveQuadIn, 2, 1, 3, [](float) {}, nullptr);
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(motor->autoreleaseCount(), 1);
    // One reference from the autorelease pool and one from the manager's list. No GGRef holds it
    // here.
    EXPECT_EQ(motor->refCount(), 2) << "the pool and the manager";
    // With duration 2 the rate is 0.5, one over the duration. It does not depend on the 1-to-3
    // value span.
    EXPECT_EQ(motor->rate(), 0.5f);
    EXPECT_EQ(motor->curve(), kCurveQuadIn);
    GGMotor* point = eventManager()->makePointMotor(kCurveFigureEight, 4, {}, {1, 1}, [](GGPoint) {});
    EXPECT_EQ(point->property(), kMotorPoint);
    // Both make calls registered their motors.
    EXPECT_EQ(eventManager()->motorCount(), 2);
    EXPECT_STREQ(eventManager()->className(), "GGEventManager");
    setEventManager(nullptr);
}

} // namespace
