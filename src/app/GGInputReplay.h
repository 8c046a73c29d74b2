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

    // Appends an event made during the run (random input); FRAME is not
    // before the last event's. Events already taken are dropped first, so a
    // long run keeps only the frame's own.
    void add(int32_t frame, const SDL_Event& event);

    const std::vector<GGReplayEvent>& events() const { return m_events; }
    // The frame of the last event (0 without events).
    int32_t lastFrame() const;
    // The next event due by FRAME, with the held state applied as it is
    // taken (motion carries the held buttons, key events update the held
    // keys), so each event sees the state its predecessors left; nothing
    // when none is due.
    std::optional<SDL_Event> next(int32_t frame);
    bool scancodeHeld(SDL_Scancode scancode) const { return m_heldKeys.count(scancode) != 0; }

  private:
    std::vector<GGReplayEvent> m_events;
    size_t m_next = 0;
    std::set<int> m_heldKeys;
    uint32_t m_heldButtons = 0;
};
