// Player input turned into script callbacks: pointer presses, drags,
// releases, moves and the wheel, the hover over entities, and keys, each
// gated by the run state and the input state.
#include "game/GameScene.h"

#include "app/GGAppAccess.h"
#include "app/GGSettings.h"
#include "core/GGDebugConsole.h"
#include "core/GGLog.h"
#include "game/EditorCommand.h"
#include "game/GameSceneWorld.h"
#include "world/Entity.h"
#include "world/Room.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using Mossy::Value;

namespace {

// Pointer buttons as the shell reports them.
constexpr int kRightButton = 2;
// Presses, drags and releases are offered to a modal scene first, then to on-screen widgets, then
// to game UI buttons, and only then raised as script callbacks. Every pointer handler stores the
// latest position in m_pointer, which refreshHover and refreshPointer read later. A press records
// m_pressPosition, and a drag only counts once the pointer has moved past touchMovedSlop. From
// then on a pressed UI button becomes the captured one in m_buttons until it is released or
// cancelled. Hover is one retained entity in m_hovered, and scripts see it as enter, move and
// leave events through refreshHover and dropHover.
constexpr int kMiddleButton = 4;
// Shift-wheel zoom divides the wheel delta by this, so a delta of 1 moves zoom by 0.1 before it is
// clamped to the range 1 to 5.
constexpr float kWheelZoomStep = 10.0f;
constexpr float kMinWheelZoom = 1.0f;
constexpr float kMaxWheelZoom = 5.0f;
// Wheel delta is scaled to console lines and then truncated. A delta.y of 4 scrolls by -2 lines,
// while a delta of 1 gives -0.5, which becomes 0.
constexpr float kConsoleWheelLines = 0.5f;
// A press that arrives with none of these bits set in inputState() sets off the one-time warning
// in mouseDown.
constexpr int32_t kInputKinds = kInputPointer | kInputKeys | kInputButtons | kInputCursor;

// Scripts get whole screen pixels: trunc rounds toward zero, so 12.7 becomes 12.
Value screenValue(GGPoint point) { return Value::makePoint(std::trunc(point.x), std::trunc(point.y)); }

float distance(GGPoint a, GGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

} // namespace

// Either Control key counts. mouseDown and mouseUp add kButtonsControl to the button mask while it
// is held.
bool GameScene::controlHeld() const { return appKeyDown(SDLK_LCTRL) || appKeyDown(SDLK_RCTRL); }

// Press, drag and release are still passed to a modal scene and to widgets before this check;
// mouseMove checks it first.
bool GameScene::pointerBlocked() const { return isHalted() || isDebuggerStopped(); }

void GameScene::mouseDown(GGPoint point, int buttons)
{
    m_pointer = point;
    m_dragged = false;
    if (GGBaseScene* modal = modalScene()) {
        modal->modalPointer(GGPointerEvent::Down, point, buttons);
        return;
    }
    m_pressPosition = point;
    // The clamp keeps a press at real time zero nonzero. mouseUp and mouseCancel set this back to
    // 0 once the press is over.
    m_pressTime = std::max(realTime(), 1e-6f);
    // A press taken by a widget, blocked, or made during an input-block time stops here, before
    // the double-click timing, so it never counts toward a double click.
    if (widgetsTakePointer(GGPointerEvent::Down, point, buttons) || pointerBlocked() || m_inputBlockTime != 0)
        return;
    if (controlHeld())
        buttons += kButtonsControl;
    const bool lineActive = isTalking(nullptr);
    // A right click skips the spoken line only when the setting allows it and scripts are not
    // taking pointer input. A middle click skips it whatever the input state.
    if (settings().rightClickSkipsDialog && (buttons & kRightButton) && lineActive &&
        !(inputState() & kInputPointer)) {
        endLine(1);
        return;
    }
    if ((buttons & kMiddleButton) && lineActive) {
        endLine(1);
        return;
    }
    // Double clicks are timed in game time against the previous press that got this far. With
    // doubleClickTime 0.3, presses at 10.0 and 10.2 give true.
    m_doubleClick = m_gameTime - m_lastClickTime < settings().doubleClickTime;
    m_lastClickTime = m_gameTime;
    // Input starts off, and a game that never turns it on sees its clicks
    // vanish without a word.
    if (!(inputState() & kInputKinds) && !m_warnedInputOff) {
        m_warnedInputOff = true;
        logWarning("A click arrived while input is off: the game must call inputState(...) to take pointer "
                   "input (see docs/guide/anatomy.md).");
    }
    if (inputState() & kInputButtons) {
        // A UI button under the pointer takes the press and is remembered as pressed, so a later
        // drag can capture it, and ClickedDownAt is not raised.
        if (const int32_t button = gameUI().buttonAt(point)) {
            gameUI().sendButtonEvent(button, kButtonPressed, point, buttons);
            m_buttons.pressed = button;
            return;
        }
    }
    if (inputState() & kInputPointer) {
        // A double click is reported by adding kButtonsDoubleClick to the mask. Hover is refreshed
        // right after, so it matches whatever the click script left behind.
        raiseScript(
            ScriptCallback::ClickedDownAt,
            {screenValue(point), Value::makeInt(buttons + (m_doubleClick ? kButtonsDoubleClick : 0))});
        refreshHover();
    }
}

void GameScene::mouseDrag(GGPoint point, int buttons)
{
    m_pointer = point;
    // m_dragged latches true once the pointer goes past the slop and stays true until the next
    // press or a cancel, even if the pointer comes back.
    if (distance(point, m_pressPosition) > static_cast<float>(settings().touchMovedSlop))
        m_dragged = true;
    if (GGBaseScene* modal = modalScene()) {
        modal->modalPointer(GGPointerEvent::Drag, point, buttons);
        return;
    }
    if (widgetsTakePointer(GGPointerEvent::Drag, point, buttons) || pointerBlocked() ||
        !(inputState() & (kInputPointer | kInputButtons)) || !m_dragged)
        return;
    // The first real drag after a button press turns the press into a capture. The button gets an
    // exit event and loses its hover and press state, so the release becomes
    // kButtonReleasedAfterDrag rather than a click.
    if (m_buttons.captured == 0 && m_buttons.pressed != 0) {
        m_buttons.captured = m_buttons.pressed;
        gameUI().sendButtonEvent(m_buttons.captured, kButtonExited, point, buttons);
        m_buttons.hovered = 0;
        m_buttons.pressed = 0;
    }
    if (m_buttons.captured != 0) {
        const GGPoint room = toRoomPoint(point);
        // While a button is captured the hovered entity is dropped, and refreshHover returns
        // early, so no entity hover fires during the drag.
        dropHover(true, &room);
        if (inputState() & kInputButtons)
            gameUI().sendButtonEvent(m_buttons.captured, kButtonDragged, point, buttons);
        return;
    }
    if (inputState() & kInputPointer)
        raiseScript(ScriptCallback::ClickedDragAt, {screenValue(point)});
}

void GameScene::mouseUp(GGPoint point, int buttons)
{
    m_pointer = point;
    m_pressTime = 0;
    if (GGBaseScene* modal = modalScene()) {
        modal->modalPointer(GGPointerEvent::Up, point, buttons);
        return;
    }
    if (widgetsTakePointer(GGPointerEvent::Up, point, buttons) || pointerBlocked())
        return;
    if (controlHeld())
        buttons += kButtonsControl;
    // The press is cleared before the input check, so a release with input off leaves no stale
    // press for mouseCancel to exit.
    m_buttons.pressed = 0;
    if (!(inputState() & (kInputPointer | kInputButtons)))
        return;
    if (m_buttons.captured != 0) {
        gameUI().sendButtonEvent(m_buttons.captured, kButtonReleasedAfterDrag, point, buttons);
        m_buttons.captured = 0;
        return;
    }
    // A release after a drag never clicks a button, even one under the pointer; it goes on to
    // ClickedUpAt instead.
    if (!m_dragged && (inputState() & kInputButtons)) {
        if (const int32_t button = gameUI().buttonAt(point)) {
            gameUI().sendButtonEvent(button, kButtonClicked, point, buttons);
            return;
        }
    }
    if (inputState() & kInputPointer) {
        raiseScript(ScriptCallback::ClickedUpAt, {screenValue(point), Value::makeInt(buttons)});
        refreshHover();
    }
}

void GameScene::mouseCancel(GGPoint point, int buttons)
{
    m_pressTime = 0;
    m_pointer = point;
    // A modal scene or a widget holding the pointer is let go as well, so
    // none of them waits for a release that will not come.
    if (GGBaseScene* modal = modalScene())
        modal->modalPointer(GGPointerEvent::Cancel, point, buttons);
    // The widgets' answer is ignored here: a cancel reaches every layer rather than stopping at
    // the first one that takes it.
    widgetsTakePointer(GGPointerEvent::Cancel, point, buttons);
    if (m_buttons.pressed != 0)
        gameUI().sendButtonEvent(m_buttons.pressed, kButtonExited, point, buttons);
    // The pressed button is told it was exited first, and then the whole ButtonPointer is replaced
    // with a default one.
    m_buttons = ButtonPointer{};
    m_dragged = false;
}

void GameScene::mouseMove(GGPoint point, [[maybe_unused]] int buttons)
{
    m_pointer = point;
    if (pointerBlocked())
        return;
    if (inputState() & kInputPointer)
        refreshHover();
    if (inputState() & kInputButtons)
        gameUI().refreshButtonHover(point, m_buttons);
}

void GameScene::mouseWheel(GGPoint delta)
{
    // Shift-wheel zoom only works at a nonzero debug level. The vertical delta wins, and the
    // horizontal one is used only when the vertical is zero: delta (0, 5) at zoom 2 gives 2.5. The
    // console scroll below runs either way.
    if (settings().debugLevel != 0 && appKeyDown(SDLK_LSHIFT)) {
        const float step = (delta.y != 0 ? delta.y : delta.x) / kWheelZoomStep;
        setZoom(std::clamp(m_cameraZoom + step, kMinWheelZoom, kMaxWheelZoom));
    }
    if (GGDebugConsole* console = debugConsole(); console && console->displayState() != 0)
        console->scroll(static_cast<int>(-delta.y * kConsoleWheelLines));
}

void GameScene::refreshHover()
{
    if (!(inputState() & kInputPointer) || m_buttons.captured != 0)
        return;
    const GGPoint point = toRoomPoint(m_pointer);
    Entity* candidate = nullptr;
    // Actors are tested before objects. The selected actor is passed to actorAt, and objects are
    // tested with the camera position.
    if (Room* room = currentRoom()) {
        candidate = room->actorAt(point, m_selectedActor.get());
        if (!candidate)
            candidate = room->objectAt(point, m_cameraPosition);
    }
    // If it is the same entity as before, a move event carries the new room point and m_hovered
    // stays unchanged.
    if (candidate && candidate == m_hovered.get()) {
        raiseScript(ScriptCallback::HoverObject,
                    {Value::makeInt(kHoverMove), tableValue(candidate), scriptPoint(point)});
        return;
    }
    // When the entity changes, or there is none, the old one gets its leave event before the new
    // one gets enter.
    dropHover(true, &point);
    if (candidate) {
        m_hovered = GGRef<Entity>::retain(candidate);
        raiseScript(ScriptCallback::HoverObject,
                    {Value::makeInt(kHoverEnter), tableValue(candidate), scriptPoint(point)});
    }
}

void GameScene::dropHover(bool notify, const GGPoint* roomPoint)
{
    if (!m_hovered)
        return;
    // m_hovered is moved out and cleared before the script runs. A script that leads back into
    // refreshHover or dropHover then finds nothing hovered and cannot send leave twice, and
    // previous keeps the entity alive for tableValue.
    const GGRef<Entity> previous = std::move(m_hovered);
    m_hovered = nullptr;
    if (notify)
        raiseScript(ScriptCallback::HoverObject, {Value::makeInt(kHoverLeave), tableValue(previous.get()),
                                                  roomPoint ? scriptPoint(*roomPoint) : Value()});
}

void GameScene::refreshPointer(int32_t mode)
{
    // Mode 1 releases a captured button without sending it an event and drops hover with a null
    // point. Any other mode recomputes entity hover and button hover from the last pointer
    // position.
    if (mode == 1) {
        m_buttons.captured = 0;
        dropHover(true, nullptr);
        return;
    }
    refreshHover();
    if (inputState() & kInputButtons)
        gameUI().refreshButtonHover(m_pointer, m_buttons);
}

void GameScene::textInput(int key, int modifiers)
{
    // Typed text only reaches the console while its display state is 2; otherwise it is dropped.
    if (GGDebugConsole* console = debugConsole(); console && console->displayState() == 2)
        console->handleKey(key, modifiers);
}

void GameScene::keyDown(int key, int modifiers)
{
    // While the console is in display state 2 it owns the keyboard, and key presses raise nothing.
    if (GGDebugConsole* console = debugConsole(); console && console->displayState() == 2)
        return;
    // While halted, keys only drive the halt screen. With a console, Escape quits and Alt+E opens
    // the editor at the error, then quits. Control+Q quits if quitRequested agrees, and
    // Control+Alt+Shift-or-Caps+Q ends the process at once through _Exit, skipping destructors and
    // atexit handlers. No key reaches scripts.
    if (isHalted()) {
        const bool console = debugConsole() != nullptr;
        const bool shift = modifiers & KMOD_SHIFT;
        const bool control = modifiers & KMOD_CTRL;
        const bool alt = modifiers & KMOD_ALT;
        const bool caps = modifiers & KMOD_CAPS;
        if (console && key == SDLK_ESCAPE) {
            appQuit();
            return;
        }
        const GGString* editor = settings().editorCommand.get();
        if (console && key == SDLK_e && alt && !shift && !control && !caps && editor &&
            editor->length() > 0) {
            // editorArguments puts m_errorFile and m_errorLine into editorCommand. If it fails,
            // the warning shows the raw command, and the app quits in both cases.
            if (const auto arguments = editorArguments(editor->view(), m_errorFile, m_errorLine))
                runEditor(*arguments);
            else
                logWarning("debugEditor must hold one %%s and one %%d: %s", editor->text());
            appQuit();
            return;
        }
        if (key == SDLK_q && control && !alt && !shift && !caps) {
            if (quitRequested())
                appQuit();
        } else if (key == SDLK_q && control && alt && (shift || caps)) {
            std::_Exit(0);
        }
        return;
    }
    // When stopped in the debugger, keys reach scripts only while paused or frozen. Otherwise the
    // period key skips the current line when the game is neither paused nor frozen, and that key
    // is not passed to KeyDown.
    if (isDebuggerStopped()) {
        if (!isPaused() && !isFrozen())
            return;
    } else if (!isPaused() && !isFrozen() && key == SDLK_PERIOD) {
        endLine(1);
        return;
    }
    if (inputState() & kInputKeys)
        raiseScript(ScriptCallback::KeyDown, {Value::makeInt(key), Value::makeInt(modifiers)});
}

void GameScene::keyUp(int key, int modifiers)
{
    // Releases are dropped while halted, while stopped in the debugger, or while key input is off.
    if (isHalted() || isDebuggerStopped() || !(inputState() & kInputKeys))
        return;
    raiseScript(ScriptCallback::KeyUp, {Value::makeInt(key), Value::makeInt(modifiers)});
}
