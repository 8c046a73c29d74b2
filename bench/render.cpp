// CPU cost of drawing images: per image, the transform push, the two cell
// writes and the submission that an image node's drawAt performs, for
// 10,000 images a frame, on the recording backend and on OpenGL (SDL's
// offscreen driver), with the OpenGL calls each image costs.
#include "core/GGRef.h"
#include "render/GGGraphicsContext.h"
#include "render/GGGraphicsDrawable.h"
#include "render/TransformStack.h"
#include "render/backend/gl/GGGLBackend.h"
#include "render/backend/null/GGNullBackend.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kImagesPerFrame = 10000;
constexpr float kScreenWidth = 1280;
constexpr float kScreenHeight = 720;

// What one image node keeps: its drawable and the cells it rewrites each
// frame.
struct BenchImage {
    GGRef<GGGraphicsDrawable> drawable;
    GGRef<ShaderParameterCell> modelViewProj;
    GGRef<ShaderParameterCell> color;
    GGPoint position;
};

GGRef<ShaderParameterCell> makeCell(ShaderParameterCell::Type type)
{
    return GGRef<ShaderParameterCell>::adopt(ShaderParameterCell::make(type));
}

std::vector<BenchImage> buildImages(GGTexture2D* texture)
{
    std::vector<BenchImage> images(kImagesPerFrame);
    const std::array<float, 8> positions{-16, -16, 16, -16, -16, 16, 16, 16};
    const std::array<float, 8> texcoords{0, 1, 1, 1, 0, 0, 1, 0};
    for (int i = 0; i < kImagesPerFrame; ++i) {
        BenchImage& image = images[static_cast<size_t>(i)];
        image.drawable = GGRef<GGGraphicsDrawable>::adopt(
            GGGraphicsDrawable::make(kPipelineTextured, kDrawableTriangleStrip));
        image.drawable->setQuads(positions, texcoords, 1);
        image.drawable->bindTexture("colorMap", texture);
        image.modelViewProj = makeCell(ShaderParameterCell::Type::Float4x4);
        image.color = makeCell(ShaderParameterCell::Type::Float4);
        image.drawable->bindParameter(image.modelViewProj.get(), "modelViewProj");
        image.drawable->bindParameter(image.color.get(), "color");
        image.position = {static_cast<float>(i % 100) * 12.8f, static_cast<float>(i / 100) * 7.2f};
    }
    return images;
}

void drawFrame(GGGraphicsTexture* target, std::vector<BenchImage>& images)
{
    GGGraphicsRenderer& renderer = graphicsContext().renderer();
    TransformStack& stack = transformStack();
    stack.reset();
    stack.setProjection(0, 0, kScreenWidth, kScreenHeight);
    if (!renderer.beginPass(target, GGPassClear{GGColor{0, 0, 0, 1}, {}, {}}))
        return;
    for (BenchImage& image : images) {
        stack.pushMatrix();
        stack.translate(image.position.x, image.position.y);
        image.modelViewProj->setMatrix(stack.modelViewProj());
        image.color->setFloat4(1, 1, 1, 1);
        image.drawable->draw();
        stack.popMatrix();
    }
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
    return benchmark::Counter(kImagesPerFrame, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
}

void drawImagesNull(benchmark::State& state)
{
    createGraphicsContext(GGBackendKind::Null);
    auto& backend = dynamic_cast<GGNullBackend&>(graphicsContext().backend());
    {
        GGRef<GGTexture2D> texture = makeImageTexture();
        GGRef<GGTexture2D> target = makeScreenTarget();
        std::vector<BenchImage> images = buildImages(texture.get());
        for (auto _ : state) {
            backend.clearRecording();
            drawFrame(target.get(), images);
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
    ready = window && context.renderer().attachWindow(window, false) == GGGraphicsRenderer::AttachResult::Attached &&
            context.backend().createPipelines();
    if (!ready) {
        state.SkipWithError("no OpenGL 3.3 context");
    } else {
        auto& backend = dynamic_cast<GGGLBackend&>(context.backend());
        GGRef<GGTexture2D> texture = makeImageTexture();
        GGRef<GGTexture2D> target = makeScreenTarget();
        std::vector<BenchImage> images = buildImages(texture.get());
        uint64_t calls = 0;
        int64_t frames = 0;
        for (auto _ : state) {
            const uint64_t before = backend.callCount();
            drawFrame(target.get(), images);
            calls += backend.callCount() - before;
            ++frames;
            state.PauseTiming();
            benchmark::DoNotOptimize(target->readPixels(0));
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
