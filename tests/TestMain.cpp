// Test entry point: every test ends with the calling thread's pools drained,
// so objects a test autoreleased are freed and leak checks see real leaks.
#include "core/GGAutoreleasePool.h"

#include <gtest/gtest.h>

namespace {

class PoolDrainer : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override
    {
        while (poolDepth() > 0)
            popPool();
        if (poolDepth() == 0)
            drainPool();
    }
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new PoolDrainer);
    return RUN_ALL_TESTS();
}
