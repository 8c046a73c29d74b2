// Recorded input for headless runs: a value file whose "events" array lists
// pointer, wheel, key, text, focus and quit events, each injected at the
// start of its frame as the SDL event it stands for, so it takes the same
// dispatch as real input. The replay keeps the keys and buttons its events
// hold, since SDL's own state knows nothing of injected events.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct GGReplayEvent {
    // 1-based frame at whose start the event is injected.
    int32_t frame = 0;
    SDL_Event event{};
};

class GGInputReplay {
  public:
    // The events of FILE in frame order (events of one frame keep their
    // order); nothing, with a message naming the event's index, when the
    // file or an event is malformed.
    static std::optional<GGInputReplay> load(const char* path, std::string* error);
    // The same from the file's text (tests).
    static std::optional<GGInputReplay> parse(const std::string& text, std::string* error);

    const std::vector<GGReplayEvent>& events() const { return m_events; }
    // The frame of the last event (0 without events).
    int32_t lastFrame() const;
    // The events of FRAME, in order, with their held state applied: motion
    // carries the held buttons, key events update the held keys.
    std::vector<SDL_Event> takeFrame(int32_t frame);
    bool scancodeHeld(SDL_Scancode scancode) const { return m_heldKeys.count(scancode) != 0; }

  private:
    std::vector<GGReplayEvent> m_events;
    size_t m_next = 0;
    std::set<int> m_heldKeys;
    uint32_t m_heldButtons = 0;
};
