// CPU cost of drawing images: a tree of 10,000 image nodes under one root,
// drawn each frame (transform push, the two cell writes and the submission
// of each image), on the recording backend and on OpenGL (SDL's offscreen
// driver), with the OpenGL calls each image costs.
#include "core/GGAutoreleasePool.h"
#include "core/GGRef.h"
#include "render/GGGraphicsContext.h"
#include "render/GGImage.h"
#include "render/GGRenderNode.h"
#include "render/TransformStack.h"
#include "render/backend/gl/GGGLBackend.h"
#include "render/backend/null/GGNullBackend.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr int kImagesPerFrame = 10000;
constexpr float kScreenWidth = 1280;
constexpr float kScreenHeight = 720;

// The images share one texture, as the frames of one sprite sheet do, and
// cover the screen in a 100 × 100 grid.
GGRef<GGRenderNode> buildTree(GGTexture2D* texture)
{
    GGRef<GGRenderNode> root = GGRef<GGRenderNode>::adopt(GGRenderNode::make());
    for (int i = 0; i < kImagesPerFrame; ++i) {
        GGImage* image = GGImage::imageWithTexture(texture);
        if (!image)
            return nullptr;
        image->setPosition({static_cast<float>(i % 100) * 12.8f, static_cast<float>(i / 100) * 7.2f});
        root->addChild(image);
    }
    drainPool();
    return root;
}

void drawFrame(GGGraphicsTexture* target, GGRenderNode& root)
{
    GGGraphicsRenderer& renderer = graphicsContext().renderer();
    TransformStack& stack = transformStack();
    stack.reset();
    stack.setProjection(0, 0, kScreenWidth, kScreenHeight);
    if (!renderer.beginPass(target, GGPassClear{GGColor{0, 0, 0, 1}, {}, {}}))
        return;
    root.draw();
    renderer.endPass();
}

GGRef<GGTexture2D> makeImageTexture()
{
    std::vector<uint8_t> pixels(32 * 32 * 4, 200);
    GGRef<GGTexture2D> texture = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
    if (!texture->createRGBA8(pixels.data(), 32, 32))
        return nullptr;
    return texture;
}

GGRef<GGTexture2D> makeScreenTarget()
{
    GGRef<GGTexture2D> target = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
    if (!target->createRenderTarget({kScreenWidth, kScreenHeight}, GGRenderTargetUse::RenderTarget,
                                    GGReadback::NotReadable))
        return nullptr;
    return target;
}

benchmark::Counter perImage()
{
    return benchmark::Counter(kImagesPerFrame,
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void drawImagesNull(benchmark::State& state)
{
    createGraphicsContext(GGBackendKind::Null);
    auto& backend = dynamic_cast<GGNullBackend&>(graphicsContext().backend());
    {
        GGRef<GGTexture2D> texture = makeImageTexture();
        GGRef<GGTexture2D> target = makeScreenTarget();
        GGRef<GGRenderNode> root = buildTree(texture.get());
        for (auto _ : state) {
            if (!root) {
                state.SkipWithError("the images could not be made");
                break;
            }
            backend.clearRecording();
            drawFrame(target.get(), *root);
        }
        state.counters["image"] = perImage();
    }
    destroyGraphicsContext();
}
BENCHMARK(drawImagesNull)->Unit(benchmark::kMillisecond);

// The timed part is issuing the draws; the read-back that makes llvmpipe
// finish the frame's pixels is left out, so the figure is the CPU cost of
// submission, not of software rasterisation.
void drawImagesOpenGL(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError("SDL video did not start");
        return;
    }
    GGGraphicsContext& context = createGraphicsContext(GGBackendKind::OpenGL);
    SDL_Window* window = nullptr;
    bool ready = context.device().initializeDevice(0, {});
    if (ready)
        window = SDL_CreateWindow("bench", 0, 0, 64, 64, SDL_WINDOW_HIDDEN | context.backend().windowFlags());
    ready = window &&
            context.renderer().attachWindow(window, false) == GGGraphicsRenderer::AttachResult::Attached &&
            context.backend().createPipelines();
    if (!ready) {
        state.SkipWithError("no OpenGL 3.3 context");
    } else {
        auto& backend = dynamic_cast<GGGLBackend&>(context.backend());
        GGRef<GGTexture2D> texture = makeImageTexture();
        GGRef<GGTexture2D> target = makeScreenTarget();
        GGRef<GGRenderNode> root = buildTree(texture.get());
        uint64_t calls = 0;
        int64_t frames = 0;
        for (auto _ : state) {
            if (!root) {
                state.SkipWithError("the images could not be made");
                break;
            }
            const uint64_t before = backend.callCount();
            drawFrame(target.get(), *root);
            calls += backend.callCount() - before;
            ++frames;
            state.PauseTiming();
            benchmark::DoNotOptimize(target->readPixels(0));
            drainPool();
            state.ResumeTiming();
        }
        state.counters["image"] = perImage();
        state.counters["GL calls per image"] =
            static_cast<double>(calls) / static_cast<double>(frames * kImagesPerFrame);
    }
    destroyGraphicsContext();
    if (window)
        SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK(drawImagesOpenGL)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

} // namespace

BENCHMARK_MAIN();
