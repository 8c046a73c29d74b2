// Lifetime rules of the object runtime: retain/release/autorelease and their
// hooks, immortal shared constants, the per-thread pool stack, the owning
// handle, interned constant strings, class names, the live-object tracker
// and the number and null value classes.
#include "LogCapture.h"
#include "core/GGArray.h"
#include "core/GGAutoreleasePool.h"
#include "core/GGClock.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGGeometryObjects.h"
#include "core/GGList.h"
#include "core/GGLog.h"
#include "core/GGNumber.h"
#include "core/GGObject.h"
#include "core/GGObjectTracker.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// Held by reference in each CountingObject, so it must outlive every object counting into it.
struct HookCounts {
    int retained = 0;
    int released = 0;
    int autoreleased = 0;
    int destroyed = 0;
};

// Counts every hook the runtime calls on it, and its own destruction.
class CountingObject final : public GGObject {
  public:
    // Defaults to kKindObject. The class-name tests pass render-node kinds to observe the default
    // className.
    explicit CountingObject(HookCounts& counts, int32_t kind = kKindObject) : GGObject(kind), m_counts(counts)
    {
    }
    // Incrementing destroyed here is how the tests tell that a release or drain actually freed the
    // object.
    ~CountingObject() override { ++m_counts.destroyed; }
    void retained() override { ++m_counts.retained; }
    void released() override { ++m_counts.released; }
    void autoreleased() override { ++m_counts.autoreleased; }

  private:
    HookCounts& m_counts;
};

// Records its name in a shared list when destroyed, to observe drain order.
class OrderedObject final : public GGObject {
  public:
    // The shared log must outlive the objects. In the test they are all freed by the drain before
    // the log is read.
    OrderedObject(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~OrderedObject() override { m_log.push_back(m_name); }

  private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

// Owns one child and hands it to the current pool when it dies, as objects
// do that return a value from their own teardown.
class AutoreleasingOwner final : public GGObject {
  public:
    // The child is not retained. The owner takes over its creation reference and gives it to
    // whichever pool is current when the owner is destroyed.
    explicit AutoreleasingOwner(GGObject* child) : m_child(child) {}
    ~AutoreleasingOwner() override { autorelease(m_child); }

  private:
    GGObject* m_child;
};

} // namespace

// A new object starts at a count of 1. The last release runs the released hook and then destroys
// the object.
TEST(RefCounting, RetainAndReleaseRunHooksAndDestroyBelowOne)
{
    HookCounts counts;
    auto* obj = new CountingObject(counts);
    EXPECT_EQ(obj->refCount(), 1);

    retain(obj);
    EXPECT_EQ(obj->refCount(), 2);
    EXPECT_EQ(counts.retained, 1);

    release(obj);
    EXPECT_EQ(obj->refCount(), 1);
    EXPECT_EQ(counts.released, 1);
    EXPECT_EQ(counts.destroyed, 0);

    release(obj);
    EXPECT_EQ(counts.released, 2) << "the released hook runs before the object dies";
    EXPECT_EQ(counts.destroyed, 1);
}

TEST(RefCounting, NullPointerIsIgnored)
{
    // The size of the pool before and after shows that a null autorelease adds nothing.
    // Autorelease returns its argument, here null.
    const size_t before = currentPool()->objects.size();
    retain(nullptr);
    release(nullptr);
    EXPECT_EQ(autorelease(static_cast<GGObject*>(nullptr)), nullptr);
    EXPECT_EQ(currentPool()->objects.size(), before);
}

// numberWithInt of 0, 1, -1 and 200 returns the shared immortal objects. Retain, repeated release,
// autorelease and drain all leave kImmortalCount unchanged.
TEST(RefCounting, ImmortalSharedConstantsNeverChangeCount)
{
    struct Case {
        const char* name;
        GGObject* obj;
    };
    const Case cases[] = {
        {"emptyString", emptyString()},
        {"sharedIntNumber(12)", sharedIntNumber(12)},
        {"sharedIntNumber(-255)", sharedIntNumber(-255)},
        {"sharedIntNumber(255)", sharedIntNumber(255)},
        {"sharedFloatNumber(1)", sharedFloatNumber(1)},
        {"sharedFloatNumber(-200)", sharedFloatNumber(-200)},
        {"numberWithInt(0)", numberWithInt(0)},
        {"numberWithInt(1)", numberWithInt(1)},
        {"numberWithInt(-1)", numberWithInt(-1)},
        {"numberWithInt(200)", numberWithInt(200)},
        {"nullObject", nullObject()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.obj, nullptr);
        EXPECT_EQ(c.obj->refCount(), kImmortalCount);
        retain(c.obj);
        EXPECT_EQ(c.obj->refCount(), kImmortalCount);
        for (int i = 0; i < 3; ++i)
            release(c.obj);
        EXPECT_EQ(c.obj->refCount(), kImmortalCount);
        autorelease(c.obj);
        drainPool();
        EXPECT_EQ(c.obj->refCount(), kImmortalCount);
        EXPECT_TRUE(c.obj->isImmortal());
    }
}

// The unique_ptr frees the object at the end of the test. Until then the releases only run the
// hook, and destroyed stays 0.
TEST(RefCounting, ImmortalObjectStillRunsHooksButIsNeverFreed)
{
    HookCounts counts;
    auto obj = std::make_unique<CountingObject>(counts);
    obj->makeImmortal();

    retain(obj.get());
    for (int i = 0; i < 5; ++i)
        release(obj.get());

    EXPECT_EQ(obj->refCount(), kImmortalCount);
    EXPECT_EQ(counts.retained, 1);
    EXPECT_EQ(counts.released, 5);
    EXPECT_EQ(counts.destroyed, 0);
}

// Count trace: 1 after creation, 3 after two retains, unchanged by two autoreleases, 1 after the
// drain's two releases, and the last release destroys the object.
TEST(Autorelease, DrainReleasesOnceForEveryAutorelease)
{
    HookCounts counts;
    auto* obj = new CountingObject(counts);
    retain(obj);
    retain(obj);
    autorelease(obj);
    autorelease(obj);
    EXPECT_EQ(obj->autoreleaseCount(), 2);
    EXPECT_EQ(counts.autoreleased, 2);
    EXPECT_EQ(obj->refCount(), 3) << "autorelease itself does not change the count";

    drainPool();
    EXPECT_EQ(counts.released, 2);
    EXPECT_EQ(obj->refCount(), 1);
    EXPECT_EQ(obj->autoreleaseCount(), 0);
    EXPECT_EQ(counts.destroyed, 0);

    release(obj);
    EXPECT_EQ(counts.destroyed, 1);
}

// The count goes 1 to 2 with the retain, and the drain's two releases bring it to 0, so the object
// dies inside the drain.
TEST(Autorelease, ObjectAutoreleasedTwiceWithOneReferenceDiesInDrain)
{
    HookCounts counts;
    auto* obj = new CountingObject(counts);
    retain(obj);
    autorelease(obj);
    autorelease(obj);
    drainPool();
    EXPECT_EQ(counts.released, 2);
    EXPECT_EQ(counts.destroyed, 1);
}

// The drain releases objects first-in, first-out.
TEST(Autorelease, DrainReleasesInTheOrderObjectsWereAdded)
{
    std::vector<std::string> log;
    autorelease(new OrderedObject(log, "first"));
    autorelease(new OrderedObject(log, "second"));
    autorelease(new OrderedObject(log, "third"));
    drainPool();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "third"}));
}

// The drain releases the owner, whose destructor autoreleases the child. The child ends up in the
// new current pool, not the one being drained, so it survives until the next drain.
TEST(Autorelease, ObjectsAutoreleasedDuringDrainLandInTheFreshPool)
{
    HookCounts counts;
    auto* child = new CountingObject(counts);
    GGAutoreleasePool* before = currentPool();
    autorelease(new AutoreleasingOwner(child));

    drainPool();
    EXPECT_EQ(counts.destroyed, 0) << "the child was released by the drain that freed its owner";
    EXPECT_EQ(child->autoreleaseCount(), 1);
    const auto& fresh = currentPool()->objects;
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh[0], child);
    EXPECT_NE(currentPool(), before);

    drainPool();
    EXPECT_EQ(counts.destroyed, 1);
}

TEST(PoolStack, PushAndPopBracketLocalWork)
{
    // The comma operator calls currentPool first so the base pool exists. Without it, poolDepth
    // would read -1 on a thread with no pool.
    const int base = (currentPool(), poolDepth());
    HookCounts outerCounts;
    HookCounts innerCounts;
    auto* outer = autorelease(new CountingObject(outerCounts));

    pushPool();
    EXPECT_EQ(poolDepth(), base + 1);
    autorelease(new CountingObject(innerCounts));
    // Popping drains the pushed pool, which frees the inner object. The outer one sits in the base
    // pool and survives until the drain at the end.
    popPool();

    EXPECT_EQ(poolDepth(), base);
    EXPECT_EQ(innerCounts.destroyed, 1);
    EXPECT_EQ(outerCounts.destroyed, 0);
    EXPECT_EQ(outer->refCount(), 1);

    {
        // GGPoolScope pushes on construction and pops on destruction, bracketing the depth by one.
        GGPoolScope scope;
        EXPECT_EQ(poolDepth(), base + 1);
    }
    EXPECT_EQ(poolDepth(), base);
    drainPool();
    EXPECT_EQ(outerCounts.destroyed, 1);
}

namespace {

// Leaves only the base pool on the calling thread's stack (made if missing),
// so a test starts from a known depth.
void unwindToBasePool()
{
    // currentPool creates the base pool if there is none, so the loop stops with depth 0.
    currentPool();
    while (poolDepth() > 0)
        popPool();
}

} // namespace

// The base pool plus kMaxPools - 1 pushes fill the stack. The next push only logs the overflow
// error and leaves the depth and the current pool unchanged.
TEST(PoolStack, PushWithTenPoolsIsRefusedWithAnError)
{
    unwindToBasePool();
    LogCapture capture;

    for (int depth = 1; depth < kMaxPools; ++depth)
        pushPool();
    EXPECT_EQ(poolDepth(), kMaxPools - 1);
    EXPECT_TRUE(capture.errors().empty()) << "the tenth pool fits";

    GGAutoreleasePool* top = currentPool();
    HookCounts counts;
    autorelease(new CountingObject(counts));
    pushPool();

    EXPECT_EQ(capture.errors(), std::vector<std::string>{"GGAutoreleasePool push overflow"});
    EXPECT_EQ(poolDepth(), kMaxPools - 1);
    EXPECT_EQ(currentPool(), top);
    EXPECT_EQ(counts.destroyed, 0);

    // The pop drains the top pool, where the object stayed after the refused push.
    popPool();
    EXPECT_EQ(counts.destroyed, 1) << "the refused push left the object in the pool it was in";
    // Unwinding back to the base pool logs no further error, so the only error is the overflow.
    while (poolDepth() > 0)
        popPool();
    EXPECT_EQ(capture.errors().size(), 1u);
}

// Regression: a scope whose push was refused used to pop anyway, draining
// the enclosing scope's pool while its objects were still in use.
TEST(PoolStack, ScopeWhosePushWasRefusedPopsNothing)
{
    // The refused GGPoolScope pops nothing on exit. The object in the top pool survives until the
    // explicit unwind drains it.
    unwindToBasePool();
    LogCapture capture;
    for (int depth = 1; depth < kMaxPools; ++depth)
        pushPool();
    HookCounts counts;
    autorelease(new CountingObject(counts));
    {
        GGPoolScope refused;
    }
    EXPECT_EQ(capture.errors(), std::vector<std::string>{"GGAutoreleasePool push overflow"});
    EXPECT_EQ(poolDepth(), kMaxPools - 1);
    EXPECT_EQ(counts.destroyed, 0);
    while (poolDepth() > 0)
        popPool();
    EXPECT_EQ(counts.destroyed, 1);
}

// At depth 0, the pop logs an underflow error. The base pool stays current and keeps its object
// until drainPool.
TEST(PoolStack, PopAtBasePoolIsRefusedWithAnError)
{
    unwindToBasePool();
    LogCapture capture;
    GGAutoreleasePool* base = currentPool();
    HookCounts counts;
    autorelease(new CountingObject(counts));

    popPool();

    EXPECT_EQ(capture.errors(), std::vector<std::string>{"GGAutoreleasePool pop underflow"});
    EXPECT_EQ(poolDepth(), 0);
    EXPECT_EQ(currentPool(), base);
    EXPECT_EQ(counts.destroyed, 0) << "the refused pop must not drain the base pool";
    drainPool();
    EXPECT_EQ(counts.destroyed, 1);
}

TEST(PoolStack, DepthIsMinusOneOnAThreadThatNeverAutoreleased)
{
    int depth = 0;
    // The new thread never created a pool, so poolDepth gives -1; reading the depth does not
    // create a pool.
    std::thread([&depth] { depth = poolDepth(); }).join();
    EXPECT_EQ(depth, -1);

    currentPool();
    EXPECT_GE(poolDepth(), 0);
}

// Count trace: 1 after adopt, 2 after the copy, 3 after the conversion to a GGObject handle. The
// move keeps 3 and empties the source. Leaving the inner scope releases the moved and base
// handles, back to 1.
TEST(GGRef, CopyRetainsAndDestructionReleases)
{
    HookCounts counts;
    auto* obj = new CountingObject(counts);
    {
        auto owner = GGRef<CountingObject>::adopt(obj);
        EXPECT_EQ(obj->refCount(), 1) << "adopt takes over the creation reference";
        {
            GGRef<CountingObject> copy = owner;
            EXPECT_EQ(obj->refCount(), 2);
            GGRef<GGObject> base = copy;
            EXPECT_EQ(obj->refCount(), 3);
            GGRef<CountingObject> moved = std::move(copy);
            EXPECT_EQ(obj->refCount(), 3) << "a move hands over the reference";
            EXPECT_EQ(copy.get(), nullptr);
        }
        EXPECT_EQ(obj->refCount(), 1);
        EXPECT_EQ(counts.destroyed, 0);
    }
    EXPECT_EQ(counts.destroyed, 1);
}

// A fresh +1 object is adopted, a borrowed (autoreleased) one retained; the
// count after each shows which handle owns what, and the wrong pairing would
// leave the count one off: a leak or an early free.
TEST(GGRef, AdoptTakesTheCreationReferenceRetainAddsOne)
{
    HookCounts counts;
    auto* fresh = new CountingObject(counts);
    auto* borrowed = autorelease(new CountingObject(counts));
    {
        auto adopted = GGRef<CountingObject>::adopt(fresh);
        EXPECT_EQ(fresh->refCount(), 1) << "adopt keeps the creation reference as the handle's";
        auto retained = GGRef<CountingObject>::retain(borrowed);
        EXPECT_EQ(borrowed->refCount(), 2) << "retain adds the handle's own reference";
        GGRef<CountingObject> constructed(borrowed);
        EXPECT_EQ(borrowed->refCount(), 3) << "the explicit constructor retains too";

        drainPool();
        EXPECT_EQ(borrowed->refCount(), 2);
        EXPECT_EQ(counts.destroyed, 0) << "the handles keep the autoreleased object past the drain";
    }
    EXPECT_EQ(counts.destroyed, 2);
}

// A raw pointer turns into a handle only through adopt, retain or the
// explicit constructor; an implicit conversion would hide the choice.
static_assert(!std::is_convertible_v<GGObject*, GGRef<GGObject>>);
static_assert(!std::is_assignable_v<GGRef<GGObject>&, GGObject*>);
// Assigning nullptr is allowed. It releases the held object, as the assignment test shows.
static_assert(std::is_assignable_v<GGRef<GGObject>&, std::nullptr_t>);

TEST(GGRef, SelfAssignmentKeepsTheOnlyReferenceAlive)
{
    HookCounts counts;
    auto owner = GGRef<CountingObject>::adopt(new CountingObject(counts));
    const GGRef<CountingObject>& alias = owner;
    // Self-assignment through an alias, and assigning a fresh handle to the same object, both
    // leave the only reference at a count of 1.
    owner = alias;
    owner = GGRef<CountingObject>::retain(owner.get());
    EXPECT_EQ(counts.destroyed, 0);
    EXPECT_EQ(owner->refCount(), 1);
}

// owner held the only reference to the first object, so assigning other frees it and raises
// other's count to 2. Clearing owner brings it back to 1.
TEST(GGRef, AssignmentReleasesThePreviousObject)
{
    HookCounts firstCounts;
    HookCounts secondCounts;
    auto owner = GGRef<CountingObject>::adopt(new CountingObject(firstCounts));
    auto other = GGRef<CountingObject>::adopt(new CountingObject(secondCounts));
    owner = other;
    EXPECT_EQ(firstCounts.destroyed, 1);
    EXPECT_EQ(other->refCount(), 2);
    owner = nullptr;
    EXPECT_EQ(other->refCount(), 1);
}

// The 9-character view of "walkSpeedX" finds the same object, so lookup uses the view's length.
// The count stays 1 and the object is never autoreleased, so draining does not touch it.
TEST(ConstantString, SameTextGivesTheSameLongLivedObject)
{
    GGString* first = constantString("walkSpeed");
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->text(), "walkSpeed");
    EXPECT_EQ(first->length(), 9);
    EXPECT_EQ(constantString("walkSpeed"), first);
    EXPECT_EQ(constantString(std::string_view("walkSpeedX", 9)), first);
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_EQ(first->autoreleaseCount(), 0);

    drainPool();
    EXPECT_EQ(constantString("walkSpeed"), first);
    EXPECT_EQ(first->refCount(), 1);
    EXPECT_STREQ(first->text(), "walkSpeed");
}

// Lookup is exact: a case difference or a trailing space gives a separate object.
TEST(ConstantString, DifferentTextsGiveDifferentObjects)
{
    GGString* lower = constantString("name");
    GGString* upper = constantString("Name");
    EXPECT_NE(lower, upper);
    EXPECT_NE(lower, constantString("name "));
    EXPECT_EQ(constantString(""), constantString(""));
    EXPECT_STREQ(constantString("")->text(), "");
}

// A view that holds a NUL is cut at the NUL before lookup, so it returns the "label" object.
// Repeated lookups leave its count at 1.
TEST(ConstantString, TextEndsAtTheFirstNulLikeEveryString)
{
    GGString* plain = constantString("label");
    GGString* cut = constantString(std::string_view("label\0tail", 10));
    EXPECT_EQ(cut, plain);
    EXPECT_EQ(constantString(std::string_view("label\0tail", 10)), plain);
    EXPECT_EQ(plain->refCount(), 1);
}

// The kind tag a value object carries names its own class, with or without
// the render-node bit: what a class that keeps the default className answers.
TEST(ClassName, ForKindNamesTheClassOfObjectsOfThatKind)
{
    // Each object comes from its factory. Its className also serves as the trace label.
    GGObject* const objects[] = {
        stringWithText("a"), numberWithInt(1000),      array(),     dictionary(), list(), dataWithLength(4),
        pointObject({1, 2}), rectObject({1, 2, 3, 4}), nullObject()};
    for (const GGObject* obj : objects) {
        SCOPED_TRACE(obj->className());
        EXPECT_STREQ(classNameForKind(obj->kind()), obj->className());
        EXPECT_STREQ(classNameForKind(obj->kind() | kRenderNodeBit), obj->className())
            << "the render-node bit does not hide the base kind";
    }
}

TEST(ClassName, ForKindAnswersTheGenericNameForAKindWithoutAClass)
{
    struct Case {
        int32_t kind;
        const char* name;
    };
    // 11 and 17 are kinds no class uses; 0x40 lies past every kind.
    const Case cases[] = {
        {kKindObject, "GGObject"},
        {11, "GGObject"},
        {17, "GGObject"},
        {kRenderNodeBit, "GGRenderNode"},
        {kRenderNodeBit | 11, "GGRenderNode"},
        {kRenderNodeBit | 0x40, "GGRenderNode"},
    };
    // Any kind without a class answers "GGObject", and any kind with the render-node bit answers
    // "GGRenderNode".
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind 0x" << std::hex << c.kind);
        EXPECT_STREQ(classNameForKind(c.kind), c.name);
    }
}

TEST(ClassName, DefaultOperationsAnswerTheKindName)
{
    HookCounts counts;
    // kRenderNodeBit | 0x20 with the default className gives "GGRenderNode". baseKind strips the
    // bit to 0x20. The text operations return the class name, and description returns a new
    // autoreleased string.
    auto node = GGRef<CountingObject>::adopt(new CountingObject(counts, kRenderNodeBit | 0x20));
    EXPECT_STREQ(node->className(), "GGRenderNode");
    EXPECT_TRUE(node->isRenderNode());
    EXPECT_EQ(node->baseKind(), 0x20);
    EXPECT_STREQ(node->description()->text(), "GGRenderNode");
    EXPECT_STREQ(node->stringValue()->text(), "GGRenderNode");
    EXPECT_STREQ(node->dump(0)->text(), "GGRenderNode");
    EXPECT_EQ(node->description()->autoreleaseCount(), 1);
    // The default value accessors give zero, and pointValue returns the default it is passed.
    EXPECT_EQ(node->intValue(), 0);
    EXPECT_EQ(node->floatValue(), 0);
    EXPECT_EQ(node->unsignedValue(), 0u);
    EXPECT_EQ(node->pointValue(GGPoint{3, 4}), (GGPoint{3, 4}));
}

// GGMutableString carries kKindString, so isString accepts it. GGLineObject has kKindObject, whose
// kind name is "GGObject" and not its own class name.
TEST(ClassName, ValueClassesAnswerTheirOwnNameAndKind)
{
    struct Case {
        const char* name;
        GGObject* obj;
        int32_t kind;
    };
    const Case cases[] = {
        {"GGString", stringWithText("a"), kKindString},
        {"GGMutableString", mutableStringWithString(nullptr), kKindString},
        {"GGNumber", numberWithInt(1000), kKindNumber},
        {"GGArray", array(), kKindArray},
        {"GGDictionary", dictionary(), kKindDictionary},
        {"GGList", list(), kKindList},
        {"GGData", dataWithLength(4), kKindData},
        {"GGPointObject", pointObject({1, 2}), kKindPointObject},
        {"GGRectObject", rectObject({1, 2, 3, 4}), kKindRectObject},
        {"GGLineObject", lineObject(), kKindObject},
        {"GGNullObject", nullObject(), kKindNullObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.obj, nullptr);
        EXPECT_STREQ(c.obj->className(), c.name);
        EXPECT_EQ(c.obj->kind(), c.kind);
    }
    EXPECT_TRUE(isString(mutableStringWithString(nullptr)));
}

// SetUp resets game time, since records stamp it. TearDown resets the tracker so tracking state
// does not carry into other tests.
class ObjectTracker : public testing::Test {
  protected:
    void SetUp() override { resetTotalGameTime(); }
    void TearDown() override
    {
        resetObjectTracker();
        resetTotalGameTime();
    }

    static bool isTracked(const GGObject* obj)
    {
        bool found = false;
        forEachTrackedObject([&](const GGTrackedObject& record) { found = found || record.object == obj; });
        return found;
    }
};

TEST_F(ObjectTracker, IsOffByDefaultAndRecordsNothing)
{
    EXPECT_FALSE(isObjectTrackingOn());
    stringWithText("untracked");
    array();
    EXPECT_EQ(trackedObjectCount(), 0u);
}

// The second argument of setObjectTracking clears the records; this test turns tracking on with a
// clean list. 1000 is outside the shared cache, so numberWithInt makes a fresh object. A record is
// removed only at the final release: after the drain, the handles still hold every object.
TEST_F(ObjectTracker, FactoriesRecordObjectsUntilTheirFinalRelease)
{
    setObjectTracking(true, true);
    ASSERT_TRUE(isObjectTrackingOn());

    struct Case {
        const char* name;
        GGObject* obj;
    };
    const Case cases[] = {
        {"stringWithText", stringWithText("tracked")},
        {"numberWithInt(1000)", numberWithInt(1000)},
        {"numberWithFloat", numberWithFloat(2.5f)},
        {"array", array()},
        {"dictionary", dictionary()},
    };
    std::vector<GGRef<GGObject>> kept;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(isTracked(c.obj));
        kept.emplace_back(c.obj);
    }
    EXPECT_EQ(trackedObjectCount(), std::size(cases));

    drainPool();
    EXPECT_EQ(trackedObjectCount(), std::size(cases)) << "the handles keep every object alive";
    kept.pop_back();
    EXPECT_EQ(trackedObjectCount(), std::size(cases) - 1);
    kept.clear();
    EXPECT_EQ(trackedObjectCount(), 0u);
}

// Only the first trackObject call counts. The file name is cut after its last '/', and the time is
// the game time of that first call, 2.5.
TEST_F(ObjectTracker, RecordsTagFileNameLineAndGameTimeOnce)
{
    setObjectTracking(true, true);
    advanceTotalGameTime(2.5f);
    HookCounts counts;
    auto obj = GGRef<CountingObject>::adopt(new CountingObject(counts));

    trackObject(obj.get(), 7, "src/world/Room.cpp", 42);
    advanceTotalGameTime(1.0f);
    trackObject(obj.get(), 9, "Other.cpp", 1);

    ASSERT_EQ(trackedObjectCount(), 1u);
    forEachTrackedObject([&](const GGTrackedObject& record) {
        EXPECT_EQ(record.object, obj.get());
        EXPECT_EQ(record.tag, 7);
        EXPECT_EQ(record.sourceFile, "Room.cpp");
        EXPECT_EQ(record.line, 42);
        EXPECT_FLOAT_EQ(record.time, 2.5f);
    });

    obj = nullptr;
    EXPECT_EQ(trackedObjectCount(), 0u);
}

// While suspended, factories record nothing. Recording resumes for objects made after the
// suspension is lifted.
TEST_F(ObjectTracker, SuspendedTrackingRecordsNothing)
{
    setObjectTracking(true, true);
    setObjectTrackingSuspended(true);
    stringWithText("while suspended");
    EXPECT_EQ(trackedObjectCount(), 0u);

    setObjectTrackingSuspended(false);
    GGString* later = stringWithText("after");
    EXPECT_TRUE(isTracked(later));
}

// resetObjectTracker turns tracking off, drops the records and lifts the suspension. So turning
// tracking back on records new objects at once.
TEST_F(ObjectTracker, ResetTurnsItOffForgetsAndLiftsSuspension)
{
    setObjectTracking(true, true);
    stringWithText("recorded");
    setObjectTrackingSuspended(true);

    resetObjectTracker();
    EXPECT_FALSE(isObjectTrackingOn());
    EXPECT_EQ(trackedObjectCount(), 0u);

    setObjectTracking(true, false);
    EXPECT_TRUE(isTracked(stringWithText("after the reset"))) << "no longer suspended";
}

// Passing false as the second argument keeps the existing record through turning off and back on.
// Passing true when turning off clears it.
TEST_F(ObjectTracker, TurningOffKeepsTheRecordUnlessCleared)
{
    HookCounts counts;
    auto obj = GGRef<CountingObject>::adopt(new CountingObject(counts));
    setObjectTracking(true, true);
    trackObject(obj.get(), 0, nullptr, -1);

    setObjectTracking(false, false);
    EXPECT_FALSE(isObjectTrackingOn());
    EXPECT_EQ(trackedObjectCount(), 1u);

    setObjectTracking(true, false);
    EXPECT_TRUE(isTracked(obj.get()));

    setObjectTracking(false, true);
    EXPECT_EQ(trackedObjectCount(), 0u);
}

// Regression: a record kept while tracking was off outlived its object, so a
// later object at the same address counted as already recorded.
TEST_F(ObjectTracker, ARecordKeptWhileOffDiesWithItsObject)
{
    // The final release removes the record even though tracking is off.
    HookCounts counts;
    setObjectTracking(true, true);
    GGObject* obj = new CountingObject(counts);
    trackObject(obj, 0, nullptr, -1);
    setObjectTracking(false, false);

    release(obj);

    EXPECT_EQ(counts.destroyed, 1);
    EXPECT_EQ(trackedObjectCount(), 0u);
}

TEST(GGNumber, ConversionsAndText)
{
    struct Case {
        const char* name;
        GGNumber* number;
        int32_t intValue;
        float floatValue;
        const char* text;
    };
    // intValue truncates toward zero, and unsignedValue has the same bits as intValue. The text
    // uses the shortest form: 2.0 prints "2" and 1.5e6 prints "1.5e+06". dump(0) gives the same
    // text.
    const Case cases[] = {
        {"float truncates toward zero", numberWithFloat(3.9f), 3, 3.9f, "3.9"},
        {"negative float truncates toward zero", numberWithFloat(-3.9f), -3, -3.9f, "-3.9"},
        {"integral float prints without point", numberWithFloat(2.0f), 2, 2.0f, "2"},
        {"large float uses exponent", numberWithFloat(1.5e6f), 1500000, 1.5e6f, "1.5e+06"},
        {"integer", numberWithInt(1000), 1000, 1000.0f, "1000"},
        {"negative integer", numberWithInt(-42), -42, -42.0f, "-42"},
        {"shared float", sharedFloatNumber(-7), -7, -7.0f, "-7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.number->intValue(), c.intValue);
        EXPECT_EQ(c.number->unsignedValue(), static_cast<uint32_t>(c.intValue));
        EXPECT_FLOAT_EQ(c.number->floatValue(), c.floatValue);
        EXPECT_STREQ(c.number->stringValue()->text(), c.text);
        EXPECT_STREQ(c.number->dump(0)->text(), c.text);
    }
}

TEST(GGNumber, SmallIntegersComeFromTheSharedCache)
{
    // All of these values come back as the same immortal shared integer on every call.
    const int32_t cached[] = {0, 1, -1, 2, 12, -255, 255, 200};
    for (int32_t value : cached) {
        SCOPED_TRACE(value);
        GGNumber* number = numberWithInt(value);
        EXPECT_EQ(number, sharedIntNumber(value));
        EXPECT_EQ(number, numberWithInt(value));
        EXPECT_TRUE(number->isImmortal());
        EXPECT_TRUE(number->isInt());
        EXPECT_EQ(number->intValue(), value);
    }
    // Just outside the shared range, each call makes a new autoreleased number with a count of 1.
    const int32_t fresh[] = {256, -256, 100000};
    for (int32_t value : fresh) {
        SCOPED_TRACE(value);
        GGNumber* number = numberWithInt(value);
        EXPECT_NE(number, numberWithInt(value));
        EXPECT_EQ(number->refCount(), 1);
        EXPECT_EQ(number->autoreleaseCount(), 1);
        EXPECT_EQ(number->intValue(), value);
    }
}

// The shared float for a value is a different object from the shared integer with that value.
TEST(GGNumber, SharedFloatsAreDistinctFromSharedIntegers)
{
    for (int32_t value : {0, 1, -1, 3, -255, 255}) {
        SCOPED_TRACE(value);
        GGNumber* number = sharedFloatNumber(value);
        EXPECT_NE(number, sharedIntNumber(value));
        EXPECT_EQ(number, sharedFloatNumber(value));
        EXPECT_TRUE(number->isFloat());
        EXPECT_TRUE(number->isImmortal());
        EXPECT_FLOAT_EQ(number->floatValue(), static_cast<float>(value));
    }
    GGNumber* made = numberWithFloat(1.0f);
    EXPECT_FALSE(made->isImmortal()) << "numberWithFloat always makes a new number";
    EXPECT_EQ(made->autoreleaseCount(), 1);
}

// isNull is true only for the null object: false for the empty string and for a null pointer.
TEST(GGNullObject, IsOneImmortalInstance)
{
    GGNullObject* null = nullObject();
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(nullObject(), null);
    EXPECT_TRUE(null->isImmortal());
    EXPECT_TRUE(isNull(null));
    EXPECT_FALSE(isNull(emptyString()));
    EXPECT_FALSE(isNull(nullptr));
}
