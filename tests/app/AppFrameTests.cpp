// Frame pacing against a clock moved by hand: the frame delay, the dt cap
// after a stall, frames skipped while the window cannot be drawn, the fixed
// dt of repeatable runs and the frame limit that ends a run.
#include "AppTestApp.h"

#include "core/GGClock.h"

#include <gtest/gtest.h>

namespace {

class RunFrame : public AppTest {
  protected:
    void SetUp() override
    {
        AppTest::SetUp();
        resetTotalGameTime();
    }
    void TearDown() override
    {
        resetTotalGameTime();
        AppTest::TearDown();
    }

    // A window target the recording backend can draw into.
    static void attachWindow()
    {
        GGGraphicsRenderer& renderer = graphicsContext().renderer();
        renderer.setFixedRenderSize({64, 36});
        ASSERT_EQ(renderer.attachWindow(nullptr, false), GGGraphicsRenderer::AttachResult::Attached);
    }

    ManualClock m_clock;
};

struct PacingCase {
    const char* name;
    int32_t frameDelay;
    // Milliseconds that pass between the previous frame and this one.
    uint64_t elapsed;
    std::vector<std::string> calls;
};

const PacingCase kPacingCases[] = {
    {"EarlyFrameSleepsTheRestOfTheDelay", 10, 3, {"sleep 7", "update 0.01", "draw"}},
    {"LateFrameRunsAtOnce", 10, 16, {"update 0.016", "draw"}},
    {"StallIsCappedAtAQuarterSecond", 10, 2000, {"update 0.25", "draw"}},
    {"ZeroDelayNeverSleeps", 0, 0, {"update 0", "draw"}},
};

class RunFramePacing : public RunFrame, public testing::WithParamInterface<PacingCase> {};

TEST_P(RunFramePacing, SleepsUntilTheDelayAndCapsDt)
{
    const PacingCase& c = GetParam();
    attachWindow();
    RecordingApp app;
    app.setFrameDelay(c.frameDelay);
    app.resetFrameClock();
    ManualClock::advance(c.elapsed);
    app.runFrame();
    EXPECT_EQ(app.calls, c.calls);
    EXPECT_FALSE(app.frameSkipped());
}

INSTANTIATE_TEST_SUITE_P(Frames, RunFramePacing, testing::ValuesIn(kPacingCases),
                         [](const testing::TestParamInfo<PacingCase>& info) { return info.param.name; });

TEST_F(RunFrame, UndrawableWindowSleepsAndSkipsUpdateAndDraw)
{
    RecordingApp app;
    app.resetFrameClock();
    ManualClock::advance(5000);
    app.runFrame();
    EXPECT_TRUE(app.frameSkipped());
    EXPECT_EQ(app.calls, (std::vector<std::string>{"sleep 10"}));
    EXPECT_EQ(totalGameTime(), 0);
    // The clock restarted before the sleep, so the first drawn frame after
    // the window comes back gets the sleep's worth, not the five seconds.
    attachWindow();
    app.calls.clear();
    app.runFrame();
    EXPECT_EQ(app.calls, (std::vector<std::string>{"update 0.01", "draw"}));
    EXPECT_FALSE(app.frameSkipped());
}

TEST_F(RunFrame, FrameRatesFollowDt)
{
    attachWindow();
    RecordingApp app;
    app.resetFrameClock();
    ManualClock::advance(20);
    app.runFrame();
    EXPECT_DOUBLE_EQ(app.frameRate(), 50);
    EXPECT_DOUBLE_EQ(app.smoothedFrameRate(), 2.5);
    ManualClock::advance(20);
    app.runFrame();
    EXPECT_NEAR(app.smoothedFrameRate(), 50 * 0.05 + 2.5 * 0.95, 1e-12);
}

TEST_F(RunFrame, TotalGameTimeGathersEveryDt)
{
    attachWindow();
    RecordingApp app;
    app.resetFrameClock();
    for (const uint64_t step : {16, 2000, 30}) {
        ManualClock::advance(step);
        app.runFrame();
    }
    EXPECT_FLOAT_EQ(totalGameTime(), 0.016f + 0.25f + 0.03f);
}

TEST_F(RunFrame, FixedDtNeverSleepsAndEndsAtTheFrameLimit)
{
    attachWindow();
    RecordingApp app;
    app.setRunMode({.fixedDt = 0.5f, .frameLimit = 2});
    app.resetFrameClock();
    app.runFrame();
    EXPECT_FALSE(app.quitFlag());
    ManualClock::advance(3);
    app.runFrame();
    EXPECT_TRUE(app.quitFlag());
    EXPECT_EQ(app.calls, (std::vector<std::string>{"update 0.5", "draw", "update 0.5", "draw"}));
    EXPECT_EQ(app.framesDrawn(), 2);
}

} // namespace
