// The render node that actors and animated objects wear: a set of named,
// layered animations of which one plays at a time. Frames that carry a
// trigger text (footsteps) raise it when first drawn; the next update hands
// it to the handler the game layer installs. Loading lives in
// GGAnimationLoader.h.
#pragma once

#include "core/GGDictionary.h"
#include "core/GGGeometry.h"
#include "core/GGRef.h"
#include "core/GGString.h"
#include "render/GGAnimation.h"
#include "render/GGRenderNode.h"

#include <cstdint>
#include <vector>

// Kind 11 with the render-node bit.
constexpr int32_t kKindAnimatedSprite = 11;

// The rate entity costumes play at when neither layer nor animation sets one.
constexpr float kCostumeFps = 15;

// Which of the file layouts the animations came from; hidden layers are not
// kept for the flat Aseprite one, whose single layer has no name.
enum class GGAnimationLayout : int32_t { Engine = 0, AsepriteFlat = 1, AsepriteLayered = 2 };

// x, y, width and height in target pixels; -1 for unset.
struct GGSpriteScissor {
    float x = -1;
    float y = -1;
    float width = -1;
    float height = -1;
};

// Receives a raised frame trigger with the owner id of the sprite: an
// opaque number the layer that wears sprites gives them (0 for none).
using GGFrameTriggerHandler = void (*)(int32_t ownerId, GGString* trigger);
void setFrameTriggerHandler(GGFrameTriggerHandler handler);
GGFrameTriggerHandler frameTriggerHandler();

class GGAnimatedSprite final : public GGRenderNode {
  public:
    // A fresh +1 sprite with no animations. A default rate that is not a
    // positive number would give layers no duration, so it becomes the
    // costume rate.
    static GGAnimatedSprite* make(GGString* sheet, float defaultFps, GGAnimationLayout layout);

    const char* className() const override { return "GGAnimatedSprite"; }

    // Stores the animation under its name (a later one of the same name
    // replaces it there) and appends it to the file order.
    void addAnimation(GGAnimation* animation);

    // 0, or -1 when the sprite has no animations or not that one; an unknown
    // name leaves nothing current, so nothing is drawn.
    int32_t playSpriteAnimation(GGString* name, bool loop, bool warn);
    // Plays the animation once and freezes every layer on its last frame.
    void holdAnimation(GGString* name, bool warn);
    bool hasAnimation(std::string_view name) const;
    // The animation's loop byte; false for an unknown name.
    bool loops(std::string_view name) const;
    // The name at that position of the file order, or null.
    GGString* stateName(int32_t index) const;

    // A null name means every layer of the current animation.
    void setLayerVisible(GGString* name, bool visible, bool remember);
    void setLayersVisibleByFlags(int32_t mask, bool visible);

    void update(float dt) override;
    void draw() override { drawAt(m_position); }
    void drawAt(GGPoint position) override;
    void setColor(const GGColor& color) override;
    void setAlphaTree(float alpha) override;
    void setFilterTree(bool linear) override;
    void setPipeline(int32_t kind) override;

    // Drawn instead of the animation layers while set.
    void setAlternateNode(GGRenderNode* node);
    GGRenderNode* alternateNode() const { return m_alternateNode.get(); }
    // Applies to the alternate node when width and height both differ from -1.
    void setScissor(const GGSpriteScissor& box) { m_scissor = box; }

    // Who wears the sprite, as the wearer's layer names it; render only
    // hands it back with a frame trigger. The wearer clears it when it goes.
    int32_t ownerId() const { return m_ownerId; }
    void setOwnerId(int32_t id) { m_ownerId = id; }
    GGString* sheet() const { return m_sheet.get(); }
    GGAnimationLayout layout() const { return m_layout; }
    float defaultFps() const { return m_defaultFps; }
    bool isHeld() const { return m_held; }
    bool filter() const { return m_filter; }
    int32_t pipeline() const { return m_pipeline; }
    GGAnimation* currentAnimation() const { return m_currentAnimation.get(); }
    GGString* pendingTrigger() const { return m_pendingTrigger.get(); }
    GGDictionary* hiddenLayers() const { return m_hiddenLayers.get(); }
    // In file order; the index of an animation is its state number.
    const std::vector<GGRef<GGAnimation>>& animationOrder() const { return m_animationOrder; }
    int32_t animationCount() const { return static_cast<int32_t>(m_animationOrder.size()); }
    GGAnimation* animationNamed(std::string_view name) const;
    // The rate a layer plays at: its own, else its animation's, else the
    // sprite's default; rates that are not positive numbers are skipped.
    float layerFps(const GGAnimation& animation, const GGAnimationLayer& layer) const;

    // When the costume cache last handed the sprite out (total time).
    float lastUseTime() const { return m_lastUseTime; }
    void noteUse(float time) { m_lastUseTime = time; }

  private:
    GGAnimatedSprite(GGString* sheet, float defaultFps, GGAnimationLayout layout);

    void drawLayers(GGPoint position);
    void drawLayer(GGAnimationLayer& layer);
    void applyTransform(GGPoint at);
    void rememberHiddenLayer(GGString* name, bool visible);
    template <class Visit> void forEachFrameImage(Visit visit) const;

    int32_t m_ownerId = 0;
    bool m_filter = false;
    GGRef<GGString> m_pendingTrigger;
    GGRef<GGString> m_sheet;
    GGRef<GGDictionary> m_hiddenLayers;
    GGRef<GGDictionary> m_animations;
    std::vector<GGRef<GGAnimation>> m_animationOrder;
    int32_t m_pipeline = 0;
    GGRef<GGRenderNode> m_alternateNode;
    GGAnimationLayout m_layout;
    bool m_held = false;
    float m_defaultFps;
    GGRef<GGAnimation> m_currentAnimation;
    GGSpriteScissor m_scissor;
    float m_lastUseTime = 0;
};

inline bool isAnimatedSprite(const GGObject* obj) { return obj && obj->baseKind() == kKindAnimatedSprite; }
