// A table refuses the new key that would grow its nodes past the payload
// limit, and stays whole: every key it held is still found, the count and
// the order are unchanged, existing keys can still be set, and later new
// keys are refused too instead of overwriting nodes in use.
#include "script/MossyHeap.h"
#include "script/MossyVM.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Mossy;

TEST(TableLimit, RefusedKeyLeavesTheTableWhole)
{
    MossyVM vm(kCountingOn);
    Table* table = Table::make(nullptr);
    std::vector<String*> keys;
    Growth growth = Growth::Done;
    for (int32_t i = 0; growth == Growth::Done; ++i) {
        keys.push_back(String::intern("k" + std::to_string(i)));
        growth = table->set(keys.back(), Value::makeInt(i));
    }
    ASSERT_EQ(growth, Growth::TooLarge);
    String* refused = keys.back();
    keys.pop_back();
    const int32_t held = table->count();
    EXPECT_EQ(held, static_cast<int32_t>(keys.size()));
    EXPECT_GT(held, 1000000) << "a million keys fit under the limit";
    EXPECT_EQ(table->find(refused), nullptr);
    EXPECT_EQ(refused->refCount(), 0) << "a refused key is not retained";

    for (size_t i = 0; i < keys.size(); i += 997)
        ASSERT_EQ(table->slot(keys[i])->asInt(), static_cast<int32_t>(i)) << i;
    EXPECT_EQ(table->slot(keys.back())->asInt(), held - 1);

    auto keyOrder = [table] {
        std::vector<String*> order;
        for (int32_t i = table->nextOccupied(0); i >= 0; i = table->nextOccupied(i + 1))
            order.push_back(table->nodeAt(i).key);
        return order;
    };
    const std::vector<String*> order = keyOrder();
    EXPECT_EQ(static_cast<int32_t>(order.size()), held);

    EXPECT_EQ(table->set(keys[5], Value::makeInt(-5)), Growth::Done) << "existing keys can still be set";
    EXPECT_EQ(table->slot(keys[5])->asInt(), -5);
    for (int32_t i = 0; i < 64; ++i)
        EXPECT_EQ(table->set(String::intern("more" + std::to_string(i)), Value::makeInt(i)),
                  Growth::TooLarge);
    EXPECT_EQ(table->count(), held);
    EXPECT_EQ(table->replace(refused, Value::makeInt(1), true), -2);

    EXPECT_EQ(keyOrder(), order) << "refusals moved no node";
    release(Value::makeObject(kTable, table));
}

} // namespace
