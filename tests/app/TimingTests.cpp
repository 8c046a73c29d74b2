// The timing facility: start marks measured against a clock moved by hand,
// the depth limit of the mark stack in its at-the-limit and past-the-limit
// pair, and the sample rings.
#include "AppTestApp.h"

#include "app/GGAppState.h"
#include "app/GGTiming.h"

#include <gtest/gtest.h>

namespace {

class Timing : public testing::Test {
  protected:
    void TearDown() override { resetAppState(); }

    ManualClock m_clock;
};

TEST_F(Timing, PopMeasuresSecondsSinceTheMatchingPush)
{
    pushTimer();
    ManualClock::advance(250);
    pushTimer();
    ManualClock::advance(500);
    EXPECT_DOUBLE_EQ(popTimer(), 0.5);
    EXPECT_DOUBLE_EQ(popTimer(), 0.75);
}

TEST_F(Timing, PopWithoutPushAnswersMinusOneAndLeavesNothingOpen)
{
    EXPECT_EQ(popTimer(), -1);
    pushTimer();
    ManualClock::advance(100);
    EXPECT_DOUBLE_EQ(popTimer(), 0.1);
    EXPECT_EQ(popTimer(), -1);
}

// Nine marks fit; the tenth push is counted so the pops stay paired, but its
// pop has nothing to measure.
TEST_F(Timing, NinthMarkIsMeasuredTenthIsNot)
{
    for (int i = 0; i < 9; ++i) {
        pushTimer();
        ManualClock::advance(10);
    }
    pushTimer();
    ManualClock::advance(10);
    EXPECT_EQ(popTimer(), -1);
    EXPECT_DOUBLE_EQ(popTimer(), 0.02);
    for (int i = 0; i < 8; ++i)
        EXPECT_GT(popTimer(), 0);
    EXPECT_EQ(popTimer(), -1);
}

TEST_F(Timing, RingsAreNamedForTheirPhases)
{
    const char* const expected[kSampleRingCount] = {"Rendering", "Display", "Scripts", "Updates", "timer",
                                                    "timer",     "timer",   "timer",   "timer"};
    for (int i = 0; i < kSampleRingCount; ++i)
        EXPECT_STREQ(sampleRing(i).name, expected[i]) << "ring " << i;
}

TEST_F(Timing, RingOverwritesItsOldestSample)
{
    GGSampleRing& ring = sampleRing(2);
    EXPECT_FALSE(ring.hasData);
    for (int i = 0; i < kSamplesPerRing + 2; ++i)
        ring.add(static_cast<float>(i));
    EXPECT_TRUE(ring.hasData);
    EXPECT_EQ(ring.writeIndex, 2);
    EXPECT_EQ(ring.samples[0], 16);
    EXPECT_EQ(ring.samples[1], 17);
    EXPECT_EQ(ring.samples[2], 2);
}

} // namespace
