// A tree of UI images drawn through OpenGL into a render target, as the
// scene's UI pass draws the list, and a few pixels read back where the
// images' positions, scales, parenting and rotation must have put them.
#include "render/gl/GLTestWindow.h"

#include "core/GGAutoreleasePool.h"
#include "core/GGRef.h"
#include "game/ui/ImageUI.h"
#include "render/GGGraphicsTexture.h"
#include "render/GGImage.h"
#include "render/TransformStack.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The target and the projection are both 64 by 32, so projection units and pixels match one to
// one.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 32;

// A solid texture; an image of it covers (0, 0)-(width, height) around its
// position.
GGRef<GGTexture2D> solidTexture(int32_t width, int32_t height, const Rgba& color)
{
    // Four bytes per pixel, one per Rgba channel, repeated for every pixel in row order as
    // createRGBA8 takes them.
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < width * height; ++i) {
        for (const int channel : color)
            bytes.push_back(static_cast<uint8_t>(channel));
    }
    GGRef<GGTexture2D> texture = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
    // A failed upload is reported here, but the texture is still returned, so the probes then fail
    // as well.
    EXPECT_TRUE(texture->createRGBA8(bytes.data(), width, height));
    return texture;
}

TEST(GLImageTree, DrawsWhereItsTransformsPutIt)
{
    SDL_Window* window = nullptr;
    const GLTestWindow opened = openGLTestWindow({kWidth, kHeight}, {}, window);
    // Without a GL context the test is skipped; any other start that is not Ready fails.
    if (opened.start == GLStart::NoContext)
        GTEST_SKIP() << opened.reason;
    ASSERT_TRUE(opened.start == GLStart::Ready) << opened.reason;
    {
        // The pool scope closes before drainPool and before the window is closed.
        const GGPoolScope pool;
        const GGRef<GGTexture2D> target = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
        ASSERT_TRUE(target->createRenderTarget({kWidth, kHeight}, GGRenderTargetUse::RenderTarget,
                                               GGReadback::Readable));
        const GGRef<GGTexture2D> red = solidTexture(4, 4, kRed);
        const GGRef<GGTexture2D> green = solidTexture(4, 4, kGreen);
        const GGRef<GGTexture2D> blue = solidTexture(4, 2, kBlue);
        const GGRef<GGTexture2D> white = solidTexture(4, 4, kWhite);

        ImageUI ui;
        // The parent at (8, 8) scaled 2 covers 8..16 both ways; its child at
        // (10, 0) inside it covers 28..36 across and 8..16 up.
        const int32_t parent = ui.addImage(GGImage::imageWithTexture(red.get()), {8, 8});
        const int32_t child = ui.addImage(GGImage::imageWithTexture(green.get()), {10, 0});
        ASSERT_EQ(ui.parentChild(parent, child), ParentResult::Done);
        ui.find(parent)->scaleX = 2;
        ui.find(parent)->scaleY = 2;
        // 4 x 2 at (48, 24) turned 90 degrees clockwise: 48..50 across,
        // 20..24 up.
        const int32_t turned = ui.addImage(GGImage::imageWithTexture(blue.get()), {48, 24});
        ui.find(turned)->rotation = 90;
        const int32_t hidden = ui.addImage(GGImage::imageWithTexture(white.get()), {2, 24});
        ui.find(hidden)->hidden = true;

        transformStack().reset();
        transformStack().setProjection(0, 0, kWidth, kHeight);
        ASSERT_TRUE(
            graphicsContext().renderer().beginPass(target.get(), GGPassClear{GGColor{0, 0, 0, 1}, {}, {}}));
        ui.draw();
        graphicsContext().renderer().endPass();

        GGData* data = target->readPixels(0);
        ASSERT_NE(data, nullptr);
        const auto at = [&](int32_t x, int32_t y) -> Rgba {
            // Probes count y from the bottom; when the target stores rows top first the row is
            // flipped, so y = 0 reads row 31.
            const int32_t row = target->rowsBottomUp() ? y : kHeight - 1 - y;
            const uint8_t* p =
                data->bytes() + (static_cast<size_t>(row) * kWidth + static_cast<size_t>(x)) * 4;
            return {p[0], p[1], p[2], p[3]};
        };
        struct Probe {
            const char* name;
            int32_t x;
            int32_t y;
            Rgba expected;
        };
        // WhereTheChildWouldBeUnscaled: without the parent's scale, the child would sit at 8 + 10
        // = 18 and cover 18..22, so 19 is black only because the scale moved it to 28. The hidden
        // image would cover 2..6 across and 24..28 up.
        const Probe probes[] = {
            {"ParentScaledNearItsCorner", 9, 9, kRed},
            {"ParentScaledFarCorner", 15, 15, kRed},
            {"PastTheScaledParent", 17, 12, kBlack},
            {"ChildMovedAndScaledByItsParent", 29, 9, kGreen},
            {"ChildFarCorner", 35, 15, kGreen},
            {"WhereTheChildWouldBeUnscaled", 19, 9, kBlack},
            {"TurnedImage", 49, 21, kBlue},
            {"WhereTheTurnedImageWouldBeUnturned", 51, 25, kBlack},
            {"HiddenImage", 3, 25, kBlack},
        };
        for (const Probe& probe : probes)
            EXPECT_TRUE(near(at(probe.x, probe.y), probe.expected)) << probe.name;
        // The list is emptied while the GL context is still open.
        ui.clear();
    }
    drainPool();
    closeGLTestWindow(window);
}

} // namespace
