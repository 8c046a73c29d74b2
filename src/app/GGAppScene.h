// The scene operations the application calls besides update and draw: quit
// requests, shutdown, window changes and every kind of input. The scene
// root of the render tree does not declare them, so a scene that takes input
// derives from this class; a current scene that does not is left out of
// input.
#pragma once

#include "core/GGGeometry.h"
#include "render/GGBaseScene.h"

#include <cstdint>
#include <string>
#include <vector>

class GGAppScene : public GGBaseScene {
  public:
    const char* className() const override { return "GGAppScene"; }

    // Whether the application may quit now.
    virtual bool quitRequested() { return true; }
    virtual void shutdown() {}
    virtual void windowResized() {}
    // Points are game-screen points (y up); buttons 1 left, 2 right,
    // 4 middle, plus 32 for touch.
    virtual void mouseDown([[maybe_unused]] GGPoint point, [[maybe_unused]] int buttons) {}
    virtual void mouseDrag([[maybe_unused]] GGPoint point, [[maybe_unused]] int buttons) {}
    virtual void mouseUp([[maybe_unused]] GGPoint point, [[maybe_unused]] int buttons) {}
    virtual void mouseCancel([[maybe_unused]] GGPoint point, [[maybe_unused]] int buttons) {}
    virtual void mouseMove([[maybe_unused]] GGPoint point, [[maybe_unused]] int buttons) {}
    virtual void mouseWheel([[maybe_unused]] GGPoint delta) {}
    virtual void scancodeDown([[maybe_unused]] int scancode, [[maybe_unused]] int key,
                              [[maybe_unused]] const char* name)
    {
    }
    virtual void textInput([[maybe_unused]] int key, [[maybe_unused]] int modifiers) {}
    virtual void keyDown([[maybe_unused]] int key, [[maybe_unused]] int modifiers) {}
    virtual void keyUp([[maybe_unused]] int key, [[maybe_unused]] int modifiers) {}
    virtual void sticksMoved([[maybe_unused]] GGPoint left, [[maybe_unused]] GGPoint right) {}
    virtual void controllerButton([[maybe_unused]] int button, [[maybe_unused]] bool pressed) {}

    // What the application asks of the game's run state on behalf of the
    // log, the shell hooks and the debugger.
    virtual void haltAt([[maybe_unused]] const char* file, [[maybe_unused]] int line) {}
    virtual void warningSound() {}
    virtual void focusChanged([[maybe_unused]] bool focused) {}
    virtual bool isHalted() const { return false; }
    virtual bool isDebuggerStopped() const { return false; }
    virtual void setDebuggerStopped([[maybe_unused]] bool stopped) {}
    virtual int32_t inputState() const { return 0; }
    virtual void setInputState([[maybe_unused]] int32_t state) {}

    // For long unattended runs on random input: the game-screen points
    // (y up) a player could touch now, such as the middles of buttons and
    // hotspots, which the random input aims its clicks at; and a one-line
    // account of the scene's state for the run's periodic report.
    virtual void touchTargets([[maybe_unused]] std::vector<GGPoint>& points) {}
    // The frame is drawn and not yet shown: the window's picture can be
    // read, and work asked for "at the end of the frame" is done.
    virtual void frameDrawn() {}
    virtual std::string soakStatus() const { return {}; }

  protected:
    GGAppScene() = default;
};

// The current scene when it takes input, else null.
GGAppScene* currentAppScene();
