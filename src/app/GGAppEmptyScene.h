// The scene that stands in until the game scene exists: the window shows the
// game screen in its letterbox, filled with the background colour, and the
// tree (empty) on top. It takes no input.
#pragma once

#include "app/GGAppScene.h"
#include "core/GGGeometry.h"

class GGAppEmptyScene final : public GGAppScene {
  public:
    // A fresh +1 scene that fills the game screen with the colour.
    static GGAppEmptyScene* make(const GGColor& background);

    const char* className() const override { return "GGAppEmptyScene"; }

    void draw() override;

  private:
    explicit GGAppEmptyScene(const GGColor& background) : m_background(background) {}

    GGColor m_background;
};
