// Held: the handle C++ code keeps script values with. With counting on it
// holds one reference for as long as it lives (copies add one, moves hand
// theirs over); with counting off it touches no count.
#include "script/MossyHeld.h"
#include "script/MossyVM.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace Mossy;

TEST(Held, CopiesRetainMovesStealAndDestructionReleases)
{
    // Counting on is the only mode in which the counts below move; the last test shows the same
    // steps leave them at zero when it is off.
    MossyVM vm(kCountingOn);
    // The raw pointer and Value add no hold, so the count becomes 1 only once first retains the
    // value.
    Array* array = Array::make(0);
    const Value value = Value::makeObject(kArray, array);
    Held first(value);
    EXPECT_EQ(array->refCount(), 1);
    {
        Held copy = first;
        EXPECT_EQ(array->refCount(), 2);
        Held moved = std::move(copy);
        EXPECT_EQ(array->refCount(), 2) << "a move hands the hold over";
        // The moved-from handle still reads safely through the arrow and holds a null value rather
        // than the array.
        EXPECT_TRUE(copy->isNull());
        Held assigned;
        assigned = first;
        EXPECT_EQ(array->refCount(), 3);
        // Before this, assigned and first each held one and moved held one (3); the move keeps
        // moved's hold and drops assigned's old one, leaving 2.
        assigned = std::move(moved);
        EXPECT_EQ(array->refCount(), 2) << "the overwritten hold is released";
        // A self-assignment that released before retaining could drop the last hold and free the
        // array, so the count must stay at 2.
        assigned = assigned;
        EXPECT_EQ(array->refCount(), 2) << "assigning a handle to itself keeps its hold";
    }
    // Of the three handles leaving scope, only assigned still holds the array, so its release
    // takes the count from 2 back to first's 1.
    EXPECT_EQ(array->refCount(), 1);
    // A hold added by hand, which adopt below takes over; when adopted leaves scope it releases
    // it, so the count returns to 1.
    retain(value);
    {
        const Held adopted = Held::adopt(value);
        EXPECT_EQ(array->refCount(), 2) << "adopting takes over a hold without adding one";
    }
    EXPECT_EQ(array->refCount(), 1);
}

TEST(Held, PopHandsOverTheStacksHold)
{
    MossyVM vm(kCountingOn);
    Thread thread(&vm);
    // Counting live heap objects rather than reading refCount shows that the array is actually
    // freed, not just released.
    const int before = heapObjectCount();
    ASSERT_TRUE(thread.pushValue(Value::makeObject(kArray, Array::make(0))));
    EXPECT_EQ(heapObjectCount(), before + 1);
    {
        // pop moves the stack slot's hold into the handle, so the stack pointer drops to 0 while
        // the array's count stays at 1.
        const Held popped = thread.pop();
        EXPECT_EQ(thread.sp(), 0);
        ASSERT_EQ(popped->kind, kArray);
        EXPECT_EQ(popped->array->refCount(), 1);
    }
    EXPECT_EQ(heapObjectCount(), before) << "the last hold went with the handle";
    EXPECT_TRUE(thread.pop()->isNull()) << "an empty stack pops null";
}

TEST(Held, CountsNothingWhileCountingIsOff)
{
    // Flags of 0 turn counting off, so neither the construction nor the copy below touches the
    // count.
    MossyVM vm(0);
    Array* array = Array::make(0);
    const Held held(Value::makeObject(kArray, array));
    const Held copy = held;
    EXPECT_EQ(array->refCount(), 0);
}

} // namespace
