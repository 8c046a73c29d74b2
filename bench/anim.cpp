// CPU cost of animated sprites per frame: 1,000 sprites, each playing a
// looping two-layer animation of eight frames with a footstep trigger,
// advanced by one frame's dt and drawn at its own place on the recording
// backend. The figure per sprite covers update and draw submission
// together, the work an actor's costume costs the room every frame.
#include "BenchTextures.h"

#include "core/GGAutoreleasePool.h"
#include "core/GGRef.h"
#include "core/GGString.h"
#include "render/GGAnimatedSprite.h"
#include "render/GGGraphicsContext.h"
#include "render/GGImage.h"
#include "render/TransformStack.h"
#include "render/backend/null/GGNullBackend.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr int kSprites = 1000;
constexpr int kFramesPerLayer = 8;
constexpr float kScreenWidth = 1280;
constexpr float kScreenHeight = 720;
// The pass draws into a small target and clears nothing: filling a
// screen-sized target's pixels would be timed as if the sprites cost it.
constexpr int32_t kTargetSide = 64;
constexpr float kFrameTime = 1.0f / 60;

int64_t g_triggersDelivered = 0;

void countTrigger(int32_t, GGString*) { ++g_triggersDelivered; }

GGRef<GGAnimationLayer> makeLayer(GGAnimatedSprite* sprite, const char* name, GGTexture2D* texture)
{
    GGRef<GGAnimationLayer> layer =
        GGRef<GGAnimationLayer>::adopt(GGAnimationLayer::make(sprite, stringWithText(name)));
    layer->loop = true;
    for (int i = 0; i < kFramesPerLayer; ++i) {
        GGString* trigger = i == 0 ? stringWithText("step") : nullptr;
        const GGRef<GGAnimationFrame> frame = GGRef<GGAnimationFrame>::adopt(GGAnimationFrame::make(
            GGImage::imageWithTexture(texture), {0, static_cast<float>(i)}, stringWithText(name), trigger));
        layer->appendFrame(frame.get());
    }
    return layer;
}

// Every sprite starts at a different point of its cycle, so frames change
// (and triggers fire) on different frames across the crowd.
std::vector<GGRef<GGAnimatedSprite>> makeSprites(GGTexture2D* texture)
{
    std::vector<GGRef<GGAnimatedSprite>> sprites;
    GGString* walk = stringWithText("walk");
    for (int i = 0; i < kSprites; ++i) {
        GGRef<GGAnimatedSprite> sprite = GGRef<GGAnimatedSprite>::adopt(
            GGAnimatedSprite::make(stringWithText("hero"), kCostumeFps, GGAnimationLayout::Engine));
        const GGRef<GGAnimation> animation = GGRef<GGAnimation>::adopt(GGAnimation::make(sprite.get(), walk));
        animation->fps = 12;
        animation->appendLayer(makeLayer(sprite.get(), "body", texture).get());
        animation->appendLayer(makeLayer(sprite.get(), "head", texture).get());
        sprite->addAnimation(animation.get());
        sprite->playSpriteAnimation(walk, true, true);
        sprite->update(static_cast<float>(i % 40) * kFrameTime);
        sprite->setPosition({static_cast<float>(i % 40) * 32, static_cast<float>(i / 40) * 28});
        sprites.push_back(std::move(sprite));
        drainPool();
    }
    return sprites;
}

void updateAndDrawSprites(benchmark::State& state)
{
    createGraphicsContext(GGBackendKind::Null);
    auto& backend = dynamic_cast<GGNullBackend&>(graphicsContext().backend());
    setFrameTriggerHandler(countTrigger);
    g_triggersDelivered = 0;
    {
        GGRef<GGTexture2D> texture = makeBenchTexture(32, 32, GGRenderTargetUse::Texture);
        GGRef<GGTexture2D> target =
            makeBenchTexture(kTargetSide, kTargetSide, GGRenderTargetUse::RenderTarget);
        std::vector<GGRef<GGAnimatedSprite>> sprites =
            texture && target ? makeSprites(texture.get()) : std::vector<GGRef<GGAnimatedSprite>>{};
        GGGraphicsRenderer& renderer = graphicsContext().renderer();
        TransformStack& stack = transformStack();
        for (auto _ : state) {
            if (sprites.empty()) {
                state.SkipWithError("the sprites could not be made");
                break;
            }
            backend.clearRecording();
            stack.reset();
            stack.setProjection(0, 0, kScreenWidth, kScreenHeight);
            if (!renderer.beginPass(target.get(), GGPassClear{})) {
                state.SkipWithError("no pass");
                break;
            }
            for (const GGRef<GGAnimatedSprite>& sprite : sprites) {
                sprite->update(kFrameTime);
                sprite->drawAt(sprite->getPosition());
            }
            renderer.endPass();
        }
        state.counters["sprite"] = benchmark::Counter(
            kSprites, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
        state.counters["draws per sprite"] = static_cast<double>(backend.draws().size()) / kSprites;
        // 12 fps over eight frames: each sprite steps every 40th frame, so
        // about 25 triggers a frame show the clocks and triggers at work.
        state.counters["triggers per frame"] = static_cast<double>(g_triggersDelivered) /
                                               static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    }
    setFrameTriggerHandler(nullptr);
    destroyGraphicsContext();
}
BENCHMARK(updateAndDrawSprites)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
