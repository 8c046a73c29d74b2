// Motors on their own: the step state machine (delay, hold, looping, repeat,
// ping-pong, finishing) as rows of step-by-step deliveries, completion and
// next motors, set-up, the animation-argument flags, and point and colour
// delivery including the figure of eight.
#include "render/GGEventManager.h"
#include "render/GGMotor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Delivery = std::optional<float>;
// A step that is expected to deliver no value at all, as opposed to one that delivers 0.
constexpr Delivery kNothing = std::nullopt;

// The made motor is adopted rather than retained, so the returned reference is its only holder;
// that is why setting it as another motor's next shows a count of 2.
GGRef<GGMotor> newMotor() { return GGRef<GGMotor>::adopt(GGMotor::make()); }

// One row of the step table: each row gets a fresh linear motor running from 0 to 10 over duration
// seconds, then configure, then one step of dt seconds for each entry in deliveries.
struct StepCase {
    const char* name;
    float duration;
    // Applied after set-up.
    std::function<void(GGMotor&)> configure;
    // The seconds passed to every step of the row; with duration d, one step advances progress by
    // dt / d, e.g. 0.1 / 0.5 = 0.2.
    float dt;
    // What each step delivers (curve 1 from 0 to 10: ten times the
    // progress), or nothing.
    std::vector<Delivery> deliveries;
    // The step (from 1) that reports the finish; 0 for none.
    int finishingStep;
};

void noOptions(GGMotor&) {}

// Each row reads as a trace; the first advances 0.2 a step, delivers 2, 4, 6, 8 and 10, reports
// the finish on step 5 and delivers nothing on step 6. The ping-pong rows fit an undershoot past 0
// being doubled: starting backwards, −0.6 becomes −1.2, so two steps of 0.6 still deliver 0 and
// the third delivers 6.
const StepCase kStepCases[] = {
    {"plays once in equal steps and then stays finished",
     0.5f,
     noOptions,
     0.1f,
     {2, 4, 6, 8, 10, kNothing},
     5},
    {"a step past the end stops at the end", 1, noOptions, 5, {10}, 1},
    {"a delay holds the start, then only the rest of the step counts",
     0.5f,
     [](GGMotor& m) { m.setDelay(0.25f); },
     0.1f,
     {kNothing, kNothing, 1, 3, 5, 7, 9, 10},
     8},
    {"a delay shorter than the first step", 1, [](GGMotor& m) { m.setDelay(0.25f); }, 1, {7.5f, 10}, 2},
    {"a held motor stands still",
     0.5f,
     [](GGMotor& m) { m.setHoldCount(1); },
     0.1f,
     {kNothing, kNothing, kNothing},
     0},
    {"a hold count below 1 does not hold", 0.5f, [](GGMotor& m) { m.setHoldCount(-2); }, 0.25f, {5, 10}, 2},
    {"looping wraps a long step", 1, [](GGMotor& m) { m.setLooping(true); }, 2.5f, {5, 0, 5}, 0},
    {"looping wraps past the end each time",
     1,
     [](GGMotor& m) { m.setLooping(true); },
     0.75f,
     {7.5f, 5, 2.5f, 0},
     0},
    {"two repeats wrap once and stop at the second end",
     1,
     [](GGMotor& m) { m.setRepeat(2); },
     0.6f,
     {6, 2, 8, 10, kNothing},
     4},
    {"one repeat stops at the first end", 1, [](GGMotor& m) { m.setRepeat(1); }, 0.6f, {6, 10}, 2},
    {"no repeats turns looping off",
     1,
     [](GGMotor& m) {
         // Looping goes on first so the row shows a repeat of 0 switching it off again: 6, then
         // 1.2 clamped to 10, finishing on step 2.
         m.setLooping(true);
         m.setRepeat(0);
     },
     0.6f,
     {6, 10},
     2},
    {"ping-pong turns at the end and doubles past the start",
     1,
     [](GGMotor& m) { m.setPingPong(1); },
     0.4f,
     {4, 8, 10, 6, 2, 0, 0, 4},
     0},
    {"ping-pong starting backwards turns at once",
     1,
     [](GGMotor& m) { m.setPingPong(-1); },
     0.6f,
     {0, 0, 0, 6},
     0},
    {"ping-pong with one repeat stops at the far end and finishes",
     1,
     [](GGMotor& m) {
         // Ping-pong set after the repeat keeps the repeat of 1, so the motor stops at 10 on its
         // first arrival at the far end.
         m.setRepeat(1);
         m.setPingPong(1);
     },
     0.6f,
     {6, 10, kNothing},
     2},
    {"ping-pong stopping at the start plays forward once more",
     1,
     [](GGMotor& m) {
         // With two repeats the trace is 0.6 → 6, then 1.2 clamped to 10 and turned, 0.4 → 4, −0.2
         // stopped at 0, then forward again to 6 and a clamped 10 that finishes on step 6.
         m.setRepeat(2);
         m.setPingPong(1);
     },
     0.6f,
     {6, 10, 4, 0, 6, 10, kNothing},
     6},
    {"setting repeats clears ping-pong",
     1,
     [](GGMotor& m) {
         // The later repeat clears ping-pong, so this is a plain two-pass wrap: 6, then 1.2 wraps
         // to 0.2 → 2, 0.8 → 8, and 1.4 stops at 10.
         m.setPingPong(1);
         m.setRepeat(2);
     },
     0.6f,
     {6, 2, 8, 10},
     4},
    {"setting looping clears ping-pong",
     1,
     [](GGMotor& m) {
         // The later looping clears ping-pong, so 1.5 wraps to 0.5 and delivers 5 instead of
         // turning back.
         m.setPingPong(1);
         m.setLooping(true);
     },
     0.75f,
     {7.5f, 5},
     0},
    {"a delay before a ping-pong",
     1,
     [](GGMotor& m) {
         // The 0.5 delay eats most of the first 0.75 step, leaving 0.25 → 2.5; the next step
         // reaches exactly 1 → 10 and turns, and the third comes back down to 0.25.
         m.setPingPong(1);
         m.setDelay(0.5f);
     },
     0.75f,
     {2.5f, 10, 2.5f},
     0},
};

// Steps every row on its own motor and compares each step's delivery, and the single step that
// reports the finish, with the table.
TEST(MotorStep, DeliversAndFinishesStepByStep)
{
    for (const StepCase& c : kStepCases) {
        GGRef<GGMotor> motor = newMotor();
        std::vector<Delivery> delivered;
        // Reset before every step, so a step whose callback does not run is recorded as no
        // delivery rather than keeping the previous value.
        Delivery last;
        motor->setupFloatMotor(
            kCurveLinear, c.duration, 0, 10, [&last](float value) { last = value; }, nullptr);
        c.configure(*motor);
        int finishedAt = 0;
        for (size_t i = 0; i < c.deliveries.size(); ++i) {
            last.reset();
            // A true from step marks the finishing step, counted from 1; a second true in the same
            // row fails it as a double finish.
            if (motor->step(c.dt)) {
                EXPECT_EQ(finishedAt, 0) << c.name << ": finished twice";
                finishedAt = static_cast<int>(i) + 1;
            }
            delivered.push_back(last);
        }
        ASSERT_EQ(delivered.size(), c.deliveries.size());
        for (size_t i = 0; i < delivered.size(); ++i) {
            // Presence is asserted before the value is read, so an absent delivery is never
            // dereferenced.
            ASSERT_EQ(delivered[i].has_value(), c.deliveries[i].has_value()) << c.name << ", step " << i + 1;
            if (delivered[i]) {
                EXPECT_NEAR(*delivered[i], *c.deliveries[i], 1e-4) << c.name << ", step " << i + 1;
            }
        }
        EXPECT_EQ(finishedAt, c.finishingStep) << c.name;
        // The finished flag must agree with the return values: it is set exactly when some step
        // reported the finish.
        EXPECT_EQ(motor->isFinished(), c.finishingStep != 0) << c.name;
    }
}

// Where the bounces leave the motor: the stops at either end put it at
// rest, not looping and without a direction.
TEST(MotorStep, PingPongStopsAtRest)
{
    // Repeats of 0 mean bouncing without end; the state is read after steps of 0.6 on a one-second
    // motor.
    struct Case {
        const char* name;
        int32_t repeats;
        int steps;
        float progress;
        int32_t direction;
        bool looping;
    };
    // First row: 0.6, then 1.2 clamped to 1 and turned, then 1 − 0.6 = 0.4 heading back. Fourth
    // row: the fourth step goes 0.4 − 0.6 = −0.2, doubled to −0.4, so the fifth step lands on 0.2
    // heading out. Two repeats end at 0 with no direction, the state from which the table's row
    // plays forward once more.
    const Case cases[] = {
        {"bouncing without end, coming back", 0, 3, 0.4f, -1, true},
        {"one repeat at the far end", 1, 2, 1, 0, false},
        {"two repeats at the start", 2, 4, 0, 0, false},
        {"three repeats, going out again", 3, 5, 0.2f, 1, true},
    };
    for (const Case& c : cases) {
        GGRef<GGMotor> motor = newMotor();
        motor->setupFloatMotor(
            kCurveLinear, 1, 0, 10, [](float) {}, nullptr);
        motor->setRepeat(c.repeats);
        motor->setPingPong(1);
        // The step's result is ignored here; only the state after the steps is checked.
        for (int i = 0; i < c.steps; ++i)
            motor->step(0.6f);
        EXPECT_NEAR(motor->progress(), c.progress, 1e-5) << c.name;
        EXPECT_EQ(motor->direction(), c.direction) << c.name;
        EXPECT_EQ(motor->isLooping(), c.looping) << c.name;
    }
}

TEST(MotorStep, HoldingPausesWhereTheMotorIs)
{
    GGRef<GGMotor> motor = newMotor();
    std::vector<float> values;
    motor->setupFloatMotor(
        kCurveLinear, 1, 0, 10, [&values](float v) { values.push_back(v); }, nullptr);
    motor->step(0.25f);
    // Hold begins after the first quarter: the two held steps deliver nothing and do not advance,
    // so once the hold is cleared the next quarter delivers 5, not 10.
    motor->setHoldCount(2);
    motor->step(0.25f);
    motor->step(0.25f);
    motor->setHoldCount(0);
    motor->step(0.25f);
    EXPECT_EQ(values, (std::vector<float>{2.5f, 5}));
}

// A huge step on a looping motor keeps only the fraction; the wrap does not
// take one turn at a time.
TEST(MotorStep, LoopingKeepsTheFractionOfAHugeStep)
{
    GGRef<GGMotor> motor = newMotor();
    motor->setupFloatMotor(
        kCurveLinear, 1, 0, 10, [](float) {}, nullptr);
    motor->setLooping(true);
    // At this size a float cannot hold the extra half, so the sum is exactly 1e9; only the range
    // is checked, and the wrap leaves progress at 0.
    motor->step(1.0e9f + 0.5f);
    EXPECT_GE(motor->progress(), 0.0f);
    EXPECT_LT(motor->progress(), 1.0f);
    // From 0, a step of 4.25 wraps four whole turns and leaves 0.25, which only holds if the huge
    // step really left progress at 0.
    motor->step(4.25f);
    EXPECT_FLOAT_EQ(motor->progress(), 0.25f);
}

// Each test gets its own event manager, and TearDown clears it, so motor registrations do not
// carry over from one test to the next.
class MotorWithManager : public testing::Test {
  protected:
    void SetUp() override { setEventManager(GGRef<GGEventManager>::adopt(GGEventManager::make()).get()); }
    void TearDown() override { setEventManager(nullptr); }
};

// At the end: the next motor is registered, the target let go, then the
// completion runs, once.
TEST_F(MotorWithManager, FinishingRegistersTheNextMotorReleasesTheTargetThenCompletes)
{
    GGRef<GGObject> target = GGRef<GGObject>::adopt(new GGObject());
    GGRef<GGMotor> next = newMotor();
    GGRef<GGMotor> motor = newMotor();
    std::vector<std::string> seen;
    motor->setupFloatMotor(
        kCurveLinear, 0.5f, 0, 1, [](float) {},
        [&] {
            // Captures the state seen from inside the completion: the manager's motor count, the
            // target's reference count and the finished flag at the moment the callback runs.
            seen.push_back("motors registered " + std::to_string(eventManager()->motorCount()) +
                           ", target count " + std::to_string(target->refCount()) + ", finished " +
                           std::to_string(motor->isFinished()));
        });
    motor->setTarget(target.get());
    motor->setNextMotor(next.get());
    // Both setters take a reference: the test holds one and the motor the other.
    EXPECT_EQ(target->refCount(), 2);
    EXPECT_EQ(next->refCount(), 2);

    EXPECT_FALSE(motor->step(0.25f));
    EXPECT_TRUE(seen.empty());
    // The second quarter reaches the 0.5 duration, so this step reports the finish; the step after
    // it reports nothing and must not run the completion again.
    EXPECT_TRUE(motor->step(0.25f));
    EXPECT_FALSE(motor->step(0.25f));
    // Inside the completion the next motor is already registered, the target is back to the test's
    // single reference, and the motor does not yet report finished.
    EXPECT_EQ(seen, std::vector<std::string>{"motors registered 1, target count 1, finished 0"});
    EXPECT_EQ(motor->nextMotor(), nullptr);
    EXPECT_EQ(motor->target(), nullptr);
    EXPECT_EQ(next->refCount(), 2) << "held by the test and the event manager";
}

TEST(Motor, SettingUpAgainRestartsButKeepsRepeatsHoldsAndNextMotor)
{
    GGRef<GGObject> target = GGRef<GGObject>::adopt(new GGObject());
    GGRef<GGMotor> next = newMotor();
    GGRef<GGMotor> motor = newMotor();
    motor->setupFloatMotor(
        kCurveQuadIn, 1, 0, 1, [](float) {}, nullptr);
    motor->setRepeat(3);
    motor->setPingPong(-1);
    motor->setDelay(0.5f);
    motor->setTarget(target.get());
    motor->setNextMotor(next.get());
    // 0.7 seconds with a 0.5 delay leaves the motor partway through, so the later zero progress
    // shows that the set-up reset it.
    motor->step(0.7f);

    float delivered = -1;
    // A new set-up with duration 4 gives rate 1 / 4 = 0.25 and resets progress, curve, looping,
    // direction, delay and target, while the repeat count and next motor stay.
    motor->setupFloatMotor(
        kCurveLinear, 4, 10, 20, [&delivered](float v) { delivered = v; }, nullptr);
    EXPECT_EQ(motor->progress(), 0.0f);
    EXPECT_EQ(motor->rate(), 0.25f);
    EXPECT_EQ(motor->curve(), kCurveLinear);
    EXPECT_EQ(motor->property(), kMotorFloat);
    EXPECT_FALSE(motor->isLooping());
    EXPECT_EQ(motor->direction(), 0);
    EXPECT_EQ(motor->delay(), 0.0f);
    EXPECT_EQ(motor->target(), nullptr);
    EXPECT_EQ(target->refCount(), 1);
    EXPECT_EQ(motor->repeatCount(), 3);
    EXPECT_EQ(motor->nextMotor(), next.get());
    // With no delay left, one second is progress 0.25, delivering 10 + 0.25 × (20 − 10) = 12.5.
    motor->step(1);
    EXPECT_EQ(delivered, 12.5f);
}

TEST(Motor, AFinishedMotorSetUpAgainRunsAgain)
{
    GGRef<GGMotor> motor = newMotor();
    int completions = 0;
    motor->setupFloatMotor(
        kCurveLinear, 1, 0, 1, [](float) {}, [&completions] { ++completions; });
    // A one-second step on a one-second motor finishes at once.
    ASSERT_TRUE(motor->step(1));
    motor->setupFloatMotor(
        kCurveLinear, 1, 0, 1, [](float) {}, [&completions] { ++completions; });
    EXPECT_FALSE(motor->isFinished());
    // The new run needs both halves to finish again, and the completion runs once per run, giving
    // 2.
    EXPECT_FALSE(motor->step(0.5f));
    EXPECT_TRUE(motor->step(0.5f));
    EXPECT_EQ(completions, 2);
}

// How the repeat, looping and ping-pong setters and a script's animation
// flags leave the repeat count, looping and direction.
TEST(Motor, ModeSettersAndAnimationFlags)
{
    struct Case {
        const char* name;
        std::function<void(GGMotor&)> apply;
        int32_t repeats;
        bool looping;
        int32_t direction;
    };
    // Turns an animation argument into an apply function, so flag rows share the table with setter
    // rows.
    const auto flags = [](int32_t animation) {
        return [animation](GGMotor& m) { m.applyAnimationFlags(animation); };
    };
    // A repeat above 0 turns looping on, a repeat below 0 is clamped to 0 with looping off,
    // ping-pong sets looping and a direction, and flags alone never set a repeat count.
    const Case cases[] = {
        {"repeat 3", [](GGMotor& m) { m.setRepeat(3); }, 3, true, 0},
        {"repeat below 0 is 0", [](GGMotor& m) { m.setRepeat(-4); }, 0, false, 0},
        {"looping on", [](GGMotor& m) { m.setLooping(true); }, 0, true, 0},
        {"ping-pong back", [](GGMotor& m) { m.setPingPong(-1); }, 0, true, -1},
        {"ping-pong off",
         [](GGMotor& m) {
             // Ping-pong 0 after 1 clears both looping and the direction.
             m.setPingPong(1);
             m.setPingPong(0);
         },
         0, false, 0},
        {"looping off after ping-pong",
         [](GGMotor& m) {
             // Turning looping off also drops the ping-pong direction.
             m.setPingPong(1);
             m.setLooping(false);
         },
         0, false, 0},
        {"ping-pong keeps repeats",
         [](GGMotor& m) {
             m.setRepeat(2);
             m.setPingPong(1);
         },
         2, true, 1},
        {"a plain curve argument", flags(kCurveQuadOut), 0, false, 0},
        {"the loop flag", flags(kAnimationLoop | kCurvePop), 0, true, 0},
        {"the ping-pong flag", flags(kAnimationPingPong), 0, true, 1},
        {"both flags: ping-pong sets the direction", flags(kAnimationLoop | kAnimationPingPong | 9), 0, true,
         1},
        {"bits above the flags", flags(0x400 | 0x12), 0, false, 0},
    };
    for (const Case& c : cases) {
        GGRef<GGMotor> motor = newMotor();
        c.apply(*motor);
        EXPECT_EQ(motor->repeatCount(), c.repeats) << c.name;
        EXPECT_EQ(motor->isLooping(), c.looping) << c.name;
        EXPECT_EQ(motor->direction(), c.direction) << c.name;
    }
}

TEST(Motor, TheCurveOfAnAnimationArgumentIsItsLowByte)
{
    struct Case {
        int32_t animation;
        int32_t curve;
    };
    const Case cases[] = {
        {0, kCurveLinear},
        {kCurveQuadOut, kCurveQuadOut},
        {kAnimationLoop | kAnimationPingPong, kCurveLinear},
        {kAnimationPingPong | kCurvePop, kCurvePop},
        {0x400 | 0x12, 0x12},
        {0xFF, 0xFF},
    };
    // Only the low eight bits are kept, so flag bits and any bits above them never change the
    // curve: 0x400 | 0x12 gives 0x12, and 0xFF is kept whole.
    for (const Case& c : cases)
        EXPECT_EQ(curveOfAnimation(c.animation), c.curve) << "animation " << c.animation;
}

// Point motors ease each axis; curve 6 swings x once and y twice around the
// start point, so it ends where it began.
TEST(Motor, PointMotorsEaseEachAxisOrTraceAFigureOfEight)
{
    struct Case {
        const char* name;
        int32_t curve;
        float progress;
        GGPoint expected;
    };
    const GGPoint from{1, 2};
    const GGPoint to{3, 6};
    const float root = std::sqrt(0.5f);
    // Linear half way from (1, 2) to (3, 6) is (2, 4); quad in eases 0.5 to 0.25, giving (1.5, 3).
    // The figure-of-eight rows fit x = 1 + 2·sin(2πt) and y = 2 + 4·sin(4πt): at t = 0.375, x = 1
    // + 2·sin(3π/4) and y = 2 + 4·sin(3π/2) = −2.
    const Case cases[] = {
        {"linear half way", kCurveLinear, 0.5f, {2, 4}},
        {"quad in a quarter", kCurveQuadIn, 0.5f, {1.5f, 3}},
        {"figure of eight, an eighth", kCurveFigureEight, 0.125f, {1 + 2 * root, 6}},
        {"figure of eight, a quarter", kCurveFigureEight, 0.25f, {3, 2}},
        {"figure of eight, three eighths", kCurveFigureEight, 0.375f, {1 + 2 * root, -2}},
        {"figure of eight, three quarters", kCurveFigureEight, 0.75f, {-1, 2}},
        {"figure of eight, the end", kCurveFigureEight, 1, {1, 2}},
    };
    for (const Case& c : cases) {
        GGRef<GGMotor> motor = newMotor();
        // Starts far from any expected point, so a step that delivers nothing fails both checks.
        GGPoint delivered{-100, -100};
        motor->setupPointMotor(c.curve, 1, from, to, [&delivered](GGPoint p) { delivered = p; });
        // The duration is 1, so the step's seconds equal the progress.
        motor->step(c.progress);
        EXPECT_NEAR(delivered.x, c.expected.x, 1e-5) << c.name;
        EXPECT_NEAR(delivered.y, c.expected.y, 1e-5) << c.name;
    }
}

TEST(Motor, ColorMotorsEaseEveryChannel)
{
    GGRef<GGMotor> motor = newMotor();
    GGColor delivered;
    motor->setupColorMotor(kCurveQuadIn, 2, {0, 1, 0.2f, 1}, {1, 0, 0.6f, 0},
                           [&delivered](const GGColor& c) { delivered = c; });
    // One second of two is progress 0.5, which quad in eases to 0.25: red 0 → 0.25, green 1 − 0.25
    // = 0.75, blue 0.2 + 0.25 × 0.4 = 0.3, alpha 0.75.
    motor->step(1);
    EXPECT_FLOAT_EQ(delivered.r, 0.25f);
    EXPECT_FLOAT_EQ(delivered.g, 0.75f);
    EXPECT_FLOAT_EQ(delivered.b, 0.3f);
    EXPECT_FLOAT_EQ(delivered.a, 0.75f);
    // The second second reaches the end, reports the finish and delivers the end colour exactly.
    EXPECT_TRUE(motor->step(1));
    EXPECT_EQ(delivered, (GGColor{1, 0, 0.6f, 0}));
}

TEST(Motor, AMotorNeverSetUpOnlyTracesItsUnknownProperty)
{
    GGRef<GGMotor> motor = newMotor();
    testing::internal::CaptureStderr();
    // A motor that was never set up has property 0; its step reports no finish and only writes a
    // trace.
    EXPECT_FALSE(motor->step(0.1f));
    const std::string output = testing::internal::GetCapturedStderr();
    const std::string expected = " Motor: unknown motorProperty:0\n\r\n";
    // Only the tail of the captured output is compared, since text may come before the trace line.
    ASSERT_GE(output.size(), expected.size());
    EXPECT_EQ(output.substr(output.size() - expected.size()), expected);
    // The first line break found is the final one, so the trace is a single line.
    EXPECT_EQ(output.find("\r\n"), output.size() - 2) << "one line";
}

} // namespace
