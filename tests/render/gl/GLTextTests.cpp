// A text sprite drawn through OpenGL into a render target: glyph coverage
// shows where layout put the quads, the outline rings each glyph in its
// colour, and the space between words stays clear.
#include "GLTestWindow.h"

#include "core/GGAutoreleasePool.h"
#include "core/GGRef.h"
#include "core/GGString.h"
#include "render/GGBitmapFont.h"
#include "render/GGFontCache.h"
#include "render/GGGraphicsTexture.h"
#include "render/GGTextSprite.h"
#include "render/TransformStack.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The target and projection are both 64 × 32, so one game unit is one pixel and a quad's
// coordinates name the pixel to sample.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 32;
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(GLText, GlyphCoverageAndOutlineLandWhereLayoutPutThem)
{
    // A missing font skips the test the same way a machine without an OpenGL context does.
    if (!std::filesystem::exists(kFontFile))
        GTEST_SKIP() << "no TrueType file on this machine";
    SDL_Window* window = nullptr;
    const GLTestWindow opened = openGLTestWindow({kWidth, kHeight}, {}, window);
    // Only NoContext skips; Broken fails through the assertion below, with the logged driver
    // errors in the message.
    if (opened.start == GLStart::NoContext)
        GTEST_SKIP() << opened.reason;
    ASSERT_TRUE(opened.start == GLStart::Ready) << opened.reason;
    {
        const GGPoolScope pool;
        GGRef<GGTexture2D> target = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
        // Readable is needed so readPixels below returns the target's bytes.
        ASSERT_TRUE(target->createRenderTarget({kWidth, kHeight}, GGRenderTargetUse::RenderTarget,
                                               GGReadback::Readable));
        GGBitmapFont* font = trueTypeFontNamed(stringWithText(kFontFile), 24, 0);
        ASSERT_NE(font, nullptr);
        // The four spaces give no quads, which is why exactly two quads are expected and why the
        // gap check lands on an empty stretch.
        GGTextSprite* sprite = GGTextSprite::make(font, stringWithText("I    I"), kTextLeftAnchored);
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition({4, 16});
        // An outline of width 2 reaches the samples taken 1 and 1.5 units outside each quad's
        // edge.
        sprite->setOutline({1, 0, 0, 1}, 2);
        transformStack().reset();
        transformStack().setProjection(0, 0, kWidth, kHeight);
        ASSERT_TRUE(
            graphicsContext().renderer().beginPass(target.get(), GGPassClear{GGColor{0, 0, 0, 1}, {}, {}}));
        sprite->draw();
        graphicsContext().renderer().endPass();

        GGData* data = target->readPixels(0);
        ASSERT_NE(data, nullptr);
        // Maps a game point (y up) to a pixel; for a top-down target, y 16 becomes row 32 - 1 - 16
        // = 15.
        const auto at = [&](float x, float y) -> Rgba {
            const auto column = static_cast<int32_t>(x);
            const int32_t row =
                target->rowsBottomUp() ? static_cast<int32_t>(y) : kHeight - 1 - static_cast<int32_t>(y);
            const uint8_t* p =
                data->bytes() + (static_cast<size_t>(row) * kWidth + static_cast<size_t>(column)) * 4;
            // The colour channels alone: blending leaves the target's alpha
            // below 255 where partly covered pixels were drawn.
            return {p[0], p[1], p[2], 255};
        };
        // Quads are bottom-left, bottom-right, top-left, top-right.
        const std::span<const float> quads = sprite->quadPositions();
        ASSERT_EQ(sprite->quadCount(), 2);
        // Each quad takes 8 floats: x then y for each corner, so 8k is its left x, 8k + 2 its
        // right x, 8k + 1 its bottom y and 8k + 5 its top y, all relative to the sprite's
        // position.
        for (int k = 0; k < 2; ++k) {
            const float x0 = 4 + quads[8 * k];
            const float x1 = 4 + quads[8 * k + 2];
            const float y0 = 16 + quads[8 * k + 1];
            const float y1 = 16 + quads[8 * k + 5];
            const float middleY = (y0 + y1) / 2;
            // The glyph's centre gets a wide tolerance of 8 because its edges are blended.
            EXPECT_TRUE(near(at((x0 + x1) / 2, middleY), kWhite, 8)) << "glyph " << k;
            // Just left of the stroke, within the outline's reach.
            EXPECT_TRUE(near(at(x0 - 1.5f, middleY), kRed, 16)) << "outline left of glyph " << k;
            EXPECT_TRUE(near(at(x1 + 1, middleY), kRed, 16)) << "outline right of glyph " << k;
        }
        // Midway between the first quad's right edge and the second's left edge; with edges at 6
        // and 30 that is 4 + 18 = 22.
        const float gap = 4 + (quads[2] + quads[8]) / 2;
        EXPECT_TRUE(near(at(gap, 16), kBlack)) << "between the words";
        // The font cache is emptied while the pool scope and context are still open; the pool
        // drains and the window closes only after that.
        clearFontCache();
    }
    drainPool();
    closeGLTestWindow(window);
}

} // namespace
