// One frame of the game: update in its fixed order, then draw. The world
// (game time, camera, threads, room, speech) advances only while the run
// state is 0; UI images keep updating while paused or frozen.
#include "game/GameScene.h"

#include "app/GGLetterbox.h"
#include "app/GGSettings.h"
#include "core/GGLog.h"
#include "game/GameSceneWorld.h"
#include "render/GGEventManager.h"
#include "render/GGGraphicsContext.h"
#include "render/TransformStack.h"
#include "script/host/ScriptHost.h"
#include "world/Entity.h"
#include "world/Room.h"

#include <cmath>

namespace {

const GGColor kBorderColour{0, 0, 0, 1};

} // namespace

void GameScene::update(float dt)
{
    if (m_internalError != 0) {
        const int32_t code = m_internalError;
        m_internalError = 0;
        logFatal("Internal error %d", code);
    }
    m_inputBlockTime = std::max(0.0f, m_inputBlockTime - dt);
    if (m_runState == 0 && m_host)
        updateWorld(dt);
    if (!isHalted() && !isDebuggerStopped())
        gameUI().update(dt);
}

void GameScene::updateWorld(float dt)
{
    m_gameTime += dt;
    stepCamera(dt);
    placeListener();
    if (m_overlayMotor && m_overlayMotor->step(dt))
        m_overlayMotor = nullptr;
    if (m_flashMotor && m_flashMotor->step(dt))
        m_flashMotor = nullptr;
    if (gameDialogs().running() && gameDialogs().step() != 0)
        endDialog();
    heldButtonDrag();
    if (m_host->updateThreads(dt) == Mossy::SchedulerResult::DebuggerStopped)
        m_runState |= kRunDebuggerStopped;
    if (m_host->vm().errorCode() != 0 && !isHalted())
        halt(nullptr, 0);
    if (m_runState != 0)
        return;
    if (Room* room = currentRoom())
        room->updateRoom(dt);
    updateSpeech(dt);
    if (GGEventManager* events = eventManager())
        events->update(dt);
}

void GameScene::placeListener()
{
    const Entity* actor = m_selectedActor.get();
    if (settings().soundAtActor && actor && actor->room && actor->room.get() == currentRoom())
        gameSoundCalls().setListener(actor->position);
    else
        gameSoundCalls().setListener(m_cameraPosition);
}

// A button held still for a while drags every frame, so scripts can scroll
// or aim without the pointer moving.
void GameScene::heldButtonDrag()
{
    if (!(inputState() & kInputPointer) || m_buttons.captured != 0 || m_pressTime == 0)
        return;
    if (realTime() - m_pressTime <= kHeldDragSeconds)
        return;
    m_bridge->call("_clickedDragAt",
                   {Mossy::Value::makePoint(std::trunc(m_pointer.x), std::trunc(m_pointer.y))});
}

void GameScene::draw()
{
    if (m_internalError != 0)
        return;
    GGGraphicsRenderer& renderer = graphicsContext().renderer();
    if (!renderer.beginPass(kBorderColour))
        return;
    renderer.setViewportToWindowRect(letterboxRect(GGScaled::No));
    const GGPoint screen = screenSize(GGScaled::No);
    TransformStack& transforms = transformStack();
    transforms.setProjection(0, 0, screen.x, screen.y);
    renderer.fillSolidRect({0, 0, screen.x, screen.y}, m_backgroundColor);
    if (Room* room = currentRoom()) {
        transforms.pushMatrix();
        transforms.translate(screen.x * 0.5f, screen.y * 0.5f);
        const float scale = m_cameraZoom * room->roomScale;
        transforms.scale(scale, scale);
        room->drawRoom(m_cameraPosition);
        transforms.popMatrix();
    }
    drawChildren();
    if (m_overlayColor.a != 0)
        renderer.fillSolidRect({0, 0, screen.x, screen.y}, m_overlayColor);
    if (m_flashColor.a != 0)
        renderer.fillSolidRect({0, 0, screen.x, screen.y}, m_flashColor);
    gameUI().draw();
    if (m_cursor && (inputState() & kInputCursor) && settings().hideCursor == 0)
        m_cursor->drawAt(m_pointer);
    renderer.endPass();
}
