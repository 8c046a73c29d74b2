// The dispatch of SDL events, synthesised here, to the application's
// operations: button and touch flags, drags, text keys and repeats, trigger
// thresholds, wheel, focus, window moves and resizes, quit; and the base
// application's conversion of pointer points for the scene.
#include "AppTestApp.h"

#include "app/GGAppScene.h"
#include "app/GGAppState.h"
#include "app/GGLetterbox.h"
#include "app/GGSDLAppOverlay.h"
#include "core/GGRef.h"

#include <SDL.h>
#include <imgui/imgui.h>

#include <functional>

namespace {

// Every button event lands at 10,20; passing SDL_TOUCH_MOUSEID as which marks the press as touch,
// which the table expects as 32 added to the button flag, so a touched left press records 33.
SDL_Event mouseButton(uint32_t type, uint8_t button, uint32_t which = 0)
{
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.which = which;
    event.button.x = 10;
    event.button.y = 20;
    return event;
}

// The state argument is the held-button mask; with both left and right held the drag is reported
// as left only, and touch again adds 32, so a touched right drag records 34.
SDL_Event mouseMotion(uint32_t state, uint32_t which = 0)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.state = state;
    event.motion.which = which;
    event.motion.x = 30;
    event.motion.y = 40;
    return event;
}

// Symbol and scancode are set separately because the recorded scancode call shows both; a nonzero
// repeat marks an auto-repeat, which without text input is dropped for key down and key up alike.
SDL_Event key(uint32_t type, SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod = 0, uint8_t repeat = 0)
{
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = sym;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat;
    return event;
}

// Per the table, a trigger counts as pressed only at 32767: 16000 presses nothing, and easing from
// 32767 to 32766 releases it; each axis event also reports both sticks.
SDL_Event controllerAxis(uint8_t axis, int16_t value)
{
    SDL_Event event{};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.axis = axis;
    event.caxis.value = value;
    return event;
}

// Only the precise fields are filled, so fractional deltas reach the dispatcher; 0.005 by -0.01 is
// dropped while 0 by -1.5 passes.
SDL_Event wheel(float x, float y)
{
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.preciseX = x;
    event.wheel.preciseY = y;
    return event;
}

// For moves data1 and data2 are the position, for resizes the new width and height; focus events
// leave them zero.
SDL_Event windowEvent(uint8_t kind, int32_t data1 = 0, int32_t data2 = 0)
{
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// SDL_strlcpy truncates to the fixed buffer and terminates it; the table shows only the first byte
// is passed on, as a signed char, so a byte of 0xC3 records -61.
SDL_Event textEvent(const char* text)
{
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    return event;
}

// Everything but the type stays zeroed, which is enough for quit, drop and clipboard events.
SDL_Event ofType(uint32_t type)
{
    SDL_Event event{};
    event.type = type;
    return event;
}

SDL_Event controllerButtonEvent(uint32_t type, uint8_t button)
{
    SDL_Event event{};
    event.type = type;
    event.cbutton.button = button;
    return event;
}

// One row of the dispatch table; its name becomes the test name.
struct DispatchCase {
    const char* name;
    // Events that set the stage first; their calls are not checked.
    std::vector<SDL_Event> before;
    // Turns text input on before the before events run, which changes how backspace, arrows and
    // modified keys are reported.
    bool textInput;
    SDL_Event event;
    // The exact calls the event must record, in order; an empty list means the event must reach no
    // operation.
    std::vector<std::string> calls;
};

const std::vector<DispatchCase>& dispatchCases()
{
    // A function-local static, built once on first use, so every parameterised test reads the same
    // table.
    static const std::vector<DispatchCase> cases = {
        {"LeftPress", {}, false, mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT), {"mouseDown 10,20 1"}},
        {"TouchPressAddsThirtyTwo",
         {},
         false,
         mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
         {"mouseDown 10,20 33"}},
        {"RightRelease", {}, false, mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT), {"mouseUp 10,20 2"}},
        {"MiddlePress",
         {},
         false,
         mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE),
         {"mouseDown 10,20 4"}},
        {"SideButtonsAreIgnored", {}, false, mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1), {}},
        {"LeftWinsADragWithBothHeld",
         {},
         false,
         mouseMotion(SDL_BUTTON_LMASK | SDL_BUTTON_RMASK),
         {"mouseDrag 30,40 1"}},
        {"RightDragByTouch",
         {},
         false,
         mouseMotion(SDL_BUTTON_RMASK, SDL_TOUCH_MOUSEID),
         {"mouseDrag 30,40 34"}},
        {"MoveWithoutButtons", {}, false, mouseMotion(0), {"mouseMove 30,40 0"}},
        {"TouchMove", {}, false, mouseMotion(0, SDL_TOUCH_MOUSEID), {"mouseMove 30,40 32"}},
        {"KeyWithoutTextInput",
         {},
         false,
         key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT),
         {"scancodeDown 4 97 A", "keyDown 97 0x1"}},
        {"KeyRepeatWithoutTextInputSendsNothing",
         {},
         false,
         key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, 0, 1),
         {}},
        {"BackspaceBecomesDeleteText",
         {},
         true,
         key(SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE),
         {"textInput 127 0", "scancodeDown 42 8 Backspace", "keyDown 8 0"}},
        {"HeldBackspaceRepeatsOnlyTheTextKey",
         {},
         true,
         key(SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 0, 1),
         {"textInput 127 0"}},
        {"ArrowIsATextKey",
         {},
         true,
         key(SDL_KEYDOWN, SDLK_UP, SDL_SCANCODE_UP, 0, 1),
         {"textInput 1073741906 0"}},
        {"LetterIsNoTextKey", {}, true, key(SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q, 0, 1), {}},
        {"PasteRequest",
         {},
         true,
         key(SDL_KEYDOWN, SDLK_v, SDL_SCANCODE_V, KMOD_LGUI),
         {"textInput 118 0x300", "scancodeDown 25 118 V", "keyDown 118 0x400"}},
        {"PasteRequestWithControl",
         {},
         true,
         key(SDL_KEYDOWN, SDLK_v, SDL_SCANCODE_V, KMOD_LCTRL),
         {"textInput 118 0x300", "scancodeDown 25 118 V", "keyDown 118 0x40"}},
        {"KeyUp", {}, false, key(SDL_KEYUP, SDLK_SPACE, SDL_SCANCODE_SPACE), {"keyUp 32 0"}},
        {"KeyUpRepeatIsDropped", {}, false, key(SDL_KEYUP, SDLK_SPACE, SDL_SCANCODE_SPACE, 0, 1), {}},
        {"KeysWaitForFocus",
         {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)},
         false,
         key(SDL_KEYDOWN, SDLK_SPACE, SDL_SCANCODE_SPACE),
         {}},
        {"PointerNeedsNoFocus",
         {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)},
         false,
         mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT),
         {"mouseDown 10,20 1"}},
        {"FocusComesBack",
         {windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)},
         false,
         windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
         {"focusChanged 1"}},
        {"TextInputSendsTheFirstByte", {}, true, textEvent("\xC3\xA9"), {"textInput -61 0"}},
        {"TextInputNeedsTextInputOn", {}, false, textEvent("a"), {}},
        {"StickMoves",
         {},
         false,
         controllerAxis(SDL_CONTROLLER_AXIS_RIGHTY, -200),
         {"sticksMoved 0,0 0,-200"}},
        {"HalfPulledTriggerIsNotPressed",
         {},
         false,
         controllerAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 16000),
         {"sticksMoved 0,0 0,0"}},
        {"FullyPulledTriggerPresses",
         {},
         false,
         controllerAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767),
         {"controllerButton 0x4011 1", "sticksMoved 0,0 0,0"}},
        {"EasedTriggerReleases",
         {controllerAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767)},
         false,
         controllerAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32766),
         {"controllerButton 0x4010 0", "sticksMoved 0,0 0,0"}},
        {"ControllerButtonGetsTheBase",
         {},
         false,
         controllerButtonEvent(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_RIGHT),
         {"controllerButton 0x400e 1"}},
        {"TinyWheelIsIgnored", {}, false, wheel(0.005f, -0.01f), {}},
        {"Wheel", {}, false, wheel(0, -1.5f), {"mouseWheel 0,-1.5"}},
        {"UnknownEventDoesNothing", {}, false, ofType(SDL_CLIPBOARDUPDATE), {}},
    };
    return cases;
}

class DispatchEvent : public AppTest, public testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchEvent, CallsTheOperationsTheTableNames)
{
    const DispatchCase& c = GetParam();
    RecordingApp app;
    // Text input goes on before the staging events, so they are dispatched in the same mode as the
    // checked event.
    if (c.textInput)
        app.startTextInput();
    for (const SDL_Event& event : c.before)
        app.dispatchEvent(event);
    // Clearing here keeps the staging calls out of the comparison; in FocusComesBack the focus
    // loss would otherwise leave "focusChanged 0" ahead of "focusChanged 1".
    app.calls.clear();
    app.dispatchEvent(c.event);
    EXPECT_EQ(app.calls, c.calls);
}

// Each row's name is used as the test name, so names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Events, DispatchEvent, testing::ValuesIn(dispatchCases()),
                         [](const testing::TestParamInfo<DispatchCase>& info) { return info.param.name; });

using DispatchWindowEvent = AppTest;

TEST_F(DispatchWindowEvent, MovedWindowIsRememberedUnlessAtTheOrigin)
{
    RecordingApp app;
    app.dispatchEvent(windowEvent(SDL_WINDOWEVENT_MOVED, 120, 80));
    EXPECT_EQ(userPrefs()->getPoint("windowPosition", {}), (GGPoint{120, 80}));
    // A move to 0,0 must leave the remembered 120,80 in place.
    app.dispatchEvent(windowEvent(SDL_WINDOWEVENT_MOVED, 0, 0));
    EXPECT_EQ(userPrefs()->getPoint("windowPosition", {}), (GGPoint{120, 80}));
}

TEST_F(DispatchWindowEvent, ResizeRecomputesTheLetterbox)
{
    // Scaling 1280 by 720 to the 1000-wide window gives a height of 562.5, leaving 218.75 above
    // and below in the 1000-high window, which rounds to the 219 in the expected rect.
    setScreenGeometry({1280, 720}, {}, {1280, 720});
    RecordingApp app;
    app.dispatchEvent(windowEvent(SDL_WINDOWEVENT_RESIZED, 1000, 1000));
    EXPECT_TRUE(app.resizedOnce());
    EXPECT_EQ(letterboxRect(GGScaled::No), (GGRect{0, 219, 1000, 782}));
    // Undoes the geometry so later tests start from the default state.
    resetAppState();
}

TEST_F(DispatchWindowEvent, FocusLossIsRememberedAndReported)
{
    RecordingApp app;
    app.dispatchEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(app.hasFocus());
    EXPECT_EQ(app.calls, (std::vector<std::string>{"focusChanged 0"}));
}

// The overlay's capture flags hold back what it wants for itself.
TEST_F(DispatchWindowEvent, OverlayCaptureHoldsBackPointerAndKeys)
{
    RecordingApp app;
    createOverlay(nullptr);
    // The capture flags are set after the overlay exists, so the dispatcher sees them on the next
    // events.
    ImGui::GetIO().WantCaptureMouse = true;
    ImGui::GetIO().WantCaptureKeyboard = true;
    app.dispatchEvent(mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    app.dispatchEvent(key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A));
    // With keyboard capture cleared the key up passes, while the earlier press and key down stay
    // held back.
    ImGui::GetIO().WantCaptureKeyboard = false;
    app.dispatchEvent(key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A));
    destroyOverlay();
    EXPECT_EQ(app.calls, (std::vector<std::string>{"keyUp 97 0"}));
}

// The scene can refuse a quit: quitRequested returns allowQuit, and SDL_QUIT sets the quit flag
// only when it is true.
class QuitScene final : public GGAppScene {
  public:
    bool allowQuit = false;
    bool quitRequested() override { return allowQuit; }
};

TEST_F(DispatchWindowEvent, QuitNeedsTheScenesConsent)
{
    const GGRef<QuitScene> scene = GGRef<QuitScene>::adopt(new QuitScene);
    RecordingApp app;
    app.setCurrentScene(scene.get());
    app.dispatchEvent(ofType(SDL_QUIT));
    EXPECT_FALSE(app.quitFlag());
    scene->allowQuit = true;
    app.dispatchEvent(ofType(SDL_QUIT));
    EXPECT_TRUE(app.quitFlag());
    // Clears the current scene so it does not stay set after the test's scene reference is
    // released.
    app.setCurrentScene(nullptr);
}

TEST_F(DispatchWindowEvent, DroppedFileArrivesAsAString)
{
    RecordingApp app;
    // A writable array because the drop event's file field is a non-const char pointer.
    char path[] = "/tmp/room.derov";
    SDL_Event event = ofType(SDL_DROPFILE);
    event.drop.file = path;
    app.dispatchEvent(event);
    // A null file must still arrive, as an empty string.
    event.drop.file = nullptr;
    app.dispatchEvent(event);
    EXPECT_EQ(app.calls, (std::vector<std::string>{"fileDropped '/tmp/room.derov'", "fileDropped ''"}));
}

class PointerScene final : public GGAppScene {
  public:
    std::vector<std::string> calls;
    void mouseDown(GGPoint p, int buttons) override
    {
        calls.push_back(formatText("down %g,%g %d", p.x, p.y, buttons));
    }
    void mouseWheel(GGPoint delta) override { calls.push_back(formatText("wheel %g,%g", delta.x, delta.y)); }
};

// The scene sees game-screen points, y up; the wheel's delta is no point and
// passes as it is.
TEST_F(DispatchWindowEvent, SceneGetsScreenPoints)
{
    setScreenGeometry({2560, 1080}, {}, {1280, 720});
    const GGRef<PointerScene> scene = GGRef<PointerScene>::adopt(new PointerScene);
    // The base application rather than the recording one, so its conversion of pointer points runs
    // before the scene sees them.
    GameApp app;
    app.setCurrentScene(scene.get());
    SDL_Event press = mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    // Scaling 1280 by 720 by 1.5 fills the 1080 height and is 1920 wide, leaving 320 on each side,
    // so window point 320,1080 is the game's bottom-left corner, 0,0, with y up; the touch flag
    // still adds 32.
    press.button.x = 320;
    press.button.y = 1080;
    app.dispatchEvent(press);
    app.dispatchEvent(wheel(3, 0));
    // The scene is cleared and the state reset before checking, so a failed expectation leaves
    // nothing set for later tests.
    app.setCurrentScene(nullptr);
    resetAppState();
    EXPECT_EQ(scene->calls, (std::vector<std::string>{"down 0,0 33", "wheel 3,0"}));
}

} // namespace
