// Random input for soak runs: repeatable from its seed, and well-formed the
// way a player's input is (positions inside the window, every press
// released before the same button or key goes down again, no quit).
#include "app/GGRandomInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr GGPoint kWindow{320, 200};

// The events of FRAMES frames as the main loop takes them.
std::vector<SDL_Event> play(uint32_t seed, int32_t frames, GGInputReplay& replay)
{
    GGRandomInput input(seed);
    std::vector<SDL_Event> taken;
    for (int32_t frame = 1; frame <= frames; ++frame) {
        input.addFrame(frame, kWindow, {}, replay);
        while (const std::optional<SDL_Event> event = replay.next(frame))
            taken.push_back(*event);
    }
    return taken;
}

std::string describe(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEMOTION:
        return "move " + std::to_string(event.motion.x) + "," + std::to_string(event.motion.y) + " " +
               std::to_string(event.motion.state);
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return (event.type == SDL_MOUSEBUTTONDOWN ? "down " : "up ") + std::to_string(event.button.button) +
               " " + std::to_string(event.button.x) + "," + std::to_string(event.button.y);
    case SDL_MOUSEWHEEL:
        return "wheel " + std::to_string(event.wheel.x) + "," + std::to_string(event.wheel.y);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return (event.type == SDL_KEYDOWN ? "key down " : "key up ") + std::to_string(event.key.keysym.sym);
    default: return "other " + std::to_string(event.type);
    }
}

std::vector<std::string> described(const std::vector<SDL_Event>& events)
{
    std::vector<std::string> out;
    for (const SDL_Event& event : events)
        out.push_back(describe(event));
    return out;
}

} // namespace

TEST(GGRandomInput, TheSameSeedMakesTheSameEvents)
{
    GGInputReplay first;
    GGInputReplay second;
    GGInputReplay other;
    const std::vector<std::string> a = described(play(7, 500, first));
    EXPECT_EQ(a, described(play(7, 500, second)));
    EXPECT_NE(a, described(play(8, 500, other)));
}

// Runs 20000 frames from seed 3 and replays the events against a model of what is held. A motion
// outside the 320 x 200 window fails. So do a second button going down, a release of a button that
// is not down, a key pressed twice without a release, a key released while not held, an
// out-of-range wheel step and any other event type.
TEST(GGRandomInput, MakesWellFormedPressesInsideTheWindow)
{
    GGInputReplay replay;
    const std::vector<SDL_Event> events = play(3, 20000, replay);
    std::map<uint32_t, int> kinds;
    // Zero means no mouse button is down; the checks below allow at most one held button at a
    // time.
    uint8_t buttonHeld = 0;
    std::set<SDL_Keycode> keysHeld;
    int drags = 0;
    for (const SDL_Event& event : events) {
        ++kinds[event.type];
        switch (event.type) {
        case SDL_MOUSEMOTION:
            EXPECT_TRUE(event.motion.x >= 0 && event.motion.x < 320 && event.motion.y >= 0 &&
                        event.motion.y < 200)
                << describe(event);
            // Motion must carry exactly the held button's mask, or no bits when nothing is held;
            // each motion made while a button is held counts as a drag.
            EXPECT_EQ(event.motion.state, buttonHeld ? SDL_BUTTON(buttonHeld) : 0u) << describe(event);
            drags += buttonHeld != 0;
            break;
        case SDL_MOUSEBUTTONDOWN:
            EXPECT_EQ(buttonHeld, 0) << "a second button went down";
            buttonHeld = event.button.button;
            break;
        case SDL_MOUSEBUTTONUP:
            EXPECT_EQ(event.button.button, buttonHeld) << "released a button that was not down";
            buttonHeld = 0;
            break;
        case SDL_KEYDOWN:
            // insert reports false when the key is already in the set, which catches a second down
            // before its up; the backquote key must never go down.
            EXPECT_TRUE(keysHeld.insert(event.key.keysym.sym).second) << describe(event);
            EXPECT_NE(event.key.keysym.sym, SDLK_BACKQUOTE);
            break;
        case SDL_KEYUP: EXPECT_EQ(keysHeld.erase(event.key.keysym.sym), 1u) << describe(event); break;
        case SDL_MOUSEWHEEL:
            // Wheel steps stay within -1..1 across and -3..3 up and down.
            EXPECT_TRUE(event.wheel.x >= -1 && event.wheel.x <= 1 && event.wheel.y >= -3 &&
                        event.wheel.y <= 3)
                << describe(event);
            break;
        // Any type outside the five cases, a quit among them, fails with its description.
        default: ADD_FAILURE() << describe(event);
        }
    }
    for (const uint32_t kind :
         {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_KEYDOWN, SDL_KEYUP})
        EXPECT_GT(kinds[kind], 0) << "no event of kind " << kind;
    EXPECT_GT(drags, 0);
    // A key pressed in the last frames may not be released yet, so up to one key may still be held
    // at the end.
    EXPECT_LE(keysHeld.size(), 1u);
}

// Plays 40000 frames with two targets handed to the generator. It counts every mouse-button press
// and the presses that land on a target.
TEST(GGRandomInput, AimsMostCalmClicksAtTheTargetsAndLetsWalksFinish)
{
    const std::vector<GGPoint> targets = {{40, 30}, {250, 170}};
    GGRandomInput input(5);
    GGInputReplay replay;
    int presses = 0;
    int aimed = 0;
    int aimedTooSoon = 0;
    int lastAimed = -1000;
    // collect turns the context pointer back into the target vector and returns a copy of it;
    // context points at the targets above.
    const GGRandomInput::TargetSource source{
        .collect = [](const void* list) { return *static_cast<const std::vector<GGPoint>*>(list); },
        .context = &targets};
    for (int32_t frame = 1; frame <= 40000; ++frame) {
        input.addFrame(frame, kWindow, source, replay);
        while (const std::optional<SDL_Event> event = replay.next(frame)) {
            if (event->type != SDL_MOUSEBUTTONDOWN)
                continue;
            ++presses;
            // A press is on target when it is within 3 pixels of a target on both axes. Target
            // coordinates are floats, so they are cast to int to match the event's integer
            // position.
            const bool onTarget = std::any_of(std::begin(targets), std::end(targets), [&](GGPoint target) {
                return std::abs(event->button.x - static_cast<int>(target.x)) <= 3 &&
                       std::abs(event->button.y - static_cast<int>(target.y)) <= 3;
            });
            if (!onTarget)
                continue;
            ++aimed;
            // Counts aimed presses less than 60 frames after the previous aimed one. lastAimed
            // starts at -1000, so the first aimed press never counts.
            aimedTooSoon += frame - lastAimed < 60;
            lastAimed = frame;
        }
    }
    // Calm clicks come one to five seconds apart, three in four on a
    // target, so a walk they start can end; wild bursts click anywhere much
    // faster (and land on a target only by rare chance).
    ASSERT_GT(presses, 200);
    EXPECT_GT(aimed, 150);
    // Fewer than half of all presses may be aimed, so most presses come from the bursts that click
    // anywhere.
    EXPECT_LT(aimed, presses / 2);
    EXPECT_LE(aimedTooSoon, 1);
}

// After each frame's events are added, the replay's stored events are counted before any are
// taken, and the count must never pass 4. Events already taken are therefore dropped rather than
// kept.
TEST(GGInputReplay, KeepsOnlyTheEventsNotYetTakenWhenEventsAreAdded)
{
    GGInputReplay replay;
    GGRandomInput input(11);
    size_t most = 0;
    for (int32_t frame = 1; frame <= 2000; ++frame) {
        input.addFrame(frame, kWindow, {}, replay);
        most = std::max(most, replay.events().size());
        // next is called only to take the frame's events; the loop body stays empty.
        while (replay.next(frame)) {
        }
    }
    EXPECT_LE(most, 4u);
}
