// Random but well-formed input for soak runs ("--random-input"): pointer
// moves, clicks and drags, wheel turns and key presses, made frame by frame
// from a seed and fed into the replay, so they take the same dispatch and
// held-state bookkeeping as recorded input. Every press is released again
// and nothing asks the application to quit, so a run lasts its frames.
#pragma once

#include "app/GGInputReplay.h"
#include "core/GGGeometry.h"

#include <cstdint>
#include <random>

class GGRandomInput {
  public:
    explicit GGRandomInput(uint32_t seed) : m_generator(seed) {}

    // Appends the events of FRAME to REPLAY, pointer positions inside a
    // window of WINDOW pixels. Frames must come in increasing order.
    void addFrame(int32_t frame, GGPoint window, GGInputReplay& replay);

  private:
    // A whole number below BOUND; the generator's raw output is used so a
    // seed makes the same events with any standard library.
    int32_t below(int32_t bound);
    bool chance(int32_t outOf) { return below(outOf) == 0; }
    void movePointer(int32_t frame, GGPoint window, GGInputReplay& replay);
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
};
