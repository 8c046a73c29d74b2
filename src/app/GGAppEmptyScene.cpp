// The stand-in scene's frame: the window cleared to black, the viewport set
// to the letterbox, the game screen filled, then the tree.
#include "app/GGAppEmptyScene.h"

#include "app/GGLetterbox.h"
#include "render/GGGraphicsContext.h"
#include "render/TransformStack.h"

namespace {

const GGColor kBorderColour{0, 0, 0, 1};

} // namespace

GGAppEmptyScene* GGAppEmptyScene::make(const GGColor& background) { return new GGAppEmptyScene(background); }

void GGAppEmptyScene::draw()
{
    GGGraphicsRenderer& renderer = graphicsContext().renderer();
    if (!renderer.beginPass(kBorderColour))
        return;
    renderer.setViewportToWindowRect(letterboxRect(GGScaled::No));
    const GGPoint screen = screenSize(GGScaled::No);
    transformStack().setProjection(0, 0, screen.x, screen.y);
    renderer.fillSolidRect({0, 0, screen.x, screen.y}, m_background);
    drawChildren();
    renderer.endPass();
}
