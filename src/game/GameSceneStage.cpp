// What the scripts stage on the scene: room switches and the camera, the
// selected actor, speech slots, cutscenes, the overlay and flash colours and
// dialogs.
#include "game/GameScene.h"

#include "app/GGSettings.h"
#include "core/GGLog.h"
#include "game/GameSceneWorld.h"
#include "game/dialog/ZudoDialogs.h"
#include "render/GGEventManager.h"
#include "script/host/ScriptHost.h"
#include "world/Entity.h"
#include "world/Room.h"

#include <algorithm>
#include <cmath>

using Mossy::Value;

namespace {

// The curve number that both the overlay fade and the flash hand to their colour motor.
constexpr int32_t kFadeCurve = 1;

// Slots are numbered from 1 to kSpeechSlots and m_slots is indexed by slot - 1, so a slot of 0, a
// negative slot or one past the end is refused before any index is taken.
bool validSlot(int32_t slot) { return slot >= 1 && slot <= kSpeechSlots; }

} // namespace

// Returns null after logging when no defined room has the id; the hover is cleared and input is
// blocked even then. If two defined rooms share an id, the later one in the list wins.
Room* GameScene::switchRoom(int32_t roomId, int32_t entityId)
{
    m_hovered = nullptr;
    m_inputBlockTime = kInputBlockSeconds;
    Room* room = nullptr;
    for (const GGRef<Room>& defined : definedRooms()) {
        if (defined->id == roomId)
            room = defined.get();
    }
    if (!room) {
        logError("Can't find room %d", roomId);
        return nullptr;
    }
    // Keeps the new room referenced while the old room exits and the new one enters.
    const GGRef<Room> keep = GGRef<Room>::retain(room);
    if (Room* current = currentRoom())
        current->exitRoom();
    setZoom(1);
    setCurrentRoom(room);
    m_followed = nullptr;
    // The camera starts at the middle of the room's camera bounds. For example, cameraMinX 100 and
    // cameraMaxX 500 give x 300 before clamping.
    const GGPoint centre{(room->cameraMinX + room->cameraMaxX) * 0.5f,
                         (room->cameraMinY + room->cameraMaxY) * 0.5f};
    m_cameraPosition = centre;
    clampCamera(m_cameraPosition);
    m_cameraTarget = m_cameraPosition;
    room->enterRoom();
    // Only a found entity moves the camera onto it; stepCamera(0) then clamps it and works out the
    // target from there.
    if (Entity* entity = entityWithId(entityId)) {
        m_cameraPosition = entity->position;
        stepCamera(0);
    }
    // The snap takes effect the next time stepCamera runs with a followed entity: the camera jumps
    // to the target instead of gliding.
    m_cameraSnap = true;
    return room;
}

void GameScene::setSelectedActor(Entity* actor)
{
    // A null actor is allowed; the script then gets the null value that tableValue gives.
    m_selectedActor = GGRef<Entity>::retain(actor);
    raiseScript(ScriptCallback::SelectedActorChanged, {tableValue(actor)});
}

void GameScene::clampCamera(GGPoint& point) const
{
    const Room* room = currentRoom();
    if (!room)
        return;
    // The std::max keeps std::clamp's low bound from exceeding its high bound when a room's max is
    // below its min. With min 300 and max 200, x is always 300.
    point.x = std::clamp(point.x, room->cameraMinX, std::max(room->cameraMinX, room->cameraMaxX));
    point.y = std::clamp(point.y, room->cameraMinY, std::max(room->cameraMinY, room->cameraMaxY));
}

void GameScene::setCameraAt(GGPoint point)
{
    // Placing the camera ends any follow, otherwise the next stepCamera would pull the camera back
    // toward the followed entity.
    m_followed = nullptr;
    clampCamera(point);
    m_cameraPosition = point;
    m_cameraTarget = point;
}

void GameScene::followEntity(Entity* entity, bool snap)
{
    if (!entity)
        return;
    // An entity in another room brings that room in first; an entity with no room keeps the
    // current one.
    if (entity->room && entity->room.get() != currentRoom())
        switchRoom(entity->room->id, 0);
    m_followed = GGRef<Entity>::retain(entity);
    if (snap)
        m_cameraSnap = true;
    // Sets the target at once, and the position too when a snap is pending.
    stepCamera(0);
}

void GameScene::setZoom(float zoom)
{
    m_zoomMotor = nullptr;
    m_cameraZoom = zoom;
}

void GameScene::zoomTo(int32_t curve, float time, float from, float to)
{
    m_zoomMotor = nullptr;
    // A zero time sets the zoom directly; otherwise the motor drives m_cameraZoom from `from`, not
    // from the current zoom, and stepCamera steps it.
    if (time == 0) {
        m_cameraZoom = to;
        return;
    }
    m_zoomMotor = GGRef<GGMotor>::adopt(GGMotor::make());
    m_zoomMotor->setupFloatMotor(
        curve, time, from, to, [this](float zoom) { m_cameraZoom = zoom; }, nullptr);
}

// The order is zoom motor, then follow target and snap, then glide. Without a followed entity the
// target stays wherever setCameraAt or switchRoom left it.
void GameScene::stepCamera(float dt)
{
    if (m_zoomMotor && m_zoomMotor->step(dt))
        m_zoomMotor = nullptr;
    if (m_followed) {
        m_cameraTarget = {m_followed->position.x + m_followed->cameraOffset.x,
                          m_followed->position.y + m_followed->cameraOffset.y};
        clampCamera(m_cameraTarget);
        if (m_cameraSnap) {
            m_cameraPosition = m_cameraTarget;
            m_cameraSnap = false;
            // A snap moves the room under a still pointer, so what the pointer is over is worked
            // out again.
            refreshPointer(0);
        }
    }
    if (m_cameraPosition.x == m_cameraTarget.x && m_cameraPosition.y == m_cameraTarget.y)
        return;
    const float dx = m_cameraTarget.x - m_cameraPosition.x;
    const float dy = m_cameraTarget.y - m_cameraPosition.y;
    // Under one point of distance the glide stops by moving the target onto the position. For
    // example, position (100, 100) and target (100.3, 100.4) are 0.5 apart, so the target becomes
    // (100, 100).
    if (std::sqrt(dx * dx + dy * dy) < 1) {
        m_cameraTarget = m_cameraPosition;
        return;
    }
    m_cameraPosition = cameraGlide(m_cameraPosition, m_cameraTarget, dt);
    clampCamera(m_cameraPosition);
}

GGPoint GameScene::toRoomPoint(GGPoint screen) const
{
    const GGPoint size = m_bridge ? m_bridge->screenSize() : kDefaultScreenSize;
    const Room* room = currentRoom();
    // The room's scale times the zoom gives screen points per room point. Example: width 1280, z
    // 2, camera x 500: screen x 0 maps to 500 - 320 = 180 and screen x 640 maps to 500.
    const float z = (room ? room->roomScale : 1) * m_cameraZoom;
    const float x = m_cameraPosition.x - size.x / z * 0.5f + screen.x / z;
    const float y = m_cameraPosition.y - size.y / z * 0.5f + screen.y / z;
    // Both results are truncated toward zero and held at 0 or above.
    return {std::max(0.0f, std::trunc(x)), std::max(0.0f, std::trunc(y))};
}

GGPoint GameScene::toScreenPoint(GGPoint point) const
{
    const GGPoint size = m_bridge ? m_bridge->screenSize() : kDefaultScreenSize;
    const Room* room = currentRoom();
    const float z = (room ? room->roomScale : 1) * m_cameraZoom;
    // This is the inverse of toRoomPoint: the offset from the camera is scaled by z and measured
    // from the screen's centre.
    const float x = (point.x - m_cameraPosition.x) * z + size.x * 0.5f;
    const float y = (point.y - m_cameraPosition.y) * z + size.y * 0.5f;
    return {std::max(0.0f, std::trunc(x)), std::max(0.0f, std::trunc(y))};
}

LineTiming GameScene::lineTiming() const
{
    const Settings& current = settings();
    return {.baseTime = current.sayLineBaseTime,
            .charTime = current.sayLineCharTime,
            .minTime = current.sayLineMinTime,
            .speed = m_sayLineSpeed};
}

// Returns false for a bad slot or when the StartSayline callback gives no result; in that second
// case the slot is left empty.
bool GameScene::startLine(int32_t slot, Entity* actor, GGString* text, float time)
{
    if (!validSlot(slot))
        return false;
    // Ends every line of the actor that held this slot, not only this slot's line.
    if (SpeechSlot& previous = m_slots[static_cast<size_t>(slot - 1)]; previous.active && previous.actor)
        stopLines(previous.actor.get());
    const std::optional<Mossy::Held> result =
        raiseScript(ScriptCallback::StartSayline, {tableValue(actor), Mossy::stringValue(text->view())});
    if (!result)
        return false;
    SpeechSlot& line = m_slots[static_cast<size_t>(slot - 1)];
    line.active = true;
    // A non-number result leaves imageId at 0, which endLine reads as no image to delete.
    line.imageId = (*result)->isNumber() ? (*result)->asInt() : 0;
    // A time of -1 asks for the default: kForeverLineSeconds while sayLineForever is on, else a
    // duration from the text length and lineTiming().
    if (time == -1)
        time = m_sayLineForever ? kForeverLineSeconds : lineDuration(text->length(), lineTiming());
    line.timeLeft = time;
    line.actor = GGRef<Entity>::retain(actor);
    return true;
}

// The slot is cleared before the callbacks run, so a script that starts a
// new line from "_doneSayline" gets a free slot.
void GameScene::endLine(int32_t slot)
{
    if (!validSlot(slot))
        return;
    SpeechSlot& line = m_slots[static_cast<size_t>(slot - 1)];
    if (!line.active)
        return;
    // The copy keeps the actor referenced through the callbacks after the slot is cleared.
    const SpeechSlot ended = line;
    line = SpeechSlot{};
    if (ended.imageId != 0)
        gameUI().deleteImage(ended.imageId);
    raiseScript(ScriptCallback::DoneSayline, {tableValue(ended.actor.get())});
    if (ended.actor)
        ended.actor->lineEnded();
}

void GameScene::stopLines(Entity* actor)
{
    for (int32_t slot = 1; slot <= kSpeechSlots; ++slot) {
        const SpeechSlot& line = m_slots[static_cast<size_t>(slot - 1)];
        if (!line.active)
            continue;
        // A null actor ends every line. Actors match by id, not by pointer.
        if (!actor || (line.actor && line.actor->id == actor->id))
            endLine(slot);
    }
}

const SpeechSlot& GameScene::speechSlot(int32_t slot) const
{
    static const SpeechSlot kNone;
    // A bad slot reads as an inactive, empty slot instead of failing.
    return validSlot(slot) ? m_slots[static_cast<size_t>(slot - 1)] : kNone;
}

bool GameScene::isTalking(const Entity* actor) const
{
    return std::any_of(m_slots.begin(), m_slots.end(), [actor](const SpeechSlot& line) {
        return line.active && (!actor || (line.actor && line.actor->id == actor->id));
    });
}

void GameScene::updateSpeech(float dt)
{
    for (int32_t slot = 1; slot <= kSpeechSlots; ++slot) {
        SpeechSlot& line = m_slots[static_cast<size_t>(slot - 1)];
        // A line with timeLeft 0 never runs out by time, so a line started with time 0 lasts until
        // something ends it.
        if (!line.active || line.timeLeft == 0)
            continue;
        line.timeLeft -= dt;
        // Example: timeLeft 0.01 and dt 0.016 go to -0.006, which is pinned to 0 before the line
        // ends.
        if (line.timeLeft <= 0) {
            line.timeLeft = 0;
            endLine(slot);
        }
    }
}

bool GameScene::startCutscene(const Mossy::Held& function, const Mossy::Held& override)
{
    if (m_cutsceneThread != 0) {
        m_cutsceneError = "cutscene called while another cutscene is running";
        return false;
    }
    m_cutsceneFunction = function;
    m_overrideFunction = override;
    // Here -1 means a cutscene whose thread isn't known yet, so a startCutscene from the
    // StartCutscene callback is refused. Afterwards 0 means none and a positive value is the
    // running thread.
    m_cutsceneThread = -1;
    m_hasOverride = override->kind == Mossy::kClosure;
    m_overriding = false;
    raiseScript(ScriptCallback::StartCutscene, {});
    const int id = m_host->startClosure(m_cutsceneFunction.get());
    // A closure that can't start ends the cutscene at once, yet the call still returns true.
    if (id == 0)
        endCutscene();
    else
        m_cutsceneThread = id;
    return true;
}

// Returns -1 when there is no override closure. It returns 0 when no cutscene runs, when an
// override already runs (so a second one is ignored), and when the override has started.
int32_t GameScene::overrideCutscene()
{
    if (m_cutsceneThread == 0 || m_overriding)
        return 0;
    if (!m_hasOverride) {
        raiseScript(ScriptCallback::OverrideCutscene, {Value::makeInt(0)});
        return -1;
    }
    m_overriding = true;
    raiseScript(ScriptCallback::OverrideCutscene, {Value::makeInt(1)});
    if (m_cutsceneThread > 0)
        m_host->stopThread(m_cutsceneThread);
    // The stopped thread's end must not end the cutscene the override
    // continues.
    m_cutsceneThread = -1;
    const int id = m_host->startClosure(m_overrideFunction.get());
    if (id == 0)
        endCutscene();
    else
        m_cutsceneThread = id;
    return 0;
}

void GameScene::threadEnded(int id)
{
    // Id 0 never matches, and -1 only marks a pending start.
    if (id != 0 && id == m_cutsceneThread)
        endCutscene();
}

void GameScene::endCutscene()
{
    // The state is cleared before the EndCutscene callback, so the callback can start a new
    // cutscene.
    m_cutsceneThread = 0;
    m_cutsceneFunction = {};
    m_overrideFunction = {};
    m_hasOverride = false;
    m_overriding = false;
    raiseScript(ScriptCallback::EndCutscene, {});
}

void GameScene::setOverlayColor(const GGColor& color)
{
    m_overlayMotor = nullptr;
    m_overlayColor = color;
}

void GameScene::fadeOverlay(const GGColor& color, float time)
{
    m_overlayMotor = nullptr;
    if (time == 0) {
        m_overlayColor = color;
        return;
    }
    m_overlayMotor = GGRef<GGMotor>::adopt(GGMotor::make());
    // The fade starts from the current overlay colour, which may be mid-fade.
    m_overlayMotor->setupColorMotor(kFadeCurve, time, m_overlayColor, color,
                                    [this](const GGColor& value) { m_overlayColor = value; });
}

void GameScene::flashColor(const GGColor& color, float time)
{
    m_flashMotor = nullptr;
    // A zero time cancels any running flash and leaves m_flashColor as the last motor step set it.
    if (time == 0)
        return;
    m_flashColor = color;
    m_flashBase = color;
    GGColor clear = color;
    clear.a = 0;
    // The flash fades from the colour to the same colour at alpha 0.
    m_flashMotor = GGRef<GGMotor>::adopt(GGMotor::make());
    m_flashMotor->setupColorMotor(kFadeCurve, time, color, clear,
                                  [this](const GGColor& value) { m_flashColor = value; });
}

void GameScene::endDialog() { endZudo(); }
