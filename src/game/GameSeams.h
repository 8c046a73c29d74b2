// The game scene's seam to the UI images and buttons scripts make. The UI
// module installs itself when the scene starts; until then the scene gets a
// quiet stand-in. Tests put a recording UI here to watch what the scene's
// pointer handling sends to buttons.
#pragma once

#include "core/GGGeometry.h"

#include <cstdint>
#include <vector>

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

// What the scene gets while no UI is installed: no images and no buttons.
class QuietUI final : public GameUI {
  public:
    void update(float) override {}
    void draw() override {}
    int32_t buttonAt(GGPoint) override { return 0; }
    void buttonCentres(std::vector<GGPoint>&) override {}
    void sendButtonEvent(int32_t, int32_t, GGPoint, int32_t) override {}
    void refreshButtonHover(GGPoint, ButtonPointer& pointer) override { pointer.hovered = 0; }
    void deleteImage(int32_t) override {}
    bool imageExists(int32_t) override { return false; }
    void clear() override {}
};

// Null installs the quiet stand-in; the scene does not own what is
// installed.
void setGameUI(GameUI* ui);
GameUI& gameUI();
