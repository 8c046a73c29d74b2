// Random but well-formed input for soak runs ("--random-input"), made frame
// by frame from a seed and fed into the replay, so it takes the same
// dispatch and held-state bookkeeping as recorded input. Most of the time it
// plays calmly, like a player: a click every one to five seconds, mostly on
// what the scene offers as touchable (hotspots, buttons, dialog choices),
// so walks end and the story moves on. Now and then a wild burst of a few
// seconds moves, clicks, drags, turns the wheel and presses keys at random.
// Every press is released again and nothing asks the application to quit.
#pragma once

#include "app/GGInputReplay.h"
#include "core/GGGeometry.h"

#include <cstdint>
#include <random>
#include <vector>

class GGRandomInput {
  public:
    explicit GGRandomInput(uint32_t seed) : m_generator(seed) {}

    // The window pixels worth clicking now, asked of CONTEXT only when a
    // calm click is due, a few times a minute. Without a function every
    // calm click lands anywhere in the window.
    struct TargetSource {
        std::vector<GGPoint> (*collect)(const void* context) = nullptr;
        const void* context = nullptr;
    };

    // Appends the events of FRAME to REPLAY, pointer positions inside a
    // window of WINDOW pixels. Frames must come in increasing order.
    void addFrame(int32_t frame, GGPoint window, const TargetSource& targets, GGInputReplay& replay);

  private:
    // A whole number below BOUND; the generator's raw output is used so a
    // seed makes the same events with any standard library.
    int32_t below(int32_t bound);
    bool chance(int32_t outOf) { return below(outOf) == 0; }
    void addCalmFrame(int32_t frame, GGPoint window, const TargetSource& targets, GGInputReplay& replay);
    void addWildFrame(int32_t frame, GGPoint window, GGInputReplay& replay);
    void movePointer(int32_t frame, GGPoint window, GGInputReplay& replay);
    void pressButton(int32_t frame, uint8_t button, int32_t holdFrames, GGInputReplay& replay);
    void releaseButton(int32_t frame, GGInputReplay& replay);
    void pressKey(int32_t frame, SDL_Keycode key, int32_t holdFrames, GGInputReplay& replay);
    void pressOrReleaseButton(int32_t frame, GGInputReplay& replay);
    void pressOrReleaseKey(int32_t frame, GGInputReplay& replay);

    std::mt19937 m_generator;
    int32_t m_x = 0;
    int32_t m_y = 0;
    // The button and key held now (0 for none) and the frame they go up.
    uint8_t m_button = 0;
    int32_t m_buttonUp = 0;
    SDL_Keycode m_key = 0;
    int32_t m_keyUp = 0;
    // The wild burst lasts until this frame; the next calm click comes at
    // m_nextClick.
    int32_t m_wildUntil = 0;
    int32_t m_nextClick = 0;
};
