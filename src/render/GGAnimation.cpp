// Frames, layers and animations, and the clock each layer keeps.
#include "render/GGAnimation.h"

#include <algorithm>
#include <cmath>

GGAnimationFrame* GGAnimationFrame::make(GGImage* image, GGPoint offset, GGString* frameName,
                                         GGString* trigger)
{
    // Image, frame name and trigger are each retained and may be null; a null image gives an empty
    // frame.
    auto* frame = new GGAnimationFrame();
    frame->m_image = GGRef<GGImage>::retain(image);
    frame->m_offset = offset;
    frame->m_frameName = GGRef<GGString>::retain(frameName);
    frame->m_trigger = GGRef<GGString>::retain(trigger);
    return frame;
}

// The owner is stored raw; only the name is retained.
GGAnimationLayer::GGAnimationLayer(GGAnimatedSprite* owner, GGString* name)
    : m_owner(owner), m_name(GGRef<GGString>::retain(name))
{
}

GGAnimationLayer* GGAnimationLayer::make(GGAnimatedSprite* owner, GGString* name)
{
    return new GGAnimationLayer(owner, name);
}

void GGAnimationLayer::appendFrame(GGAnimationFrame* frame)
{
    m_frames.push_back(GGRef<GGAnimationFrame>::retain(frame));
    // Recomputed from the vector after each append, so the field cannot drift from the frame list.
    frameCount = static_cast<int32_t>(m_frames.size());
}

void GGAnimationLayer::start(float rate, bool loopArgument)
{
    // A layer without frames is only marked finished; its clock and fixed frame are left as they
    // were.
    if (frameCount == 0) {
        finished = true;
        return;
    }
    fixedFrame = -1;
    elapsed = 0;
    // Duration is in seconds; for example, 8 frames at 16 fps last 0.5.
    duration = static_cast<float>(frameCount) / rate;
    // The layer's own loop flag wins over a non-looping play request.
    playLoop = loop || loopArgument;
    lastFrameDrawn = -1;
    finished = false;
}

// The remainder rather than repeated subtraction: one call with a long dt
// (a frame after a stall) costs the same as any other, and a duration that
// rounds to almost nothing cannot spin.
void GGAnimationLayer::advance(float dt)
{
    if (finished)
        return;
    elapsed += dt;
    if (elapsed < duration)
        return;
    // A layer that does not loop, or whose duration is zero or NaN, stops on its end time and is
    // finished.
    if (!loops() || !(duration > 0)) {
        elapsed = duration;
        finished = true;
        return;
    }
    // For example, with a duration of 0.5 and elapsed at 1.3, elapsed becomes 0.3.
    elapsed = std::fmod(elapsed, duration);
}

int32_t GGAnimationLayer::currentFrameIndex() const
{
    if (fixedFrame != -1)
        return std::clamp(fixedFrame, 0, std::max(frameCount - 1, 0));
    if (!(duration > 0))
        return 0;
    // For example, elapsed 0.3 of a 0.5 duration with 8 frames gives 4.8, which truncates to frame
    // 4.
    const float position = std::trunc(elapsed / duration * static_cast<float>(frameCount));
    if (!(position >= 0))
        return 0;
    // At the end, elapsed equals duration and the position equals frameCount, so the result is
    // clamped to the last frame.
    return position >= static_cast<float>(frameCount) ? frameCount - 1 : static_cast<int32_t>(position);
}

GGAnimation::GGAnimation(GGAnimatedSprite* owner, GGString* name)
    : m_owner(owner), m_name(GGRef<GGString>::retain(name))
{
}

GGAnimation* GGAnimation::make(GGAnimatedSprite* owner, GGString* name)
{
    return new GGAnimation(owner, name);
}

void GGAnimation::appendLayer(GGAnimationLayer* layer)
{
    m_layers.push_back(GGRef<GGAnimationLayer>::retain(layer));
    // The flag only ever goes up: one looping layer makes the whole animation report that it
    // loops.
    if (layer->loop)
        loop = true;
}
