// The mix of random input. Calm play: a left click (now and then a right
// one) every one to five seconds, three times in four on a touchable target
// a few pixels off its middle, else anywhere (a walk); the pointer sometimes
// wanders a little in between so hover names come and go; a key once in
// about ten seconds (Escape, Space, Return, the period, a letter). A wild
// burst (one frame in 2,500 starts one, for one to six seconds): the pointer
// moves on about half the frames, mostly in small steps so held buttons make
// drags; clicks are short and drags longer; the wheel turns; keys come from
// the ones games bind (letters, digits, Return, Escape, Space, arrows, the
// modifiers that change clicks). The console key and modifier chords are
// left out: they belong to the developer, not to the game under test.
#include "app/GGRandomInput.h"

#include <algorithm>
#include <iterator>

namespace {

// Calm play's keys: the ones that skip, override, pause or answer.
constexpr SDL_Keycode kCalmKeys[] = {SDLK_ESCAPE, SDLK_SPACE, SDLK_RETURN, SDLK_PERIOD,
                                     SDLK_p,      SDLK_y,     SDLK_n};

constexpr int32_t kWildChance = 2500;
constexpr int32_t kShortestWild = 60;
constexpr int32_t kWildSpread = 300;
constexpr int32_t kShortestCalmGap = 60;
constexpr int32_t kCalmGapSpread = 240;
constexpr int32_t kCalmKeyChance = 600;
constexpr int32_t kTargetJitter = 3;

constexpr SDL_Keycode kKeys[] = {
    SDLK_a,      SDLK_b,    SDLK_c,     SDLK_d,  SDLK_e,     SDLK_f,         SDLK_g,      SDLK_h,
    SDLK_i,      SDLK_j,    SDLK_k,     SDLK_l,  SDLK_m,     SDLK_n,         SDLK_o,      SDLK_p,
    SDLK_q,      SDLK_r,    SDLK_s,     SDLK_t,  SDLK_u,     SDLK_v,         SDLK_w,      SDLK_x,
    SDLK_y,      SDLK_z,    SDLK_0,     SDLK_1,  SDLK_2,     SDLK_3,         SDLK_4,      SDLK_5,
    SDLK_6,      SDLK_7,    SDLK_8,     SDLK_9,  SDLK_SPACE, SDLK_RETURN,    SDLK_ESCAPE, SDLK_TAB,
    SDLK_PERIOD, SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_DOWN,  SDLK_BACKSPACE, SDLK_LCTRL,  SDLK_LSHIFT,
};

SDL_Event pointerEvent(uint32_t type, int32_t x, int32_t y)
{
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.x = x;
        event.button.y = y;
    }
    return event;
}

} // namespace

int32_t GGRandomInput::below(int32_t bound)
{
    return static_cast<int32_t>(m_generator() % static_cast<uint32_t>(bound));
}

void GGRandomInput::addFrame(int32_t frame, GGPoint window, const TargetSource& targets,
                             GGInputReplay& replay)
{
    if (frame >= m_wildUntil && chance(kWildChance))
        m_wildUntil = frame + kShortestWild + below(kWildSpread);
    if (frame < m_wildUntil)
        addWildFrame(frame, window, replay);
    else
        addCalmFrame(frame, window, targets, replay);
}

void GGRandomInput::addCalmFrame(int32_t frame, GGPoint window, const TargetSource& targets,
                                 GGInputReplay& replay)
{
    if (m_key != 0 && frame >= m_keyUp)
        pressOrReleaseKey(frame, replay);
    else if (m_key == 0 && chance(kCalmKeyChance))
        pressKey(frame, kCalmKeys[below(static_cast<int32_t>(std::size(kCalmKeys)))], 1 + below(3), replay);
    if (m_button != 0) {
        // The pointer holds still until the click is over.
        if (frame >= m_buttonUp)
            releaseButton(frame, replay);
        return;
    }
    const int32_t width = std::max(static_cast<int32_t>(window.x), 1);
    const int32_t height = std::max(static_cast<int32_t>(window.y), 1);
    if (frame < m_nextClick) {
        if (chance(20)) {
            m_x = std::clamp(m_x + below(21) - 10, 0, width - 1);
            m_y = std::clamp(m_y + below(21) - 10, 0, height - 1);
            replay.add(frame, pointerEvent(SDL_MOUSEMOTION, m_x, m_y));
        }
        return;
    }
    m_nextClick = frame + kShortestCalmGap + below(kCalmGapSpread);
    const std::vector<GGPoint> offered =
        targets.collect ? targets.collect(targets.context) : std::vector<GGPoint>();
    if (!offered.empty() && below(4) != 0) {
        const GGPoint target = offered[static_cast<size_t>(below(static_cast<int32_t>(offered.size())))];
        m_x = static_cast<int32_t>(target.x) + below(2 * kTargetJitter + 1) - kTargetJitter;
        m_y = static_cast<int32_t>(target.y) + below(2 * kTargetJitter + 1) - kTargetJitter;
    } else {
        m_x = below(width);
        m_y = below(height);
    }
    m_x = std::clamp(m_x, 0, width - 1);
    m_y = std::clamp(m_y, 0, height - 1);
    replay.add(frame, pointerEvent(SDL_MOUSEMOTION, m_x, m_y));
    pressButton(frame, chance(10) ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT, 1 + below(3), replay);
}

void GGRandomInput::addWildFrame(int32_t frame, GGPoint window, GGInputReplay& replay)
{
    if (chance(2))
        movePointer(frame, window, replay);
    pressOrReleaseButton(frame, replay);
    if (chance(40)) {
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.y = below(7) - 3;
        wheel.wheel.x = chance(4) ? below(3) - 1 : 0;
        wheel.wheel.preciseX = static_cast<float>(wheel.wheel.x);
        wheel.wheel.preciseY = static_cast<float>(wheel.wheel.y);
        replay.add(frame, wheel);
    }
    pressOrReleaseKey(frame, replay);
}

void GGRandomInput::movePointer(int32_t frame, GGPoint window, GGInputReplay& replay)
{
    const int32_t width = std::max(static_cast<int32_t>(window.x), 1);
    const int32_t height = std::max(static_cast<int32_t>(window.y), 1);
    if (chance(8)) {
        m_x = below(width);
        m_y = below(height);
    } else {
        m_x = std::clamp(m_x + below(41) - 20, 0, width - 1);
        m_y = std::clamp(m_y + below(41) - 20, 0, height - 1);
    }
    replay.add(frame, pointerEvent(SDL_MOUSEMOTION, m_x, m_y));
}

void GGRandomInput::pressButton(int32_t frame, uint8_t button, int32_t holdFrames, GGInputReplay& replay)
{
    m_button = button;
    m_buttonUp = frame + holdFrames;
    SDL_Event down = pointerEvent(SDL_MOUSEBUTTONDOWN, m_x, m_y);
    down.button.button = m_button;
    down.button.state = SDL_PRESSED;
    down.button.clicks = 1;
    replay.add(frame, down);
}

void GGRandomInput::releaseButton(int32_t frame, GGInputReplay& replay)
{
    SDL_Event up = pointerEvent(SDL_MOUSEBUTTONUP, m_x, m_y);
    up.button.button = m_button;
    up.button.state = SDL_RELEASED;
    up.button.clicks = 1;
    replay.add(frame, up);
    m_button = 0;
}

void GGRandomInput::pressOrReleaseButton(int32_t frame, GGInputReplay& replay)
{
    if (m_button != 0) {
        if (frame >= m_buttonUp)
            releaseButton(frame, replay);
        return;
    }
    if (!chance(12))
        return;
    const int32_t which = below(20);
    const uint8_t button = which < 14 ? SDL_BUTTON_LEFT : which < 19 ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE;
    pressButton(frame, button, chance(5) ? 5 + below(40) : 1 + below(3), replay);
}

void GGRandomInput::pressKey(int32_t frame, SDL_Keycode key, int32_t holdFrames, GGInputReplay& replay)
{
    m_key = key;
    m_keyUp = frame + holdFrames;
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = m_key;
    replay.add(frame, event);
}

void GGRandomInput::pressOrReleaseKey(int32_t frame, GGInputReplay& replay)
{
    if (m_key != 0) {
        if (frame < m_keyUp)
            return;
        SDL_Event event{};
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        event.key.keysym.sym = m_key;
        replay.add(frame, event);
        m_key = 0;
        return;
    }
    if (!chance(30))
        return;
    const SDL_Keycode key = kKeys[below(static_cast<int32_t>(std::size(kKeys)))];
    pressKey(frame, key, 1 + below(key == SDLK_LCTRL || key == SDLK_LSHIFT ? 60 : 4), replay);
}
