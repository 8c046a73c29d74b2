// The one scene of the running game. It boots the scripts and owns the run
// state (halted, paused, frozen, debugger-stopped), the input state and its
// stack, the camera, the hover tracking, the speech slots, the cutscene, the
// overlay colours and the room texture; it turns pointer, key and focus
// events into script callbacks and advances the world once per frame.
// Natives reach it through gameScene(). The work is split by purpose:
// GameSceneStart.cpp (start and stop, the hooks it installs),
// GameSceneFrame.cpp (update and draw), GameSceneInput.cpp (pointer and
// keys), GameSceneStage.cpp (speech, cutscenes, overlay, camera, rooms).
#pragma once

#include "app/GGAppScene.h"
#include "core/GGGeometry.h"
#include "core/GGRef.h"
#include "core/GGString.h"
#include "game/GameSeams.h"
#include "render/GGGraphicsDrawable.h"
#include "render/GGGraphicsTexture.h"
#include "render/GGMotor.h"
#include "script/MossyHeld.h"
#include "world/WorldSettings.h"

#include "script/host/ScriptSnapshot.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

class Entity;
class GGDictionary;
class Room;
class GGRenderNode;
class GameWorldBridge;

namespace Mossy {
class ScriptHost;
}

// Bits of the run state. The world advances only while it is 0.
enum GameRunState : uint32_t {
    kRunHalted = 0x01,
    kRunPaused = 0x02,
    kRunFrozen = 0x08,
    kRunDebuggerStopped = 0x10,
};

// Bits of the input state: what player input reaches.
enum GameInputBits : int32_t {
    kInputPointer = 0x1,
    kInputKeys = 0x2,
    kInputButtons = 0x4,
    kInputCursor = 0x8,
    // Push the current state before taking the new one.
    kInputPush = 0x1000000,
    // Take the saved state back.
    kInputPop = 0x2000000,
};

// Extra button flags the scene adds to pointer events.
enum GameButtonFlags : int32_t {
    kButtonsControl = 2,
    kButtonsDoubleClick = 0x80,
};

// "_hoverObject" kinds.
enum HoverKind : int32_t { kHoverEnter = 1, kHoverLeave = 2, kHoverMove = 3 };

// The engine's build number (ENGINE_BUILD_NUM to scripts).
inline constexpr int32_t kEngineBuildNumber = 122;
inline constexpr int kInputStackSize = 9;
inline constexpr int kSpeechSlots = 10;
// Seconds a pointer-down is ignored after a room switch, and a held button
// waits before it drags.
inline constexpr float kInputBlockSeconds = 0.5f;
inline constexpr float kHeldDragSeconds = 0.5f;

// One spoken line.
struct SpeechSlot {
    GGRef<Entity> actor;
    bool active = false;
    int32_t imageId = 0;
    float timeLeft = 0;
};

// One camera glide step: e = 2^(-4 dt) clamped to 0..1, the new position
// (1 - e) x target + e x position on each axis.
GGPoint cameraGlide(GGPoint position, GGPoint target, float dt);

// The saved input states and the current one.
class InputStack {
  public:
    int32_t state() const { return m_state; }
    int depth() const { return m_depth; }
    int32_t saved(int index) const { return m_saved[static_cast<size_t>(index)]; }
    // The rule of inputState(v): pop with kInputPop; otherwise push with
    // kInputPush, then take v without those bits. Warns "Input stack
    // underflow" or "Input stack overflow".
    void apply(int32_t value);
    // A saved stack put back: the current state and the saved ones, oldest
    // first (no more than the stack holds).
    void assign(int32_t state, std::span<const int32_t> saved);

  private:
    int m_depth = 0;
    std::array<int32_t, kInputStackSize> m_saved{};
    int32_t m_state = 0;
};

class GameScene final : public GGAppScene {
  public:
    // A fresh +1 scene; its start boots the scripts.
    static GameScene* make();
    ~GameScene() override;
    const char* className() const override { return "GameScene"; }

    void start() override;
    // Also the process's end: the application stops the scene after its
    // shutdown call, and stop lets go of the rooms and their objects, which
    // hold each other.
    void stop() override;
    void update(float dt) override;
    void draw() override;
    bool quitRequested() override;
    void mouseDown(GGPoint point, int buttons) override;
    void mouseDrag(GGPoint point, int buttons) override;
    void mouseUp(GGPoint point, int buttons) override;
    void mouseCancel(GGPoint point, int buttons) override;
    void mouseMove(GGPoint point, int buttons) override;
    void mouseWheel(GGPoint delta) override;
    void textInput(int key, int modifiers) override;
    void keyDown(int key, int modifiers) override;
    void keyUp(int key, int modifiers) override;

    // The script host the scene boots; only valid between start and stop.
    Mossy::ScriptHost& host() { return *m_host; }
    bool hasHost() const { return m_host != nullptr; }

    // Run state.
    uint32_t runState() const { return m_runState; }
    bool isHalted() const override { return (m_runState & kRunHalted) != 0; }
    bool isPaused() const { return (m_runState & kRunPaused) != 0; }
    bool isFrozen() const { return (m_runState & kRunFrozen) != 0; }
    bool isDebuggerStopped() const override { return (m_runState & kRunDebuggerStopped) != 0; }
    void setDebuggerStopped(bool stopped) override;
    void setPaused(bool paused);
    void setFrozen(bool frozen);
    void focusChanged(bool focused) override;
    void frameDrawn() override;
    // Reported once, at fatal level, by the next update.
    void setInternalError(int32_t code) { m_internalError = code; }
    // The game time: advanced only while the run state is 0.
    double gameTime() const { return m_gameTime; }

    // Input.
    int32_t inputState() const override { return m_input.state(); }
    void touchTargets(std::vector<GGPoint>& points) override;
    std::string soakStatus() const override;
    void setInputState(int32_t value) override;
    const InputStack& inputStack() const { return m_input; }
    GGPoint pointerPosition() const { return m_pointer; }
    ButtonPointer& buttonPointer() { return m_buttons; }
    Entity* hoveredEntity() const { return m_hovered.get(); }
    // 0 refreshes the hover and the button hover at the pointer; 1 forgets
    // the captured button and lets the hovered entity go.
    void refreshPointer(int32_t mode);

    // Rooms and camera.
    // Null after "Can't find room %d".
    Room* switchRoom(int32_t roomId, int32_t entityId);
    void setSelectedActor(Entity* actor);
    Entity* selectedActor() const { return m_selectedActor.get(); }
    void setCameraAt(GGPoint point);
    void followEntity(Entity* entity, bool snap);
    Entity* followedEntity() const { return m_followed.get(); }
    void setZoom(float zoom);
    void zoomTo(int32_t curve, float time, float from, float to);
    void stepCamera(float dt);
    GGPoint cameraPosition() const { return m_cameraPosition; }
    GGPoint cameraTarget() const { return m_cameraTarget; }
    float cameraZoom() const { return m_cameraZoom; }
    GGPoint toRoomPoint(GGPoint screen) const;
    GGPoint toScreenPoint(GGPoint room) const;

    // Overlay and flash.
    void setOverlayColor(const GGColor& color);
    void fadeOverlay(const GGColor& color, float time);
    void flashColor(const GGColor& color, float time);
    GGColor overlayColor() const { return m_overlayColor; }
    GGColor currentFlashColor() const { return m_flashColor; }

    // Cutscenes. startCutscene is false after a failure whose message
    // cutsceneError() holds.
    bool startCutscene(const Mossy::Held& function, const Mossy::Held& override);
    // -1 when there was no override function to run.
    int32_t overrideCutscene();
    bool inCutscene() const { return m_cutsceneThread != 0; }
    int32_t cutsceneThread() const { return m_cutsceneThread; }
    const std::string& cutsceneError() const { return m_cutsceneError; }

    // Ends the running dialog (through the dialog module).
    void endDialog();

    // Speech slots (1-based slot numbers as scripts use them; the entity
    // layer uses slot 1). A time of -1 means the text's own length.
    bool startLine(int32_t slot, Entity* actor, GGString* text, float time);
    void stopLines(Entity* actor);
    void endLine(int32_t slot);
    const SpeechSlot& speechSlot(int32_t slot) const;
    // Whether a slot is active for the actor (any actor when null).
    bool isTalking(const Entity* actor) const;
    LineTiming lineTiming() const;
    float sayLineSpeed() const { return m_sayLineSpeed; }
    void setSayLineSpeed(float speed) { m_sayLineSpeed = speed; }
    bool sayLineForever() const { return m_sayLineForever; }
    void setSayLineForever(bool on) { m_sayLineForever = on; }

    // Saved games (GameSceneSave.cpp). A save or a load asked for now
    // happens at the end of the frame: 1 when it will, 0 after a warning.
    int32_t requestSave(int32_t slot, std::string title);
    int32_t requestLoad(int32_t slot);
    // Why a save is refused now (a cutscene or a dialog runs), or empty.
    std::string saveRefusal() const;
    // The game's state as a save keeps it; autoreleased.
    GGDictionary* captureState();
    // Puts the state back into this freshly booted scene: every thread, UI
    // image and button, dialog, line and sound goes first. What the running
    // game lacks is added to problems (also logged as warnings).
    void restoreState(const GGDictionary* state, std::vector<std::string>* problems);
    // The save file's identity of this game.
    std::string saveIdentity();
    const Mossy::FunctionCatalogue& functionCatalogue() const { return m_functions; }

    // Errors and their sounds.
    void halt(const char* file, int line);
    void errorSound();
    void warningSound() override;
    void haltAt(const char* file, int line) override { halt(file, line); }
    const std::string& errorFile() const { return m_errorFile; }
    int errorLine() const { return m_errorLine; }

  private:
    GameScene();
    friend class GameSceneAccess;

    void startScripts();
    // Before "_main": whether a restore follows it (--load, --check-saves,
    // loadGame in the scene before); after "_main": the restore.
    bool prepareRestore();
    void restorePendingSave();
    void writeSave(int32_t slot, const std::string& title);
    std::string slotKept(int32_t slot);
    GGDictionary* captureSceneState();
    void restoreSceneState(const GGDictionary* scene);
    void installHostHooks();
    void installModules();
    void publishConstants();
    void loadCursor();
    void showBadge();
    void sendBootEvents();
    int hostWait(int waitType, int target, GGObject* object);
    void threadEnded(int id);
    void endCutscene();
    void updateWorld(float dt);
    void updateSpeech(float dt);
    void heldButtonDrag();
    void createRoomTarget();
    void drawRoomPass(GGPoint screen);
    void drawInterfacePass(GGPoint screen);
    void drawWindowPass();
    void refreshHover();
    void dropHover(bool notify, const GGPoint* roomPoint);
    void cancelPressedButton();
    bool pointerBlocked() const;
    bool controlHeld() const;
    void placeListener();
    void clampCamera(GGPoint& point) const;
    float realTime() const;

    std::unique_ptr<Mossy::ScriptHost> m_host;
    uint32_t m_runState = 0;
    InputStack m_input;
    GGColor m_backgroundColor{0, 0, 0, 1};
    float m_errorSoundTime = -10;
    float m_warningSoundTime = -10;
    GGColor m_overlayColor{0, 0, 0, 0};
    GGRef<GGMotor> m_overlayMotor;
    GGColor m_flashColor{0, 0, 0, 0};
    GGColor m_flashBase{0, 0, 0, 0};
    GGRef<GGMotor> m_flashMotor;
    ButtonPointer m_buttons;
    std::string m_errorFile;
    int m_errorLine = 0;
    GGRef<GGRenderNode> m_cursor;
    GGRef<Entity> m_selectedActor;
    std::array<SpeechSlot, kSpeechSlots> m_slots;
    GGPoint m_pointer;
    GGPoint m_cameraPosition;
    GGPoint m_cameraTarget;
    float m_cameraZoom = 1;
    bool m_cameraSnap = false;
    GGRef<Entity> m_followed;
    GGRef<GGMotor> m_zoomMotor;
    GGRef<Entity> m_hovered;
    // The picture of the room and the interface at the logical screen size,
    // and the drawable that scales it into the window.
    GGRef<GGGraphicsTexture> m_roomTexture;
    GGRef<GGGraphicsDrawable> m_composite;
    float m_pressTime = 0;
    GGPoint m_pressPosition;
    bool m_dragged = false;
    double m_lastClickTime = -1000;
    float m_inputBlockTime = 0;
    bool m_doubleClick = false;
    // A click while every input kind is off is reported once, not per click.
    bool m_warnedInputOff = false;
    Mossy::Held m_cutsceneFunction;
    Mossy::Held m_overrideFunction;
    int32_t m_cutsceneThread = 0;
    bool m_hasOverride = false;
    bool m_overriding = false;
    std::string m_cutsceneError;
    int32_t m_internalError = 0;
    double m_gameTime = 0;
    bool m_pausedByFocus = false;
    float m_sayLineSpeed = 1;
    bool m_sayLineForever = false;
    // The functions the boot scripts defined, by name (saved games keep
    // functions by these names).
    Mossy::FunctionCatalogue m_functions;
    std::optional<std::pair<int32_t, std::string>> m_pendingSave;
    std::optional<int32_t> m_pendingLoad;
    // The game time of the last save, for "autosaveMinutes".
    double m_lastSaveTime = 0;
    // --check-saves: the run ends (or goes on to the next file) after the
    // first frame.
    bool m_checkDone = false;
    // The file --check-saves restores in this start, if any.
    std::string m_checkFile;
    // The world's scripts and services over the host, installed at start.
    std::unique_ptr<GameWorldBridge> m_bridge;
};

// The running scene, or null outside start..stop.
GameScene* gameScene();
