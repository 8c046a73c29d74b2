// The renderer and device on the recording backend: passes, viewport and
// scissor, the game-unit scissor conversion, vsync, the window target size,
// the solid rectangle, and the device's start-up choices.
#include "NullGraphics.h"

#include "core/GGRef.h"
#include "render/GGGraphicsRenderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Adds nothing to NullGraphicsTest; each TEST_F below runs with that fixture's setup.
class GraphicsRenderer : public NullGraphicsTest {};

// Makes a readable render-target texture of the given size. It uses EXPECT_TRUE because gtest's
// ASSERT macros can only be used in functions returning void.
GGRef<GGTexture2D> makeTarget(GGPoint size)
{
    GGRef<GGTexture2D> target = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
    EXPECT_TRUE(target->createRenderTarget(size, GGRenderTargetUse::RenderTarget, GGReadback::Readable));
    return target;
}

} // namespace

// An open pass holds one extra reference on its target until endPass. beginPass resets the
// viewport and scissor to the full 64x48 target and turns the scissor off, undoing the setScissor
// made before it.
TEST_F(GraphicsRenderer, PassCoversItsTargetAndHoldsItUntilEnded)
{
    attachWindow({320, 200});
    GGRef<GGTexture2D> target = makeTarget({64, 48});
    // This scissor is set before the pass only so the test can show that beginPass discards it.
    renderer().setScissor(true, 1, 2, 3, 4);
    const int32_t countBefore = target->refCount();
    // Only a colour is given; the depth and stencil members stay empty and are recorded that way.
    ASSERT_TRUE(renderer().beginPass(target.get(), GGPassClear{GGColor{0, 0, 1, 1}, {}, {}}));
    EXPECT_EQ(target->refCount(), countBefore + 1);
    EXPECT_EQ(renderer().currentTarget(), target.get());
    EXPECT_EQ(renderer().viewport(), (GGIntRect{0, 0, 64, 48}));
    EXPECT_EQ(renderer().scissor(), (GGIntRect{0, 0, 64, 48}));
    EXPECT_FALSE(renderer().isScissorEnabled());
    // Passes do not nest.
    EXPECT_FALSE(renderer().beginPass(nullptr));
    renderer().endPass();
    EXPECT_EQ(target->refCount(), countBefore);
    EXPECT_EQ(renderer().currentTarget(), nullptr);

    ASSERT_EQ(backend().passes().size(), 1u);
    const GGPassClear& clear = backend().passes()[0].clear;
    EXPECT_TRUE(clear.color.has_value());
    EXPECT_FALSE(clear.depth.has_value());
    EXPECT_FALSE(clear.stencil.has_value());
    // The clear reached the target's pixels.
    GGData* pixels = target->readPixels(0);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels->bytes()[2], 255);
    EXPECT_EQ(pixels->bytes()[0], 0);
}

// Passing just a colour targets the window (recorded target null) with a full-window viewport, and
// also clears depth to 1 and stencil to 0.
TEST_F(GraphicsRenderer, ColourOnlyPassClearsEverythingOfTheWindow)
{
    attachWindow({320, 200});
    ASSERT_TRUE(renderer().beginPass(GGColor{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(renderer().viewport(), (GGIntRect{0, 0, 320, 200}));
    renderer().endPass();
    ASSERT_EQ(backend().passes().size(), 1u);
    const GGRecordedPass& pass = backend().passes()[0];
    EXPECT_EQ(pass.target, nullptr);
    EXPECT_EQ(pass.clear.color, (GGColor{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(pass.clear.depth, 1.0f);
    EXPECT_EQ(pass.clear.stencil, 0);
}

// When the backend refuses, beginPass returns false, no pass stays open, and the reference it took
// on the target is given back.
TEST_F(GraphicsRenderer, RefusedPassLeavesNothingOpen)
{
    attachWindow();
    GGRef<GGTexture2D> target = makeTarget({8, 8});
    const int32_t countBefore = target->refCount();
    backend().setRefusePasses(true);
    EXPECT_FALSE(renderer().beginPass(target.get()));
    EXPECT_FALSE(renderer().isPassOpen());
    EXPECT_EQ(target->refCount(), countBefore);
    backend().setRefusePasses(false);

    // A texture that is no render target is refused as well.
    GGRef<GGTexture2D> plain = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
    // A plain RGBA8 texture is refused as a target. The later success shows that the refusals left
    // nothing open.
    ASSERT_TRUE(plain->createRGBA8(nullptr, 2, 2));
    EXPECT_FALSE(renderer().beginPass(plain.get()));
    EXPECT_TRUE(renderer().beginPass(target.get()));
}

// scissorForGameRect maps a rectangle given as left, top, right, bottom in game units (1280x720)
// into the current 640x360 viewport at (100, 50), and returns x, y, width, height. For {3, 3, 10,
// 10}: left is 100 + 1.5, floored to 101; right is 100 + 5 = 105; so the width is 4.
TEST_F(GraphicsRenderer, GameRectangleScissorFollowsTheViewport)
{
    attachWindow({1920, 1080});
    ASSERT_TRUE(renderer().beginPass(nullptr));
    renderer().setViewport(100, 50, 640, 360);
    const struct {
        const char* name;
        GGRect rect;
        GGIntRect expected;
    } cases[] = {
        {"whole screen", {0, 0, 1280, 720}, {100, 50, 640, 360}},
        {"origins floor, sizes round up", {3, 3, 10, 10}, {101, 51, 4, 4}},
        {"exact halves", {640, 360, 1280, 720}, {420, 230, 320, 180}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(renderer().scissorForGameRect(c.rect, {1280, 720}), c.expected);
    }
    renderer().endPass();
}

// windowRectInTarget takes corners in window units and returns x, y, width, height with y counted
// up from the bottom. For the fraction case: x = trunc(0.5) = 0, w = trunc(99.0) = 99, h =
// trunc(69.5) = 69, and y = 100 - trunc(10.7) - 69 = 21.
TEST_F(GraphicsRenderer, WindowRectangleCountsItsRowsFromTheBottom)
{
    const struct {
        const char* name;
        GGPoint target;
        GGRect windowRect;
        GGIntRect expected;
    } cases[] = {
        {"top margin one row wider", {1000, 1000}, {0, 219, 1000, 782}, {0, 218, 1000, 563}},
        {"bars at the sides", {2560, 1080}, {320, 0, 2240, 1080}, {320, 0, 1920, 1080}},
        {"inset at the top only", {800, 600}, {0, 30, 800, 480}, {0, 120, 800, 450}},
        {"fractions truncate before the flip", {100, 100}, {0.5f, 10.7f, 99.5f, 80.2f}, {0, 21, 99, 69}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is reattached for each case so the target height used in the flip matches
        // that case.
        attachWindow(c.target);
        EXPECT_EQ(renderer().windowRectInTarget(c.windowRect), c.expected);
        ASSERT_TRUE(renderer().beginPass(nullptr));
        // setViewportToWindowRect uses the same conversion; a draw is made so the viewport is
        // recorded and can be compared.
        renderer().setViewportToWindowRect(c.windowRect);
        fillSolidRect({0, 0, 1, 1}, {1, 1, 1, 1});
        renderer().endPass();
        EXPECT_EQ(backend().draws().back().viewport, c.expected);
    }
}

// Scissor state is copied into each draw record. Turning the scissor off keeps the rectangle, so
// the second record still carries 4, 5, 6, 7 but is marked disabled.
TEST_F(GraphicsRenderer, ScissorIsRecordedWithEachDraw)
{
    attachWindow();
    ASSERT_TRUE(renderer().beginPass(nullptr));
    renderer().setScissor(true, 4, 5, 6, 7);
    fillSolidRect({0, 0, 1, 1}, {1, 1, 1, 1});
    renderer().setScissorEnabled(false);
    fillSolidRect({0, 0, 1, 1}, {1, 1, 1, 1});
    renderer().endPass();
    ASSERT_EQ(backend().draws().size(), 2u);
    EXPECT_TRUE(backend().draws()[0].scissorEnabled);
    EXPECT_EQ(backend().draws()[0].scissor, (GGIntRect{4, 5, 6, 7}));
    EXPECT_FALSE(backend().draws()[1].scissorEnabled);
    EXPECT_EQ(backend().draws()[1].scissor, (GGIntRect{4, 5, 6, 7}));
}

// Both rectangles are drawn from the same unit square as two triangles. The rectangle reaches the
// shader as VertexMin (left, top) and VertexMax (right, bottom), and the colour and transform
// arrive as parameters rather than being baked into the vertices.
TEST_F(GraphicsRenderer, SolidRectangleDrawsTheUnitSquareThroughItsCells)
{
    attachWindow();
    // The translation is pushed before the pass; each draw records the stack's current
    // modelViewProj.
    transformStack().translate(10, 20);
    ASSERT_TRUE(renderer().beginPass(nullptr));
    fillSolidRect({1, 2, 30, 40}, {0.25f, 0.5f, 0.75f, 1});
    fillSolidRect({5, 6, 7, 8}, {1, 0, 0, 0.5f});
    renderer().endPass();
    ASSERT_EQ(backend().draws().size(), 2u);
    const GGRecordedDraw& first = backend().draws()[0];
    EXPECT_EQ(first.pipelineKind, kPipelineSolidRect);
    EXPECT_EQ(first.range.primitive, GGPrimitive::TriangleList);
    std::vector<float> positions;
    for (const GGRecordedVertex& vertex : backend().vertices(first))
        positions.insert(positions.end(), vertex.position.begin(), vertex.position.end());
    // The six vertices are (0,0), (1,0), (1,1), (0,0), (1,1), (0,1), and they are the same for
    // every rectangle.
    EXPECT_EQ(positions, (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1}));
    EXPECT_EQ(first.parameter(GGParameterSlot::VertexMin)[0], 1);
    EXPECT_EQ(first.parameter(GGParameterSlot::VertexMin)[1], 2);
    EXPECT_EQ(first.parameter(GGParameterSlot::VertexMax)[0], 30);
    EXPECT_EQ(first.parameter(GGParameterSlot::VertexMax)[1], 40);
    EXPECT_EQ(first.parameter(GGParameterSlot::Color)[2], 0.75f);
    const GGMatrix4 expected = transformStack().modelViewProj();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(first.parameter(GGParameterSlot::ModelViewProj)[i], expected.data()[i]) << "entry " << i;
    const GGRecordedDraw& second = backend().draws()[1];
    EXPECT_EQ(second.parameter(GGParameterSlot::VertexMax)[0], 7);
    EXPECT_EQ(second.parameter(GGParameterSlot::Color)[3], 0.5f);
}

// Vsync starts on, and setVsync returns the value it replaces: true on the first call, false when
// it was already off. The backend follows each change.
TEST_F(GraphicsRenderer, VsyncReportsThePreviousValue)
{
    attachWindow();
    EXPECT_TRUE(renderer().getVsync());
    EXPECT_TRUE(backend().vsync());
    EXPECT_TRUE(renderer().setVsync(false));
    EXPECT_FALSE(backend().vsync());
    EXPECT_FALSE(renderer().setVsync(false));
    EXPECT_FALSE(renderer().getVsync());
}

TEST_F(GraphicsRenderer, ZeroFixedSizeFollowsTheWindowOnEveryResize)
{
    // This test uses a real hidden SDL window on the offscreen video driver so it can resize the
    // window.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("target", 0, 0, 200, 100, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // Until a fixed render size is set, the window target follows the window size: 200x100 at
    // first, then 300x150 after resizeWindowTarget.
    ASSERT_EQ(renderer().attachWindow(window, true), GGGraphicsRenderer::AttachResult::Attached);
    EXPECT_EQ(renderer().windowTargetSize(), (GGIntSize{200, 100}));
    SDL_SetWindowSize(window, 300, 150);
    renderer().resizeWindowTarget();
    EXPECT_EQ(backend().windowTargetSize(), (GGIntSize{300, 150}));
    EXPECT_EQ(backend().windowTargetSizing(), GGWindowTargetSizing::FollowsWindow);
    renderer().setFixedRenderSize({64, 32});
    renderer().resizeWindowTarget();
    EXPECT_EQ(backend().windowTargetSize(), (GGIntSize{64, 32}));
    EXPECT_EQ(backend().windowTargetSizing(), GGWindowTargetSizing::Fixed);
    // The letterbox is kept in window coordinates; the target is stretched
    // over the window, so both axes scale to it.
    EXPECT_EQ(renderer().windowRectInTarget({30, 15, 270, 135}), (GGIntRect{6, 4, 51, 25}));
    // The window and the video subsystem opened by this test are released here.
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// initializeDevice succeeds in every case. A debugRendering of 1 sets flag 1, 2 sets 5, and
// software rendering sets 8. Video device 1 selects adapter 0, while 0 and a device that does not
// exist both leave -1; a missing device also lists the available ones.
TEST_F(GraphicsRenderer, DeviceTurnsSettingsIntoBackendFlags)
{
    const struct {
        const char* name;
        int32_t videoDevice;
        int32_t debugRendering;
        bool software;
        uint32_t flags;
        int32_t adapter;
        std::vector<std::string> lines;
    } cases[] = {
        {"defaults", 0, 0, false, 0, -1, {"GGGraphics: Selecting Null Renderer "}},
        {"debug on", 0, 1, false, 1, -1, {"GGGraphics: Debug Rendering = ON"}},
        {"verbose", 0, 2, false, 5, -1, {"GGGraphics: Debug Rendering = VERBOSE"}},
        {"software", 0, 0, true, 8, -1, {"GGGraphics: Software Rendering = ON"}},
        {"first adapter", 1, 0, false, 0, 0, {"GGGraphics: Selecting video device 1: Null device"}},
        {"missing adapter",
         3,
         0,
         false,
         0,
         -1,
         {"GGGraphics: Video device 3 not found. Available devices are:", "1. Null device"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh context is created for each case, so the renderer name starts as "Uninitialized"
        // every time.
        createGraphicsContext(GGBackendKind::Null);
        // A dynamic_cast to a reference throws std::bad_cast if the backend is not a
        // GGNullBackend.
        auto& nullBackend = dynamic_cast<GGNullBackend&>(graphicsContext().backend());
        GGGraphicsDevice& device = graphicsContext().device();
        EXPECT_EQ(device.rendererName(), "Uninitialized");
        GGGraphicsSettings settings;
        settings.debugRendering = c.debugRendering;
        settings.softwareRendering = c.software;
        // This is gtest's internal stderr capture; each expected line must appear with a leading
        // space and a "\r\n" ending.
        testing::internal::CaptureStderr();
        EXPECT_TRUE(device.initializeDevice(c.videoDevice, settings));
        const std::string output = testing::internal::GetCapturedStderr();
        EXPECT_EQ(device.rendererName(), "Null");
        EXPECT_EQ(nullBackend.deviceFlags(), c.flags);
        EXPECT_EQ(nullBackend.deviceAdapter(), c.adapter);
        for (const std::string& line : c.lines)
            EXPECT_NE(output.find(" " + line + "\r\n"), std::string::npos) << line << " missing from\n"
                                                                           << output;
    }
}
