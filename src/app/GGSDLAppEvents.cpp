// The dispatch of SDL events to the application's operations, the keyboard
// and controller state the game polls, and opening controllers.
#include "app/GGSDLApp.h"

#include "app/GGLetterbox.h"
#include "app/GGSDLAppOverlay.h"
#include "app/GGSettingsPrefs.h"
#include "core/GGDebugConsole.h"
#include "core/GGLog.h"
#include "render/GGGraphicsContext.h"

#include <SDL.h>

#include <cmath>

namespace {

// The two keys or buttons that count as one polled key (both the same when
// there is only one).
struct PolledKey {
    int key;
    SDL_Scancode first;
    SDL_Scancode second;
};

// Either Control key, either Shift key.
constexpr int kEitherControl = 192;
constexpr int kEitherShift = 0x2003;
constexpr int kControllerXButton = kControllerButtonBase + SDL_CONTROLLER_BUTTON_X;

constexpr PolledKey kPolledKeys[] = {
    {' ', SDL_SCANCODE_SPACE, SDL_SCANCODE_SPACE},
    {kEitherControl, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL},
    {kEitherShift, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT},
    {SDLK_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT},
    {SDLK_LEFT, SDL_SCANCODE_LEFT, SDL_SCANCODE_LEFT},
    {SDLK_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN},
    {SDLK_UP, SDL_SCANCODE_UP, SDL_SCANCODE_UP},
    {SDLK_LCTRL, SDL_SCANCODE_LCTRL, SDL_SCANCODE_LCTRL},
    {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LSHIFT},
    {SDLK_LGUI, SDL_SCANCODE_LGUI, SDL_SCANCODE_LGUI},
    {SDLK_RCTRL, SDL_SCANCODE_RCTRL, SDL_SCANCODE_RCTRL},
    {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_RSHIFT},
    {SDLK_RGUI, SDL_SCANCODE_RGUI, SDL_SCANCODE_RGUI},
};

// Text keys pass to textInput as themselves while text input is active.
constexpr SDL_Keycode kTextKeys[] = {SDLK_RETURN, SDLK_ESCAPE, SDLK_RIGHT, SDLK_LEFT, SDLK_DOWN, SDLK_UP};
constexpr int kDeleteTextKey = 127;

// The key that shows the debug console and gives it the keyboard (display
// state 2), and hides it again; the key under Escape on most layouts.
constexpr SDL_Keycode kConsoleToggleKey = SDLK_BACKQUOTE;
// Keys the console's command line edits with; printable characters come as
// text input.
constexpr SDL_Keycode kConsoleEditKeys[] = {SDLK_BACKSPACE, SDLK_RETURN, SDLK_DELETE,
                                            SDLK_LEFT,      SDLK_DOWN,   SDLK_UP};

// Opens or closes the console, or hands it an editing key while it has the
// keyboard; true when the key went to the console. The game's own text
// input, when on, keeps SDL's text input running after the console closes.
bool consoleKeyDown(const SDL_KeyboardEvent& key, bool gameTextInput)
{
    GGDebugConsole* console = debugConsole();
    if (!console || !console->isReady())
        return false;
    if (key.keysym.sym == kConsoleToggleKey && !key.repeat) {
        const bool open = console->displayState() != 2;
        console->setDisplayState(open ? 2 : 0);
        if (open)
            SDL_StartTextInput();
        else if (!gameTextInput)
            SDL_StopTextInput();
        return true;
    }
    if (console->displayState() != 2)
        return false;
    const int modifiers = key.keysym.mod & KMOD_CTRL ? kConsolePasteModifiers : 0;
    if (key.keysym.sym == SDLK_v && modifiers) {
        console->handleKey('v', modifiers);
        return true;
    }
    for (const SDL_Keycode editKey : kConsoleEditKeys) {
        if (key.keysym.sym == editKey)
            console->handleKey(editKey, 0);
    }
    // While typing, no key reaches the game.
    return true;
}

// Typed characters for the console's command line while it has the
// keyboard; the toggle key's own character is not typed.
bool consoleTextInput(const char* text)
{
    GGDebugConsole* console = debugConsole();
    if (!console || console->displayState() != 2)
        return false;
    for (const char* c = text; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 32 && byte < 127 && byte != kConsoleToggleKey)
            console->handleKey(byte, 0);
    }
    return true;
}

int touchFlag(uint32_t mouseId) { return mouseId == SDL_TOUCH_MOUSEID ? kButtonTouch : 0; }

GGPoint eventPoint(int32_t x, int32_t y) { return {static_cast<float>(x), static_cast<float>(y)}; }

} // namespace

void GGSDLApp::dispatchEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        if (!m_ignoreQuit && quitRequested()) {
            noteGameQuit();
            m_quitFlag = true;
        }
        break;
    case SDL_APP_LOWMEMORY: lowMemory(); break;
    case SDL_APP_WILLENTERBACKGROUND: willEnterBackground(); break;
    case SDL_WINDOWEVENT: dispatchWindowEvent(event); break;
    case SDL_KEYDOWN:
        if (m_hasFocus && consoleKeyDown(event.key, m_textInputActive))
            break;
        if (!overlayWantsKeyboard() && m_hasFocus)
            dispatchKeyDown(event);
        break;
    case SDL_KEYUP:
        if (!overlayWantsKeyboard() && m_hasFocus && !event.key.repeat)
            keyUp(event.key.keysym.sym, event.key.keysym.mod);
        break;
    case SDL_TEXTINPUT:
        if (m_hasFocus && consoleTextInput(event.text.text))
            break;
        if (!overlayWantsKeyboard() && m_textInputActive && m_hasFocus)
            textInput(static_cast<signed char>(event.text.text[0]), 0);
        break;
    case SDL_MOUSEMOTION:
        if (!overlayWantsMouse()) {
            const GGPoint point = eventPoint(event.motion.x, event.motion.y);
            const int touch = touchFlag(event.motion.which);
            // Left wins over right when both are held.
            if (event.motion.state & SDL_BUTTON_LMASK)
                mouseDrag(point, kButtonLeft + touch);
            else if (event.motion.state & SDL_BUTTON_RMASK)
                mouseDrag(point, kButtonRight + touch);
            else
                mouseMove(point, touch);
        }
        break;
    case SDL_MOUSEBUTTONDOWN: dispatchMouseButton(event, true); break;
    case SDL_MOUSEBUTTONUP: dispatchMouseButton(event, false); break;
    case SDL_MOUSEWHEEL:
        if (!overlayWantsMouse() &&
            (std::fabs(event.wheel.preciseX) > 0.01f || std::fabs(event.wheel.preciseY) > 0.01f))
            mouseWheel({event.wheel.preciseX, event.wheel.preciseY});
        break;
    case SDL_JOYAXISMOTION:
        if (!m_gameController)
            dispatchControllerAxis(event.jaxis.axis, event.jaxis.value);
        break;
    case SDL_CONTROLLERAXISMOTION: dispatchControllerAxis(event.caxis.axis, event.caxis.value); break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (!m_gameController)
            controllerButton(event.jbutton.button + kControllerButtonBase, event.type == SDL_JOYBUTTONDOWN);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        controllerButton(event.cbutton.button + kControllerButtonBase,
                         event.type == SDL_CONTROLLERBUTTONDOWN);
        break;
    case SDL_JOYDEVICEADDED: openControllers(); break;
    case SDL_DROPFILE:
        fileDropped(event.drop.file && event.drop.file[0] ? stringWithText(event.drop.file) : emptyString());
        break;
    default: break;
    }
}

void GGSDLApp::dispatchWindowEvent(const SDL_Event& event)
{
    switch (event.window.event) {
    case SDL_WINDOWEVENT_MOVED:
        if (!isFullscreen() && (event.window.data1 != 0 || event.window.data2 != 0))
            storeWindowPosition(eventPoint(event.window.data1, event.window.data2));
        break;
    case SDL_WINDOWEVENT_RESIZED:
        m_resizedOnce = true;
        updateWindowSize(eventPoint(event.window.data1, event.window.data2));
        if (hasGraphicsContext())
            graphicsContext().renderer().resizeWindowTarget();
        windowResized();
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        m_hasFocus = true;
        focusChanged(true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        m_hasFocus = false;
        focusChanged(false);
        break;
    default: break;
    }
}

// Text keys repeat with the key; the scancode and the key itself do not.
void GGSDLApp::dispatchKeyDown(const SDL_Event& event)
{
    const SDL_Keysym& keysym = event.key.keysym;
    if (m_textInputActive)
        dispatchTextKey(keysym.sym, keysym.mod);
    if (event.key.repeat)
        return;
    scancodeDown(keysym.scancode, keysym.sym, SDL_GetScancodeName(keysym.scancode));
    keyDown(keysym.sym, keysym.mod);
}

void GGSDLApp::dispatchTextKey(int key, int modifiers)
{
    if (key == SDLK_BACKSPACE || key == SDLK_DELETE) {
        textInput(kDeleteTextKey, modifiers);
        return;
    }
    for (const SDL_Keycode textKey : kTextKeys) {
        if (key == textKey) {
            textInput(key, modifiers);
            return;
        }
    }
    // The paste request: the left system key, which players and scripts
    // already know, and the left Ctrl that Linux desktops use for pasting.
    if (key == SDLK_v && (modifiers & (KMOD_LGUI | KMOD_LCTRL)))
        textInput('v', kConsolePasteModifiers);
}

void GGSDLApp::dispatchMouseButton(const SDL_Event& event, bool down)
{
    if (overlayWantsMouse())
        return;
    int buttons = 0;
    switch (event.button.button) {
    case SDL_BUTTON_LEFT: buttons = kButtonLeft; break;
    case SDL_BUTTON_RIGHT: buttons = kButtonRight; break;
    case SDL_BUTTON_MIDDLE: buttons = kButtonMiddle; break;
    default: return;
    }
    buttons += touchFlag(event.button.which);
    const GGPoint point = eventPoint(event.button.x, event.button.y);
    if (down)
        mouseDown(point, buttons);
    else
        mouseUp(point, buttons);
}

void GGSDLApp::dispatchControllerAxis(int axis, int value)
{
    const auto position = static_cast<float>(value);
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: m_leftStick.x = position; break;
    case SDL_CONTROLLER_AXIS_LEFTY: m_leftStick.y = position; break;
    case SDL_CONTROLLER_AXIS_RIGHTX: m_rightStick.x = position; break;
    case SDL_CONTROLLER_AXIS_RIGHTY: m_rightStick.y = position; break;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: dispatchTrigger(m_leftTrigger, value, kLeftTriggerButton); break;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: dispatchTrigger(m_rightTrigger, value, kRightTriggerButton); break;
    default: break;
    }
    sticksMoved(m_leftStick, m_rightStick);
}

// A trigger is a button that is down only when pulled all the way.
void GGSDLApp::dispatchTrigger(bool& state, int value, int button)
{
    const bool pressed = value == kTriggerPressedValue;
    if (pressed == state)
        return;
    state = pressed;
    controllerButton(button, pressed);
}

bool GGSDLApp::isKeyDown(int key)
{
    if (overlayWantsKeyboard())
        return false;
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    // Replayed keys are held in the replay, not in SDL's state.
    const auto held = [&](SDL_Scancode scancode) {
        return state[scancode] != 0 || (m_replay && m_replay->scancodeHeld(scancode));
    };
    if (key >= 'a' && key <= 'z')
        return held(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (key - 'a')));
    if (key == kControllerXButton)
        return m_gameController && SDL_GameControllerGetButton(m_gameController, SDL_CONTROLLER_BUTTON_X);
    for (const PolledKey& polled : kPolledKeys) {
        if (polled.key == key)
            return held(polled.first) || held(polled.second);
    }
    return false;
}

GGPoint GGSDLApp::controllerAxis(int which)
{
    switch (which) {
    case 1: return m_leftStick;
    case 2: return m_rightStick;
    case kRightTriggerButton: return {m_rightTrigger ? 1.0f : 0.0f, m_rightTrigger ? 1.0f : 0.0f};
    case kLeftTriggerButton: return {m_leftTrigger ? 1.0f : 0.0f, m_leftTrigger ? 1.0f : 0.0f};
    default: return {};
    }
}

// A device added later scans again from the start, so what was open is
// closed first rather than opened twice.
void GGSDLApp::openControllers()
{
    closeController();
    m_controllerName = nullptr;
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        if (SDL_IsGameController(index)) {
            if (SDL_GameController* controller = SDL_GameControllerOpen(index)) {
                m_gameController = controller;
                const char* name = SDL_GameControllerName(controller);
                logMessage("Using controller: %s", name ? name : "");
                SDL_GameControllerEventState(SDL_ENABLE);
                m_controllerName = GGRef<GGString>::retain(stringWithText(name ? name : ""));
                break;
            }
            logWarning("Failed: %s", SDL_GetError());
            m_controllerName = GGRef<GGString>::retain(stringWithText("FAILED"));
            continue;
        }
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        if (!joystick)
            continue;
        if (SDL_JoystickNumAxes(joystick) > 2) {
            m_joystick = joystick;
            const char* name = SDL_JoystickName(joystick);
            logMessage("Using joystick: %s", name ? name : "");
            m_controllerName = GGRef<GGString>::retain(stringWithText(name ? name : ""));
            break;
        }
        SDL_JoystickClose(joystick);
    }
    if (!m_controllerName)
        m_controllerName = GGRef<GGString>::retain(stringWithText("NONE"));
}
