// The scene's run state, input stack, errors and their sounds, quitting,
// and the two small pieces of arithmetic the rest relies on (line times and
// the camera glide), kept free so they can be tested on their own.
#include "game/GameScene.h"

#include "app/GGSettings.h"
#include "core/GGClock.h"
#include "core/GGDebugConsole.h"
#include "core/GGLog.h"
#include "game/GameSceneFactory.h"
#include "game/GameSceneWorld.h"
#include "game/GameState.h"
#include "game/sound/GameSound.h"
#include "script/host/ScriptHost.h"
#include "world/Entity.h"
#include "world/Room.h"

#include <algorithm>
#include <cmath>

namespace {

// An error or warning sound plays at most once in this many seconds.
constexpr float kSoundRepeatSeconds = 5.0f;
constexpr const char* kErrorSoundEvent = "event:/system/error";
constexpr const char* kWarningSoundEvent = "event:/system/warning";
constexpr const char* kPausedBus = "paused";

// The error and warning sounds are for the game's developers: they play
// only where the debug console exists, so players of a build without one
// hear none, and at most once in kSoundRepeatSeconds.
bool soundDue(float now, float& lastPlayed)
{
    if (!debugConsole() || now - lastPlayed <= kSoundRepeatSeconds)
        return false;
    lastPlayed = now;
    return true;
}

} // namespace

GameScene* gameScene() { return g_game.scene; }

void setGameScenePointer(GameScene* scene) { g_game.scene = scene; }

GGPoint cameraGlide(GGPoint position, GGPoint target, float dt)
{
    const float e = std::clamp(std::exp2(-4.0f * dt), 0.0f, 1.0f);
    return {(1 - e) * target.x + e * position.x, (1 - e) * target.y + e * position.y};
}

void InputStack::apply(int32_t value)
{
    if (value & kInputPop) {
        if (m_depth == 0) {
            logWarning("Input stack underflow");
            return;
        }
        m_state = m_saved[static_cast<size_t>(--m_depth)];
        return;
    }
    if (value & kInputPush) {
        if (m_depth >= kInputStackSize)
            logWarning("Input stack overflow");
        else
            m_saved[static_cast<size_t>(m_depth++)] = m_state;
    }
    m_state = value & ~(kInputPush | kInputPop);
}

void InputStack::assign(int32_t state, std::span<const int32_t> saved)
{
    m_depth = static_cast<int>(std::min(saved.size(), m_saved.size()));
    std::copy_n(saved.begin(), m_depth, m_saved.begin());
    m_state = state;
}

GameScene* GameScene::make() { return new GameScene(); }

GameScene::GameScene() = default;

GameScene::~GameScene()
{
    if (g_game.scene == this)
        g_game.scene = nullptr;
}

void GameScene::setInputState(int32_t value)
{
    m_input.apply(value);
    // The thread library's own inputState reads the host's copy.
    if (m_host)
        m_host->setInputState(m_input.state());
}

void GameScene::setDebuggerStopped(bool stopped)
{
    if (stopped)
        m_runState |= kRunDebuggerStopped;
    else
        m_runState &= ~static_cast<uint32_t>(kRunDebuggerStopped);
}

void GameScene::setPaused(bool paused)
{
    if (isPaused() == paused)
        return;
    if (paused)
        m_runState |= kRunPaused;
    else
        m_runState &= ~static_cast<uint32_t>(kRunPaused);
    raiseScript(ScriptCallback::PauseGame, {Mossy::Value::makeInt(paused ? 1 : 0)});
}

void GameScene::setFrozen(bool frozen)
{
    if (frozen)
        m_runState |= kRunFrozen;
    else
        m_runState &= ~static_cast<uint32_t>(kRunFrozen);
}

// A pause the player caused by leaving the window is undone when they come
// back; a pause the scripts made stays.
void GameScene::focusChanged(bool focused)
{
    if (settings().runNoFocus)
        return;
    raiseScript(ScriptCallback::GameFocus, {Mossy::Value::makeInt(focused ? 1 : 0)});
    if (!focused) {
        mouseCancel(m_pointer, 0);
        if (!isPaused()) {
            m_runState |= kRunPaused;
            raiseScript(ScriptCallback::PauseGame, {Mossy::Value::makeInt(1)});
            m_pausedByFocus = true;
        }
        gameSound().pauseGroup(kPausedBus, true);
        gameSound().updateSound(0);
        return;
    }
    if (m_pausedByFocus && isPaused()) {
        m_runState &= ~static_cast<uint32_t>(kRunPaused);
        raiseScript(ScriptCallback::PauseGame, {Mossy::Value::makeInt(0)});
    }
    m_pausedByFocus = false;
    gameSound().pauseGroup(kPausedBus, false);
}

// Under a fixed frame time the total-time clock is the frame clock, so the
// sound rule and held-button drags repeat exactly.
float GameScene::realTime() const { return totalGameTime(); }

void GameScene::halt(const char* file, int line)
{
    errorSound();
    m_runState &= ~static_cast<uint32_t>(kRunPaused);
    m_runState |= kRunHalted;
    if (file) {
        m_errorFile = file;
        m_errorLine = line;
    }
    if (GGDebugConsole* console = debugConsole()) {
        if (console->displayState() == 0)
            console->setDisplayState(1);
    }
}

// The game has stopped: music and effects playing on would hide that it did.
void GameScene::errorSound()
{
    if (!soundDue(realTime(), m_errorSoundTime))
        return;
    gameSound().stopMasterBus();
    gameSound().playEvent(kErrorSoundEvent);
}

void GameScene::warningSound()
{
    if (soundDue(realTime(), m_warningSoundTime))
        gameSound().playEvent(kWarningSoundEvent);
}

bool GameScene::quitRequested()
{
    if (isHalted() || isDebuggerStopped() || !m_bridge || !m_bridge->hasFunction(ScriptCallback::QuitGame))
        return true;
    const std::optional<Mossy::Held> result = raiseScript(ScriptCallback::QuitGame, {});
    return result && Mossy::isTrue(result->get());
}

GGBaseScene* makeGameScene() { return GameScene::make(); }
