// Playing, timing and drawing animations, layer visibility and the node
// setters that reach every frame image.
#include "render/GGAnimatedSprite.h"

#include "core/GGLog.h"
#include "render/GGGraphicsContext.h"
#include "render/GGRenderState.h"
#include "render/TransformStack.h"

#include <algorithm>
#include <cmath>

namespace {

// A rate counts only when it is finite and above zero. NaN, infinities, zero and negatives all
// fail, so the caller falls through to the next rate in line.
bool isUsableRate(float fps) { return std::isfinite(fps) && fps > 0; }

// What holdAnimation pins a layer to: its last frame, within the frame
// numbers the engine ever counts to.
constexpr int32_t kLastHeldFrame = 99999;

} // namespace

// The handler lives in the shared render state, so one handler serves every sprite. update reads
// it afresh on each delivery, so a replacement takes effect at the next update.
void setFrameTriggerHandler(GGFrameTriggerHandler handler) { g_render.frameTriggerHandler = handler; }

GGFrameTriggerHandler frameTriggerHandler() { return g_render.frameTriggerHandler; }

// The sheet is retained because the caller keeps its own reference. The name dictionary is adopted
// because make returns it at +1.
GGAnimatedSprite::GGAnimatedSprite(GGString* sheet, float defaultFps, GGAnimationLayout layout)
    : GGRenderNode(kKindAnimatedSprite), m_sheet(GGRef<GGString>::retain(sheet)),
      m_animations(GGRef<GGDictionary>::adopt(GGDictionary::make())), m_layout(layout),
      m_defaultFps(isUsableRate(defaultFps) ? defaultFps : kCostumeFps)
{
}

GGAnimatedSprite* GGAnimatedSprite::make(GGString* sheet, float defaultFps, GGAnimationLayout layout)
{
    // The constructor is private, so make is the only way to build a sprite, and the caller owns
    // the +1 result.
    return new GGAnimatedSprite(sheet, defaultFps, layout);
}

void GGAnimatedSprite::addAnimation(GGAnimation* animation)
{
    if (!animation)
        return;
    // A nameless animation is keyed as "null". With a repeated name, the dictionary entry is
    // overwritten but the order vector keeps both. stateName and animationCount then count the
    // duplicate, while animationNamed finds only the latest.
    m_animations->setObject(animation->name() ? animation->name()->view() : std::string_view("null"),
                            animation);
    m_animationOrder.push_back(GGRef<GGAnimation>::retain(animation));
}

GGAnimation* GGAnimatedSprite::animationNamed(std::string_view name) const
{
    // Looks up by name only, so when two animations share a name the one added last is found,
    // while the order vector still holds both.
    return static_cast<GGAnimation*>(m_animations->objectFor(name));
}

bool GGAnimatedSprite::hasAnimation(std::string_view name) const { return animationNamed(name) != nullptr; }

bool GGAnimatedSprite::loops(std::string_view name) const
{
    const GGAnimation* animation = animationNamed(name);
    return animation && animation->loop;
}

GGString* GGAnimatedSprite::stateName(int32_t index) const
{
    // An index that is negative or past the end gives null, and so does an animation that was
    // added without a name.
    if (index < 0 || index >= animationCount())
        return nullptr;
    return m_animationOrder[static_cast<size_t>(index)]->name();
}

float GGAnimatedSprite::layerFps(const GGAnimation& animation, const GGAnimationLayer& layer) const
{
    // The layer's rate is an integer, and 0 fails isUsableRate, so an unset layer takes the
    // animation's rate. For example, a layer at 0 in an animation at 12 plays at 12, and with both
    // at 0 and a default of 15 it plays at 15.
    if (const float own = static_cast<float>(layer.fps); isUsableRate(own))
        return own;
    if (isUsableRate(animation.fps))
        return animation.fps;
    return m_defaultFps;
}

int32_t GGAnimatedSprite::playSpriteAnimation(GGString* name, bool loop, bool warn)
{
    // Checks the order vector, so a sprite with no animations changes nothing, not even the
    // current animation.
    if (m_animationOrder.empty()) {
        logWarning("Animation dict missing for anim %@.", name);
        return -1;
    }
    GGAnimation* found = name ? animationNamed(name->view()) : nullptr;
    // The current animation is replaced before the not-found check. An unknown or null name
    // therefore clears it, and the sprite draws nothing until a known name is played.
    m_currentAnimation = GGRef<GGAnimation>::retain(found);
    if (!found) {
        if (warn)
            logWarning("Animation %@ not found.", name);
        return -1;
    }
    // Remembered hidden layers are reapplied only outside the flat layout. There, or when nothing
    // was remembered, every layer starts visible again.
    const bool keepsHiddenLayers = m_layout != GGAnimationLayout::AsepriteFlat && m_hiddenLayers;
    for (const GGRef<GGAnimationLayer>& layer : found->layers()) {
        // Matching is by layer name, so a nameless layer is always shown after a play.
        layer->hidden = keepsHiddenLayers && layer->name() && m_hiddenLayers->objectFor(layer->name());
        // start clears the fixed frame and lastFrameDrawn, so the first draw after a play can
        // raise the first frame's trigger again.
        layer->start(layerFps(*found, *layer), loop);
    }
    // Clears any earlier hold so that update advances the clocks again.
    m_held = false;
    return 0;
}

void GGAnimatedSprite::holdAnimation(GGString* name, bool warn)
{
    playSpriteAnimation(name, false, warn);
    if (!m_currentAnimation)
        return;
    for (const GGRef<GGAnimationLayer>& layer : m_currentAnimation->layers())
        layer->fixedFrame = std::min(layer->frameCount - 1, kLastHeldFrame);
    m_held = true;
}

void GGAnimatedSprite::rememberHiddenLayer(GGString* name, bool visible)
{
    if (!name)
        return;
    if (!visible) {
        if (!m_hiddenLayers)
            m_hiddenLayers = GGRef<GGDictionary>::adopt(GGDictionary::make());
        // The name is both key and value. Only the key's presence matters, and playSpriteAnimation
        // is what checks it.
        m_hiddenLayers->setObject(name, name);
    } else if (m_hiddenLayers) {
        m_hiddenLayers->removeObject(name->view());
    }
}

void GGAnimatedSprite::setLayerVisible(GGString* name, bool visible, bool remember)
{
    // The flat layout's single layer has no name to match, so visibility requests are ignored
    // there entirely.
    if (m_layout == GGAnimationLayout::AsepriteFlat)
        return;
    if (remember) {
        if (name)
            rememberHiddenLayer(name, visible);
        else if (m_currentAnimation) {
            // A null name with remember set records every current layer's name. Nameless layers
            // fall out in rememberHiddenLayer's null check.
            for (const GGRef<GGAnimationLayer>& layer : m_currentAnimation->layers())
                rememberHiddenLayer(layer->name(), visible);
        }
    }
    if (!m_currentAnimation)
        return;
    // Takes effect only on the current animation. Other animations pick up the remembered set when
    // they are next played.
    for (const GGRef<GGAnimationLayer>& layer : m_currentAnimation->layers()) {
        if (!name || (layer->name() && layer->name()->isEqual(name)))
            layer->hidden = !visible;
    }
}

void GGAnimatedSprite::setLayersVisibleByFlags(int32_t mask, bool visible)
{
    if (!m_currentAnimation)
        return;
    for (const GGRef<GGAnimationLayer>& layer : m_currentAnimation->layers()) {
        // Any shared bit counts, so a mask of several bits reaches every layer that carries any of
        // them, and a mask of 0 matches nothing. This is not remembered: the next play resets
        // hidden from the dictionary.
        if ((layer->flags & mask) != 0)
            layer->hidden = !visible;
    }
}

// The trigger raised by the last draw goes out first, so it is delivered
// even on the frame an animation is held or replaced.
void GGAnimatedSprite::update(float dt)
{
    if (m_pendingTrigger) {
        // Moving empties m_pendingTrigger before the handler runs, so each trigger is delivered at
        // most once, even if the handler plays another animation. With no handler installed, the
        // trigger is dropped.
        const GGRef<GGString> trigger = std::move(m_pendingTrigger);
        if (const GGFrameTriggerHandler handler = frameTriggerHandler())
            handler(m_ownerId, trigger.get());
    }
    // A held sprite keeps its pinned frames and skips advancing. A sprite with nothing current has
    // no clocks to advance.
    if (m_held || !m_currentAnimation)
        return;
    for (const GGRef<GGAnimationLayer>& layer : m_currentAnimation->layers())
        layer->advance(dt);
}

void GGAnimatedSprite::applyTransform(GGPoint at)
{
    TransformStack& stack = transformStack();
    // Translating first makes the scale and rotation act about the given point. The checks below
    // skip calls that would leave the matrix unchanged.
    stack.translate(at.x, at.y);
    if (m_scaleX != 1 || m_scaleY != 1)
        stack.scale(m_scaleX, m_scaleY);
    if (m_rotation != 0)
        stack.rotate(m_rotation);
}

void GGAnimatedSprite::drawAt(GGPoint position)
{
    // Returns before the push, so the matrix stack stays balanced.
    if (m_hidden)
        return;
    TransformStack& stack = transformStack();
    stack.pushMatrix();
    if (m_alternateNode) {
        applyTransform(position);
        // A scissor counts as set when both width and height differ from -1; x and y are not
        // checked. All four values are truncated to integers.
        const bool scissored = m_scissor.width != -1 && m_scissor.height != -1;
        GGGraphicsRenderer& renderer = graphicsContext().renderer();
        if (scissored)
            renderer.setScissor(true, static_cast<int32_t>(m_scissor.x), static_cast<int32_t>(m_scissor.y),
                                static_cast<int32_t>(m_scissor.width),
                                static_cast<int32_t>(m_scissor.height));
        // The alternate node replaces the layers entirely, so no frame triggers are raised while
        // it is set.
        m_alternateNode->draw();
        if (scissored)
            renderer.setScissorEnabled(false);
    } else if (m_currentAnimation) {
        // The animation offset is added before the transform, so it is scaled and rotated along
        // with the sprite.
        const GGPoint offset = m_currentAnimation->offset;
        applyTransform({position.x + offset.x, position.y + offset.y});
        for (const GGRef<GGAnimationLayer>& layer : m_currentAnimation->layers())
            drawLayer(*layer);
    }
    // Children are drawn after the sprite's own content and inside the same matrix, so they
    // inherit its transform.
    drawChildren();
    stack.popMatrix();
}

// A trigger is raised when its frame first comes up on the clock; a frame
// pinned by holdAnimation raises nothing however often it is drawn.
void GGAnimatedSprite::drawLayer(GGAnimationLayer& layer)
{
    if (layer.hidden || layer.frameCount == 0)
        return;
    const int32_t index = layer.currentFrameIndex();
    // Casting to size_t turns a negative index into a huge value, so one comparison rejects both
    // ends.
    if (static_cast<size_t>(index) >= layer.frames().size())
        return;
    const GGAnimationFrame& frame = *layer.frames()[static_cast<size_t>(index)];
    if (GGImage* image = frame.image()) {
        // Filter and color are pushed to the image on every draw, so it shows the sprite's current
        // settings whatever was set on it since.
        image->setFilterTree(m_filter);
        image->setColor(m_color);
        image->drawAt(frame.offset());
    }
    // Only a change of index raises the trigger, so a frame drawn many times raises it once. A
    // looping layer that wraps back to a trigger frame raises it again. When several layers raise
    // a trigger in one draw, the last layer drawn wins.
    if (index != layer.lastFrameDrawn && frame.trigger() && layer.followsClock())
        m_pendingTrigger = GGRef<GGString>::retain(frame.trigger());
    // Updated even for frames without a trigger and for pinned frames, so the change test compares
    // consecutive draws.
    layer.lastFrameDrawn = index;
}

template <class Visit> void GGAnimatedSprite::forEachFrameImage(Visit visit) const
{
    // Walks the order vector, so animations shadowed by a later one of the same name are still
    // reached.
    for (const GGRef<GGAnimation>& animation : m_animationOrder) {
        for (const GGRef<GGAnimationLayer>& layer : animation->layers()) {
            for (const GGRef<GGAnimationFrame>& frame : layer->frames()) {
                if (GGImage* image = frame->image())
                    visit(*image);
            }
        }
    }
}

void GGAnimatedSprite::setColor(const GGColor& color)
{
    m_color = color;
    // The color is stored for drawLayer to reapply and pushed to every frame image now, and to the
    // alternate node too.
    forEachFrameImage([&](GGImage& image) { image.setColor(color); });
    if (m_alternateNode)
        m_alternateNode->setColor(color);
}

void GGAnimatedSprite::setAlphaTree(float alpha)
{
    // The node's own tree alpha is set first, then every frame image and the alternate node get
    // the same value.
    GGRenderNode::setAlphaTree(alpha);
    forEachFrameImage([&](GGImage& image) { image.setAlphaTree(alpha); });
    if (m_alternateNode)
        m_alternateNode->setAlphaTree(alpha);
}

void GGAnimatedSprite::setFilterTree(bool linear)
{
    // Stored so that drawLayer reapplies it to each image it draws.
    m_filter = linear;
    forEachFrameImage([&](GGImage& image) { image.setFilterTree(linear); });
    if (m_alternateNode)
        m_alternateNode->setFilterTree(linear);
}

void GGAnimatedSprite::setPipeline(int32_t kind)
{
    // Unlike color and filter, the pipeline is not reapplied in drawLayer, so frame images get it
    // only here.
    m_pipeline = kind;
    forEachFrameImage([&](GGImage& image) { image.setPipeline(kind); });
    if (m_alternateNode)
        m_alternateNode->setPipeline(kind);
}

void GGAnimatedSprite::setAlternateNode(GGRenderNode* node)
{
    // A null node returns the sprite to drawing its animation layers.
    m_alternateNode = GGRef<GGRenderNode>::retain(node);
}
