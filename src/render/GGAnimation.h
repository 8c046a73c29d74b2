// The parts an animated sprite plays: an animation is a stack of layers
// drawn in order, a layer a timed sequence of frames, a frame one sheet
// image with an offset and an optional trigger text. They hold data and the
// clock of each layer; GGAnimatedSprite decides what to start and draw.
#pragma once

#include "core/GGGeometry.h"
#include "core/GGObject.h"
#include "core/GGRef.h"
#include "core/GGString.h"
#include "render/GGImage.h"

#include <cstdint>
#include <vector>

class GGAnimatedSprite;

class GGAnimationFrame final : public GGObject {
  public:
    // A fresh +1 frame; a null image is an empty frame that still takes its
    // share of the layer's time.
    static GGAnimationFrame* make(GGImage* image, GGPoint offset, GGString* frameName, GGString* trigger);

    const char* className() const override { return "GGAnimationFrame"; }

    GGImage* image() const { return m_image.get(); }
    GGPoint offset() const { return m_offset; }
    GGString* frameName() const { return m_frameName.get(); }
    GGString* trigger() const { return m_trigger.get(); }

  private:
    GGAnimationFrame() = default;

    GGRef<GGImage> m_image;
    GGPoint m_offset;
    GGRef<GGString> m_frameName;
    GGRef<GGString> m_trigger;
};

class GGAnimationLayer final : public GGObject {
  public:
    // A fresh +1 layer with no frames.
    static GGAnimationLayer* make(GGAnimatedSprite* owner, GGString* name);

    const char* className() const override { return "GGAnimationLayer"; }

    // Resets the clock for a new start at the given rate (already chosen by
    // the sprite and known to be positive); a layer without frames is
    // finished at once.
    void start(float fps, bool playLoop);
    // Advances the clock; a looping layer wraps, any other stops at its end.
    void advance(float dt);
    // The frame the clock (or the fixed frame) points at, 0..count - 1;
    // only meaningful with frames.
    int32_t currentFrameIndex() const;
    bool loops() const { return playLoop || loop; }
    bool followsClock() const { return fixedFrame == -1; }

    void appendFrame(GGAnimationFrame* frame);
    const std::vector<GGRef<GGAnimationFrame>>& frames() const { return m_frames; }
    GGString* name() const { return m_name.get(); }
    GGAnimatedSprite* owner() const { return m_owner; }

    // The fields in the order the engine keeps them.
    int32_t fixedFrame = -1;
    int32_t lastFrameDrawn = -1;

  private:
    // Not retained: the sprite owns its animations and so their layers.
    GGAnimatedSprite* m_owner;
    GGRef<GGString> m_name;

  public:
    bool hidden = false;
    // Kept equal to the number of frames by appendFrame.
    int32_t frameCount = 0;
    bool playLoop = false;
    bool loop = false;
    bool finished = false;
    float elapsed = 0;
    float duration = 0;
    // 0 = the animation's.
    int32_t fps = 0;
    int32_t flags = 0;

  private:
    GGAnimationLayer(GGAnimatedSprite* owner, GGString* name);

    std::vector<GGRef<GGAnimationFrame>> m_frames;
};

class GGAnimation final : public GGObject {
  public:
    // A fresh +1 animation with no layers.
    static GGAnimation* make(GGAnimatedSprite* owner, GGString* name);

    const char* className() const override { return "GGAnimation"; }

    void appendLayer(GGAnimationLayer* layer);
    const std::vector<GGRef<GGAnimationLayer>>& layers() const { return m_layers; }
    GGString* name() const { return m_name.get(); }
    GGAnimatedSprite* owner() const { return m_owner; }

  private:
    GGAnimation(GGAnimatedSprite* owner, GGString* name);

    // Not retained, as for layers.
    GGAnimatedSprite* m_owner;
    GGRef<GGString> m_name;

  public:
    // 0 = the sprite's default.
    float fps = 0;
    GGPoint offset;
    int32_t flags = 0;
    // Set when any layer loops by itself.
    bool loop = false;

  private:
    std::vector<GGRef<GGAnimationLayer>> m_layers;
};
