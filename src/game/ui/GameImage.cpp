/*
 * Updates and draws one UI image and runs its pop or wiggle effect. update steps the effect motor
 * and any animated sprite. draw pushes the image's translation (position plus the wiggle offset),
 * its scale (pop times its own scale) and its rotation, sets its scissor, and draws its node and
 * then its children inside that same transform. startPop and startWiggle call stopEffect first, so
 * one effect runs at a time.
 */
#include "game/ui/GameImage.h"

#include "render/GGAnimatedSprite.h"
#include "render/GGGraphicsContext.h"
#include "render/GGTextSprite.h"
#include "render/TransformStack.h"

#include <algorithm>

namespace {

// Does nothing without a graphics context; otherwise the renderer turns the game-screen corner
// rectangle into an integer box for the given screen size.
void setGameScissor(const GGRect& rect, GGPoint screenSize)
{
    if (!hasGraphicsContext())
        return;
    GGGraphicsRenderer& renderer = graphicsContext().renderer();
    const GGIntRect box = renderer.scissorForGameRect(rect, screenSize);
    renderer.setScissor(true, box.x, box.y, box.width, box.height);
}

} // namespace

GameImage* GameImage::make(int32_t id, GGRenderNode* node) { return new GameImage(id, node); }

GameImage::GameImage(int32_t imageId, GGRenderNode* shown)
    : id(imageId), node(GGRef<GGRenderNode>::retain(shown))
{
}

void GameImage::update(float dt)
{
    // The motor is kept until after its step: a finishing step runs the
    // completion that puts the effect's values back.
    if (effectMotor && effectMotor->step(dt))
        effectMotor = nullptr;
    if (isAnimatedSprite(node.get()))
        node->update(dt);
}

void GameImage::draw(GGPoint screenSize)
{
    if (hidden)
        return;
    TransformStack& stack = transformStack();
    stack.pushMatrix();
    stack.translate(position.x + effectOffset.x, position.y + effectOffset.y);
    // Pop and the image's own scale multiply: a pop at 1.2 on an image of scaleX 0.5 draws it at
    // 0.6 wide. At 1 by 1 no scale is pushed.
    const float sx = popScale * scaleX;
    const float sy = popScale * scaleY;
    if (sx != 1 || sy != 1)
        stack.scale(sx, sy);
    if (rotation != 0)
        stack.rotate(rotation);
    // The scissor is stored as x, y, width, height but passed as corners: 10, 20, 100, 50 becomes
    // 10, 20 to 110, 70.
    if (scissorOn)
        setGameScissor({scissor.x, scissor.y, scissor.x + scissor.dx, scissor.y + scissor.dy}, screenSize);
    node->draw();
    for (const GGRef<GameImage>& child : children)
        child->draw(screenSize);
    // Back to the whole screen, not to what an enclosing image had set.
    if (scissorOn)
        setGameScissor({0, 0, screenSize.x, screenSize.y}, screenSize);
    stack.popMatrix();
}

void GameImage::startPop(float time, float amount)
{
    stopEffect();
    // A time of 0 or less leaves only the stop, with popScale back at 1.
    if (time <= 0)
        return;
    effectMotor = GGRef<GGMotor>::adopt(GGMotor::make());
    effectMotor->setupFloatMotor(
        kCurvePop, time, 1, amount, [this](float value) { popScale = value; }, [this] { popScale = 1; });
}

void GameImage::startWiggle(float time, float amount, int32_t loops)
{
    stopEffect();
    // With no motor made, the wiggle offset stays at the zero that stopEffect set.
    if (time <= 0)
        return;
    effectMotor = GGRef<GGMotor>::adopt(GGMotor::make());
    effectMotor->setupPointMotor(kCurveFigureEight, time, {0, 0}, {amount, amount},
                                 [this](GGPoint offset) { effectOffset = offset; });
    effectMotor->setCompletion([this] { effectOffset = {}; });
    if (loops > 0)
        effectMotor->setRepeat(loops);
    else
        effectMotor->setLooping(true);
}

void GameImage::stopEffect()
{
    effectMotor = nullptr;
    popScale = 1;
    effectOffset = {};
}

bool GameImage::contains(const GameImage* image) const
{
    if (image == this)
        return true;
    return std::any_of(children.begin(), children.end(),
                       [image](const GGRef<GameImage>& child) { return child->contains(image); });
}

void GameImage::removeChild(const GameImage* child)
{
    const auto found = std::find(children.begin(), children.end(), child);
    if (found != children.end())
        children.erase(found);
}

bool GameImage::isText() const { return isTextSprite(node.get()); }
