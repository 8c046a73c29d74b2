// The scene operations the application calls besides update and draw: quit
// requests, shutdown, window changes and every kind of input. The scene
// root of the render tree does not declare them, so a scene that takes input
// derives from this class; a current scene that does not is left out of
// input.
#pragma once

#include "core/GGGeometry.h"
#include "render/GGBaseScene.h"

class GGAppScene : public GGBaseScene {
  public:
    const char* className() const override { return "GGAppScene"; }

    // Whether the application may quit now.
    virtual bool quitRequested() { return true; }
    virtual void shutdown() {}
    virtual void windowResized() {}
    // Points are game-screen points (y up); buttons 1 left, 2 right,
    // 4 middle, plus 32 for touch.
    virtual void mouseDown(GGPoint point, int buttons) {}
    virtual void mouseDrag(GGPoint point, int buttons) {}
    virtual void mouseUp(GGPoint point, int buttons) {}
    virtual void mouseCancel(GGPoint point, int buttons) {}
    virtual void mouseMove(GGPoint point, int buttons) {}
    virtual void mouseWheel(GGPoint delta) {}
    virtual void scancodeDown(int scancode, int key, const char* name) {}
    virtual void textInput(int key, int modifiers) {}
    virtual void keyDown(int key, int modifiers) {}
    virtual void keyUp(int key, int modifiers) {}
    virtual void sticksMoved(GGPoint left, GGPoint right) {}
    virtual void controllerButton(int button, bool pressed) {}

  protected:
    GGAppScene() = default;
};

// The current scene when it takes input, else null.
GGAppScene* currentAppScene();
