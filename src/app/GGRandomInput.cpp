// The mix of random input: the pointer moves on about half the frames,
// mostly in small steps so held buttons make drags; clicks are short and
// drags longer; keys come from the ones games bind (letters, digits,
// Return, Escape, Space, arrows, the modifiers that change clicks). The
// console key and modifier chords are left out: they belong to the
// developer, not to the game under test.
#include "app/GGRandomInput.h"

#include <algorithm>
#include <iterator>

namespace {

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

void GGRandomInput::addFrame(int32_t frame, GGPoint window, GGInputReplay& replay)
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

void GGRandomInput::pressOrReleaseButton(int32_t frame, GGInputReplay& replay)
{
    if (m_button != 0) {
        if (frame < m_buttonUp)
            return;
        SDL_Event up = pointerEvent(SDL_MOUSEBUTTONUP, m_x, m_y);
        up.button.button = m_button;
        up.button.state = SDL_RELEASED;
        up.button.clicks = 1;
        replay.add(frame, up);
        m_button = 0;
        return;
    }
    if (!chance(12))
        return;
    const int32_t which = below(20);
    m_button = which < 14 ? SDL_BUTTON_LEFT : which < 19 ? SDL_BUTTON_RIGHT : SDL_BUTTON_MIDDLE;
    m_buttonUp = frame + (chance(5) ? 5 + below(40) : 1 + below(3));
    SDL_Event down = pointerEvent(SDL_MOUSEBUTTONDOWN, m_x, m_y);
    down.button.button = m_button;
    down.button.state = SDL_PRESSED;
    down.button.clicks = 1;
    replay.add(frame, down);
}

void GGRandomInput::pressOrReleaseKey(int32_t frame, GGInputReplay& replay)
{
    SDL_Event event{};
    if (m_key != 0) {
        if (frame < m_keyUp)
            return;
        event.type = SDL_KEYUP;
        event.key.state = SDL_RELEASED;
        event.key.keysym.sym = m_key;
        replay.add(frame, event);
        m_key = 0;
        return;
    }
    if (!chance(30))
        return;
    m_key = kKeys[below(static_cast<int32_t>(std::size(kKeys)))];
    m_keyUp = frame + 1 + below(m_key == SDLK_LCTRL || m_key == SDLK_LSHIFT ? 60 : 4);
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = m_key;
    replay.add(frame, event);
}
