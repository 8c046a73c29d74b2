// One frame of the game: update in its fixed order, then draw. The world
// (game time, camera, threads, room, speech) advances only while the run
// state is 0; UI images keep updating while paused or frozen.
#include "game/GameScene.h"

#include "app/GGLetterbox.h"
#include "app/GGSettings.h"
#include "core/GGLog.h"
#include "game/GameSceneWorld.h"
#include "game/dialog/ZudoDialogs.h"
#include "game/sound/GameSound.h"
#include "render/GGEventManager.h"
#include "render/GGGraphicsContext.h"
#include "render/GGGraphicsDrawable.h"
#include "render/GGGraphicsTexture.h"
#include "render/GGMatrix.h"
#include "render/TransformStack.h"
#include "script/host/ScriptHost.h"
#include "world/Entity.h"
#include "world/Room.h"

#include <cmath>
#include <optional>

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
    if (zudoRunning() && stepZudo() != 0)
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
    const bool atActor =
        settings().soundAtActor && actor && actor->room && actor->room.get() == currentRoom();
    const GGPoint listener = atActor ? actor->position : m_cameraPosition;
    gameSound().setListener({listener.x, listener.y, 0});
}

// A button held still for a while drags every frame, so scripts can scroll
// or aim without the pointer moving.
void GameScene::heldButtonDrag()
{
    if (!(inputState() & kInputPointer) || m_buttons.captured != 0 || m_pressTime == 0)
        return;
    if (realTime() - m_pressTime <= kHeldDragSeconds)
        return;
    raiseScript(ScriptCallback::ClickedDragAt,
                {Mossy::Value::makePoint(std::trunc(m_pointer.x), std::trunc(m_pointer.y))});
}

// The room, the scene's own nodes and the overlays are drawn into the room
// texture at the logical screen size, the interface over them in a second
// pass; the window pass then scales that picture into the letterbox and
// puts the cursor on top at the window's own pixel size.
void GameScene::draw()
{
    if (m_internalError != 0)
        return;
    const GGPoint screen = screenSize(GGScaled::No);
    // A start before the screen had a size could not make the target yet.
    if (!m_roomTexture)
        createRoomTarget();
    if (m_roomTexture && m_roomTexture->resizeRenderTarget(screen)) {
        drawRoomPass(screen);
        drawInterfacePass(screen);
    }
    drawWindowPass();
}

void GameScene::drawRoomPass(GGPoint screen)
{
    GGGraphicsRenderer& renderer = graphicsContext().renderer();
    TransformStack& transforms = transformStack();
    transforms.setProjection(0, 0, screen.x, screen.y);
    if (!renderer.beginPass(m_roomTexture.get(), GGPassClear{m_backgroundColor, std::nullopt, std::nullopt}))
        return;
    const GGIntRect scissor = renderer.scissorForGameRect({0, 0, screen.x, screen.y}, screen);
    renderer.setScissor(true, scissor.x, scissor.y, scissor.width, scissor.height);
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
    renderer.endPass();
}

void GameScene::drawInterfacePass(GGPoint screen)
{
    GGGraphicsRenderer& renderer = graphicsContext().renderer();
    transformStack().setProjection(0, 0, screen.x, screen.y);
    if (!renderer.beginPass(m_roomTexture.get()))
        return;
    gameUI().draw();
    if (GGBaseScene* modal = modalScene())
        modal->draw();
    renderer.endPass();
}

void GameScene::drawWindowPass()
{
    GGGraphicsRenderer& renderer = graphicsContext().renderer();
    if (!renderer.beginPass(kBorderColour))
        return;
    if (m_composite && m_roomTexture) {
        renderer.setViewportToWindowRect(letterboxRect(GGScaled::No));
        m_composite->setFullScreenQuad(m_roomTexture->rowsBottomUp() ? GGFlipV::Yes : GGFlipV::No);
        m_composite->setMatrix("textureMatrix", GGMatrix4::identity());
        m_composite->setMatrix("modelViewProj", GGMatrix4::identity());
        m_composite->draw();
    }
    if (m_cursor && (inputState() & kInputCursor) && settings().hideCursor == 0) {
        // Window coordinates run down from the top; the projection runs up,
        // so the cursor's own picture stays upright.
        const GGIntSize target = renderer.windowTargetSize();
        renderer.setViewport(0, 0, target.width, target.height);
        const GGPoint window = windowSize(GGScaled::No);
        transformStack().setProjection(0, 0, window.x, window.y);
        const GGPoint at = screenToWindow(m_pointer, GGFlipY::Yes);
        m_cursor->drawAt({at.x, window.y - at.y});
    }
    renderer.endPass();
}
