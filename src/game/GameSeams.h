// The game scene's three partners: the UI images and buttons scripts make,
// the running dialog, and the game's sound layer. Each is one module of the
// game layer; the scene reaches them only through these interfaces, so the
// scene, the natives and each module build and test on their own. A module
// installs its implementation when the scene starts; until one is installed
// the scene gets a quiet stand-in (no images, no dialog, no sound).
#pragma once

#include "core/GGGeometry.h"
#include "core/GGString.h"

#include <cstdint>
#include <vector>

class Entity;

// Which UI button the pointer is over, pressed at the last pointer-down and
// owns the current drag; 0 means none. The scene keeps it; the UI reads and
// changes it while it sends button events.
struct ButtonPointer {
    int32_t hovered = 0;
    int32_t pressed = 0;
    int32_t captured = 0;
};

// Button events, the second argument of a button's code.
enum ButtonEvent : int32_t {
    kButtonEntered = 1,
    kButtonMoved = 2,
    kButtonExited = 3,
    kButtonPressed = 4,
    kButtonClicked = 5,
    kButtonDragged = 6,
    kButtonReleasedAfterDrag = 8,
};

class GameUI {
  public:
    virtual ~GameUI() = default;
    // Every image of the list, also while the game is paused or frozen.
    virtual void update(float dt) = 0;
    // The scene's second UI pass: every image that is neither hidden nor a
    // child, from the front of the list.
    virtual void draw() = 0;
    // The newest button under the screen point whose image and ancestors
    // are shown, touchable and not frozen; 0 for none.
    virtual int32_t buttonAt(GGPoint screen) = 0;
    // The centre of every button buttonAt could find now (soak runs aim
    // their clicks at them).
    virtual void buttonCentres(std::vector<GGPoint>& out) = 0;
    // Runs the button's code with (value, event, point, buttons) on a new
    // thread; nothing when no such button exists.
    virtual void sendButtonEvent(int32_t button, int32_t event, GGPoint screen, int32_t buttons) = 0;
    // Hover events 1-3 at the point, keeping pointer.hovered.
    virtual void refreshButtonHover(GGPoint screen, ButtonPointer& pointer) = 0;
    // Deletes the image, its children and their buttons, as the script
    // native does; nothing for an unknown id.
    virtual void deleteImage(int32_t image) = 0;
    virtual bool imageExists(int32_t image) = 0;
    // The scene stops: every image and button goes.
    virtual void clear() = 0;
};

class GameDialogs {
  public:
    virtual ~GameDialogs() = default;
    virtual bool running() = 0;
    // One step of the running dialog; non-zero means it is over and the
    // scene ends it.
    virtual int32_t step() = 0;
    // Starts FILE (or "FILE:NODE") between the two entities (the second may
    // be null); false after reporting why it could not start.
    virtual bool start(Entity* first, Entity* second, GGString* fileAndNode) = 0;
    virtual void end() = 0;
    // The player picked choice INDEX of the shown choices: 0, or -1 when
    // there is no dialog or no such choice.
    virtual int32_t choose(int32_t index) = 0;
};

class GameSoundCalls {
  public:
    virtual ~GameSoundCalls() = default;
    // VCA "master", "music", "effects", "voice".
    virtual void setVcaVolume(const char* vca, float volume) = 0;
    virtual void setListener(GGPoint position) = 0;
    // "bus:/" + NAME paused or running.
    virtual void pauseBus(const char* name, bool paused) = 0;
    // Plays an event by path, e.g. "event:/system/error"; a one-shot.
    virtual void playEvent(const char* path) = 0;
    virtual void stopMasterBus() = 0;
    // Whether the instance with this uid still plays (wait 100).
    virtual bool isPlaying(int32_t uid) = 0;
    // One update of the sound engine outside the frame (after a focus
    // change paused a bus).
    virtual void update() = 0;
};

// Null installs the quiet stand-in; the scene does not own what is
// installed.
void setGameUI(GameUI* ui);
void setGameDialogs(GameDialogs* dialogs);
void setGameSoundCalls(GameSoundCalls* sound);
GameUI& gameUI();
GameDialogs& gameDialogs();
GameSoundCalls& gameSoundCalls();
