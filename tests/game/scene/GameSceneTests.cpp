// The scene's arithmetic and rules that are easier to pin in C++: the input
// stack, line times, the camera glide, and the replay file's checks.
#include "game/GameScene.h"

#include "app/GGInputReplay.h"
#include "core/GGAutoreleasePool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// Each push saves the current state in the next slot and then takes the new value. The tenth push
// finds all kInputStackSize slots full, saves nothing and still sets the state to 0x109. Slot 0
// holds 0, the state before any push, and slot 8 holds 0x107, the state the ninth push replaced.
TEST(InputStack, PushesNineAndRefusesTheTenthButTakesItsState)
{
    InputStack stack;
    for (int32_t i = 0; i < 10; ++i)
        stack.apply(kInputPush | (0x100 + i));
    EXPECT_EQ(stack.depth(), kInputStackSize);
    EXPECT_EQ(stack.state(), 0x109);
    EXPECT_EQ(stack.saved(0), 0);
    EXPECT_EQ(stack.saved(8), 0x107);
}

TEST(InputStack, PopsNewestFirstAndKeepsTheStateOnUnderflow)
{
    InputStack stack;
    // A value without control bits only sets the state and touches no slot.
    stack.apply(0x3);
    stack.apply(kInputPush | 0x1);
    stack.apply(kInputPush | 0x8);
    stack.apply(kInputPop);
    EXPECT_EQ(stack.state(), 0x1);
    stack.apply(kInputPop);
    EXPECT_EQ(stack.state(), 0x3);
    // A pop on an empty stack leaves both the state and the depth as they are.
    stack.apply(kInputPop);
    EXPECT_EQ(stack.state(), 0x3);
    EXPECT_EQ(stack.depth(), 0);
}

TEST(InputStack, PopWinsOverPushAndPlainValuesLoseTheControlBits)
{
    InputStack stack;
    stack.apply(kInputPush | 0x5);
    // With both bits set only the pop acts: the 0 saved by the first push comes back, and 0x7 is
    // neither pushed nor kept.
    stack.apply(kInputPop | kInputPush | 0x7);
    EXPECT_EQ(stack.state(), 0);
    EXPECT_EQ(stack.depth(), 0);
    // A plain value then becomes the state unchanged.
    stack.apply(0x7);
    EXPECT_EQ(stack.state(), 0x7);
}

TEST(LineDuration, FollowsTheSpeechSettings)
{
    struct Case {
        const char* name;
        size_t bytes;
        LineTiming timing;
        float seconds;
    };
    const Case cases[] = {
        {"ten bytes with the defaults", 10, {}, 2.4f},
        {"empty line", 0, {}, 2.0f},
        {"double speed factor", 10, {.speed = 2.0f}, 4.3f},
        {"no minimum", 25, {.minTime = 0}, 2.5f},
    };
    // The tolerance allows for float rounding in the duration.
    for (const Case& c : cases)
        EXPECT_NEAR(lineDuration(c.bytes, c.timing), c.seconds, 1e-5f) << c.name;
}

// Each call moves a fraction 1 - 2^(-4 dt) of the way. At dt 0.25 that is 1 - 1/2 = 0.5, giving
// (50, 50). At dt 0.5 it is 1 - 1/4 = 0.75, giving (75, 25). At dt 0 the point stays where it is.
TEST(CameraGlide, MovesBy1MinusTwoToTheMinus4Dt)
{
    const GGPoint from{0, 100};
    const GGPoint to{100, 0};
    const GGPoint still = cameraGlide(from, to, 0);
    EXPECT_FLOAT_EQ(still.x, 0);
    EXPECT_FLOAT_EQ(still.y, 100);
    const GGPoint quarter = cameraGlide(from, to, 0.25f);
    EXPECT_FLOAT_EQ(quarter.x, 50);
    EXPECT_FLOAT_EQ(quarter.y, 50);
    const GGPoint half = cameraGlide(from, to, 0.5f);
    EXPECT_FLOAT_EQ(half.x, 75);
    EXPECT_FLOAT_EQ(half.y, 25);
    // For dt -1 the formula alone gives 1 - 16 = -15 and x = -1500, but the test expects x to stay
    // at 0.
    const GGPoint back = cameraGlide(from, to, -1);
    EXPECT_FLOAT_EQ(back.x, 0);
}

// Each test runs inside its own autorelease pool, pushed in SetUp and popped in TearDown.
class InputReplayFile : public ::testing::Test {
  protected:
    void SetUp() override { pushPool(); }
    void TearDown() override { popPool(); }
};

TEST_F(InputReplayFile, RefusesAMalformedEventByItsIndex)
{
    struct Case {
        const char* events;
        const char* error;
    };
    // Events are counted from 0, and each bad event comes after a valid one, so every message
    // names event 1. Frames must be whole numbers of at least 1. Text must hold 1 to 31 bytes.
    // Numbers too large for their field are refused as out of range, not rounded.
    const Case cases[] = {
        {R"({"frame": 0, "type": "quit"})", "event 1 \"frame\" must be a whole number of at least 1"},
        {R"({"frame": 2.5, "type": "quit"})", "event 1 \"frame\" must be a whole number of at least 1"},
        {R"({"frame": 1, "type": "jump"})", "event 1 unknown type \"jump\""},
        {R"({"frame": 1, "type": "pointerDown", "x": 1, "y": 2, "button": 4})",
         "event 1 \"button\" must be 1 (left), 2 (right) or 3 (middle)"},
        {R"({"frame": 1, "type": "pointerMove", "x": 1})", "event 1 needs a number \"y\""},
        {R"({"frame": 1, "type": "keyDown", "key": "NoSuchKey"})", "event 1 unknown key \"NoSuchKey\""},
        {R"({"frame": 1, "type": "keyDown", "key": "A", "mods": ["hyper"]})",
         "event 1 \"mods\" holds something other than shift, ctrl, alt, gui"},
        {R"({"frame": 1, "type": "focus", "on": 2})", "event 1 \"on\" must be 0 or 1"},
        {R"({"frame": 1, "type": "text", "text": ""})", "event 1 \"text\" must hold 1 to 31 bytes"},
        {R"(7)", "event 1 is not a dictionary"},
        {R"({"frame": 3000000000, "type": "quit"})", "event 1 \"frame\" is out of range"},
        {R"({"frame": 1, "type": "pointerMove", "x": -1000000000000.5, "y": 0})",
         "event 1 \"x\" is out of range"},
        {R"({"frame": 1, "type": "wheel", "dx": 0, "dy": 100000000000000000000000000000000000000000.0})",
         "event 1 \"dy\" is out of range"},
    };
    for (const Case& c : cases) {
        // The valid quit at frame 1 comes first, so the error cannot come from an empty or badly
        // formed array.
        const std::string text =
            std::string(R"({"events": [{"frame": 1, "type": "quit"}, )") + c.events + "]}";
        std::string error;
        EXPECT_FALSE(GGInputReplay::parse(text, &error)) << c.events;
        EXPECT_EQ(error, c.error) << c.events;
    }
}

TEST_F(InputReplayFile, KeepsFrameOrderAndHoldsButtonsForDrags)
{
    std::string error;
    // The file lists the events out of order. They come back sorted by frame, and the down and the
    // move that share frame 2 keep the order the file gives them.
    std::optional<GGInputReplay> replay = GGInputReplay::parse(
        R"({"events": [{"frame": 3, "type": "pointerUp", "x": 5, "y": 6, "button": 1},
                       {"frame": 2, "type": "pointerDown", "x": 1, "y": 2, "button": 1},
                       {"frame": 2, "type": "pointerMove", "x": 3, "y": 4},
                       {"frame": 4, "type": "pointerMove", "x": 7, "y": 8}]})",
        &error);
    ASSERT_TRUE(replay) << error;
    EXPECT_EQ(replay->lastFrame(), 4);
    // next(frame) returns one event per call for that exact frame, and nullopt once that frame has
    // no events left.
    EXPECT_FALSE(replay->next(1));
    const std::optional<SDL_Event> down = replay->next(2);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->type, SDL_MOUSEBUTTONDOWN);
    const std::optional<SDL_Event> drag = replay->next(2);
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->type, SDL_MOUSEMOTION);
    // The move follows a left press with no release yet, so it is sent as a drag carrying the left
    // button mask.
    EXPECT_EQ(drag->motion.state, SDL_BUTTON_LMASK);
    EXPECT_FALSE(replay->next(2));
    ASSERT_TRUE(replay->next(3));
    const std::optional<SDL_Event> move = replay->next(4);
    ASSERT_TRUE(move);
    // The release at frame 3 cleared the held button, so the later move has no buttons.
    EXPECT_EQ(move->motion.state, 0u);
}

TEST_F(InputReplayFile, NeedsAnEventsArray)
{
    std::string error;
    EXPECT_FALSE(GGInputReplay::parse(R"({"frames": []})", &error));
    EXPECT_EQ(error, "no \"events\" array");
}
