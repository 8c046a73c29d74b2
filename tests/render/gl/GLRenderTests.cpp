// Drawing through OpenGL into a render target and reading the pixels back,
// compared with colours and positions worked out here. Runs on SDL's
// offscreen driver (EGL, Mesa's software rasteriser), so no display is
// needed; without any OpenGL 3.3 context the tests skip and say why.
#include "GLTestWindow.h"

#include "core/GGFileIO.h"
#include "core/GGRef.h"
#include "render/GGGraphicsContext.h"
#include "render/GGGraphicsDrawable.h"
#include "render/GGGraphicsTexture.h"
#include "render/TransformStack.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The suite window and each render target are 32 × 16 pixels.
constexpr int32_t kWidth = 32;
constexpr int32_t kHeight = 16;

// Read-back pixels addressed in game coordinates (y up).
class Pixels {
  public:
    // Rows are addressed with the storage width, which is the stride of the read-back bytes.
    Pixels(GGGraphicsTexture& texture)
        : m_width(texture.storageWidth()), m_height(texture.storageHeight()),
          m_bottomUp(texture.rowsBottomUp())
    {
        // When readPixels returns null the byte copy stays empty and empty() reports it.
        if (GGData* data = texture.readPixels(0))
            m_bytes.assign(data->bytes(), data->bytes() + data->length());
    }
    bool empty() const { return m_bytes.empty(); }
    Rgba at(int32_t x, int32_t y) const
    {
        // Rows stored top-down are flipped: at height 16, game y 12 is stored row 3.
        const int32_t row = m_bottomUp ? y : m_height - 1 - y;
        const size_t offset =
            (static_cast<size_t>(row) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) * 4;
        return {m_bytes[offset], m_bytes[offset + 1], m_bytes[offset + 2], m_bytes[offset + 3]};
    }

  private:
    int32_t m_width;
    int32_t m_height;
    bool m_bottomUp;
    std::vector<uint8_t> m_bytes;
};

// Packs each Rgba's four channels as one RGBA8 pixel in the order given, top row first; a failed
// creation is recorded as a test failure and the texture is still returned.
GGRef<GGTexture2D> textureOf(int32_t width, int32_t height, const std::vector<Rgba>& rowsTopDown)
{
    std::vector<uint8_t> bytes;
    for (const Rgba& pixel : rowsTopDown) {
        for (const int channel : pixel)
            bytes.push_back(static_cast<uint8_t>(channel));
    }
    GGRef<GGTexture2D> texture = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
    EXPECT_TRUE(texture->createRGBA8(bytes.data(), width, height));
    return texture;
}

class GLRender : public testing::Test {
  protected:
    // The window is opened once for the whole suite; every SetUp reads the stored outcome.
    static void SetUpTestSuite() { s_opened = openGLTestWindow({kWidth, kHeight}, {}, s_window); }
    static void TearDownTestSuite() { closeGLTestWindow(s_window); }

    void SetUp() override
    {
        // No OpenGL context at all skips with the reason; any other start short of Ready fails.
        if (s_opened.start == GLStart::NoContext)
            GTEST_SKIP() << s_opened.reason;
        ASSERT_TRUE(s_opened.start == GLStart::Ready) << s_opened.reason;
        // Default settings and nearest default filtering for each test, so the filter test's
        // overrides do not carry over.
        graphicsContext().setSettings({});
        graphicsContext().setDefaultTextureFilter(false, false);
        m_target = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
        // A readable 32 × 16 target, made anew for each test.
        ASSERT_TRUE(m_target->createRenderTarget({kWidth, kHeight}, GGRenderTargetUse::RenderTarget,
                                                 GGReadback::Readable));
        // Reset first so no transform from an earlier test remains; the projection then makes one
        // unit one pixel of the target.
        transformStack().reset();
        transformStack().setProjection(0, 0, kWidth, kHeight);
    }

    GGGraphicsRenderer& renderer() { return graphicsContext().renderer(); }

    bool beginTargetPass(const Rgba& clear)
    {
        // Byte channels become 0..1 floats, so 255 is 1.
        const GGColor color{clear[0] / 255.0f, clear[1] / 255.0f, clear[2] / 255.0f, clear[3] / 255.0f};
        // Clears the fixture's target to the colour; the other two clear members keep their
        // defaults.
        return renderer().beginPass(m_target.get(), GGPassClear{color, {}, {}});
    }

    // An image-style quad: corners bottom-left, bottom-right, top-left,
    // top-right, the image's top row at the top.
    void drawQuad(GGGraphicsTexture* texture, const GGRect& rect, const GGColor& color,
                  int32_t kind = kPipelineTextured, const GGMatrix4& textureMatrix = GGMatrix4::identity())
    {
        GGRef<GGGraphicsDrawable> drawable =
            GGRef<GGGraphicsDrawable>::adopt(GGGraphicsDrawable::make(kind, kDrawableTriangleStrip));
        ASSERT_TRUE(drawable);
        // Corners in strip order: bottom-left, bottom-right, top-left, top-right.
        const std::array<float, 8> positions{rect.x0, rect.y0, rect.x1, rect.y0,
                                             rect.x0, rect.y1, rect.x1, rect.y1};
        // v is 1 at the bottom corners and 0 at the top, so the texture's first row, the image's
        // top, shows at the top.
        const std::array<float, 8> texcoords{0, 1, 1, 1, 0, 0, 1, 0};
        drawable->setQuads(positions, texcoords, 1);
        drawable->bindTexture("colorMap", texture);
        // The model-view-projection is taken when the quad is drawn, so transforms set before the
        // call move it.
        drawable->setMatrix("modelViewProj", transformStack().modelViewProj());
        drawable->setMatrix("textureMatrix", textureMatrix);
        GGRef<ShaderParameterCell> cell =
            GGRef<ShaderParameterCell>::adopt(ShaderParameterCell::make(ShaderParameterCell::Type::Float4));
        cell->setColor(color);
        drawable->bindParameter(cell.get(), "color");
        drawable->draw();
    }

    static inline SDL_Window* s_window = nullptr;
    static inline GLTestWindow s_opened;
    GGRef<GGTexture2D> m_target;
};

} // namespace

TEST_F(GLRender, TexturedQuadShowsTheImageUpright)
{
    // Top row red and green, bottom row blue and white.
    GGRef<GGTexture2D> image = textureOf(2, 2, {kRed, kGreen, kBlue, kWhite});
    ASSERT_TRUE(beginTargetPass(kBlack));
    drawQuad(image.get(), {0, 0, kWidth, kHeight}, {1, 1, 1, 1});
    renderer().endPass();
    const Pixels pixels(*m_target);
    ASSERT_FALSE(pixels.empty());
    // y 12 is in the upper half, y 4 in the lower.
    EXPECT_TRUE(near(pixels.at(4, 12), kRed)) << "top left";
    EXPECT_TRUE(near(pixels.at(28, 12), kGreen)) << "top right";
    EXPECT_TRUE(near(pixels.at(4, 4), kBlue)) << "bottom left";
    EXPECT_TRUE(near(pixels.at(28, 4), kWhite)) << "bottom right";
}

TEST_F(GLRender, TintMultipliesTheTexture)
{
    GGRef<GGTexture2D> image = textureOf(1, 1, {kWhite});
    ASSERT_TRUE(beginTargetPass(kBlack));
    // White times the tint: 1 → 255, 0.5 × 255 = 127.5 → 128, 0.25 × 255 = 63.75 → 64.
    drawQuad(image.get(), {0, 0, kWidth, kHeight}, {1, 0.5f, 0.25f, 1});
    renderer().endPass();
    EXPECT_TRUE(near(Pixels(*m_target).at(10, 10), {255, 128, 64, 255}));
}

TEST_F(GLRender, AlphaBlendingMixesSourceOverDestinationInEveryChannel)
{
    GGRef<GGTexture2D> image = textureOf(1, 1, {kWhite});
    ASSERT_TRUE(beginTargetPass(kBlue));
    drawQuad(image.get(), {0, 0, kWidth, kHeight}, {1, 1, 1, 0.25f});
    renderer().endPass();
    // rgb: 1 × 0.25 + dst × 0.75; alpha: 0.25 × 0.25 + 1 × 0.75.
    EXPECT_TRUE(near(Pixels(*m_target).at(10, 10), {64, 64, 255, 207}));
}

TEST_F(GLRender, OpaqueKindReplacesTheDestinationAlphaIncluded)
{
    GGRef<GGTexture2D> image = textureOf(1, 1, {{255, 0, 0, 128}});
    ASSERT_TRUE(beginTargetPass(kBlue));
    // The opaque blit writes the source pixel as it is, its alpha of 128 included, instead of
    // blending it over the blue.
    drawQuad(image.get(), {0, 0, kWidth, kHeight}, {1, 1, 1, 1}, kPipelineOpaqueBlit);
    renderer().endPass();
    EXPECT_TRUE(near(Pixels(*m_target).at(10, 10), {255, 0, 0, 128}));
}

TEST_F(GLRender, FullScreenBlitKeepsTheTargetUpright)
{
    ASSERT_TRUE(beginTargetPass(kBlack));
    // The target's upper half red, its lower half green.
    fillSolidRect({0, 8, kWidth, kHeight}, {1, 0, 0, 1});
    fillSolidRect({0, 0, kWidth, 8}, {0, 1, 0, 1});
    renderer().endPass();

    GGRef<GGTexture2D> copy = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
    ASSERT_TRUE(
        copy->createRenderTarget({kWidth, kHeight}, GGRenderTargetUse::RenderTarget, GGReadback::Readable));
    GGRef<GGGraphicsDrawable> blit = GGRef<GGGraphicsDrawable>::adopt(
        GGGraphicsDrawable::make(kPipelineOpaqueBlit, kDrawableTriangleStrip));
    // The blit is flipped when the target's rows are stored bottom-up, so the copy comes out
    // upright.
    blit->setFullScreenQuad(m_target->rowsBottomUp() ? GGFlipV::Yes : GGFlipV::No);
    blit->bindTexture("colorMap", m_target.get());
    blit->setMatrix("textureMatrix", GGMatrix4::identity());
    blit->setMatrix("modelViewProj", GGMatrix4::identity());
    // The copy is cleared to blue, and the full-screen quad then covers all of it.
    ASSERT_TRUE(renderer().beginPass(copy.get(), GGPassClear{GGColor{0, 0, 1, 1}, {}, {}}));
    blit->draw();
    renderer().endPass();
    const Pixels pixels(*copy);
    EXPECT_TRUE(near(pixels.at(5, 12), kRed)) << "top";
    EXPECT_TRUE(near(pixels.at(5, 3), kGreen)) << "bottom";
}

// The game's room texture: resized in place to a new screen size, drawn
// into, then scaled into a letterbox viewport of another target.
TEST_F(GLRender, AResizedTargetDrawsAtItsNewSizeAndBlitsIntoALetterbox)
{
    // Resizes the fixture's target to 16 × 8 in place; the projection is then set to match the new
    // size.
    ASSERT_TRUE(m_target->resizeRenderTarget({16, 8}));
    ASSERT_EQ(m_target->imageWidth(), 16);
    transformStack().setProjection(0, 0, 16, 8);
    ASSERT_TRUE(beginTargetPass(kBlack));
    // The pass's viewport follows the target's new size.
    EXPECT_EQ(renderer().viewport(), (GGIntRect{0, 0, 16, 8}));
    fillSolidRect({0, 4, 16, 8}, {1, 0, 0, 1});
    fillSolidRect({0, 0, 16, 4}, {0, 1, 0, 1});
    renderer().endPass();

    GGRef<GGTexture2D> window = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
    ASSERT_TRUE(
        window->createRenderTarget({kWidth, kHeight}, GGRenderTargetUse::RenderTarget, GGReadback::Readable));
    GGRef<GGGraphicsDrawable> blit = GGRef<GGGraphicsDrawable>::adopt(
        GGGraphicsDrawable::make(kPipelineOpaqueBlit, kDrawableTriangleStrip));
    blit->setFullScreenQuad(m_target->rowsBottomUp() ? GGFlipV::Yes : GGFlipV::No);
    blit->bindTexture("colorMap", m_target.get());
    blit->setMatrix("textureMatrix", GGMatrix4::identity());
    blit->setMatrix("modelViewProj", GGMatrix4::identity());
    ASSERT_TRUE(renderer().beginPass(window.get(), GGPassClear{GGColor{0, 0, 1, 1}, {}, {}}));
    // The picture at its own size in the middle, bars round it.
    renderer().setViewport(8, 4, 16, 8);
    blit->draw();
    renderer().endPass();
    const Pixels pixels(*window);
    const struct {
        int32_t x;
        int32_t y;
        Rgba expected;
    } cases[] = {
        {8, 11, kRed}, {23, 8, kRed},  {8, 7, kGreen}, {23, 4, kGreen},
        {7, 8, kBlue}, {24, 8, kBlue}, {8, 3, kBlue},  {8, 12, kBlue},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(near(pixels.at(c.x, c.y), c.expected)) << "pixel " << c.x << ", " << c.y;
}

TEST_F(GLRender, SolidRectangleFillsExactlyItsPixels)
{
    ASSERT_TRUE(beginTargetPass(kBlack));
    transformStack().translate(2, 1);
    fillSolidRect({6, 3, 22, 11}, {0, 0, 1, 1});
    renderer().endPass();
    const Pixels pixels(*m_target);
    // Moved by (2, 1): pixels 8..23 across, 4..11 up.
    const struct {
        int32_t x;
        int32_t y;
        Rgba expected;
    } cases[] = {
        {8, 4, kBlue}, {23, 11, kBlue}, {7, 4, kBlack}, {24, 4, kBlack}, {8, 3, kBlack}, {8, 12, kBlack},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(near(pixels.at(c.x, c.y), c.expected)) << "pixel " << c.x << ", " << c.y;
}

TEST_F(GLRender, ScissorClipsDrawingToTheGameRectangle)
{
    ASSERT_TRUE(beginTargetPass(kBlack));
    // The game rectangle, the lower-left 16 × 8 quarter, becomes a scissor in the target's pixels.
    const GGIntRect clip = renderer().scissorForGameRect({0, 0, 16, 8}, {kWidth, kHeight});
    renderer().setScissor(true, clip.x, clip.y, clip.width, clip.height);
    fillSolidRect({0, 0, kWidth, kHeight}, {1, 1, 1, 1});
    renderer().endPass();
    const Pixels pixels(*m_target);
    // Pixel (15, 7) is the last inside; one step right or one step up is outside.
    EXPECT_TRUE(near(pixels.at(15, 7), kWhite)) << "inside";
    EXPECT_TRUE(near(pixels.at(16, 7), kBlack)) << "right of it";
    EXPECT_TRUE(near(pixels.at(15, 8), kBlack)) << "above it";
}

TEST_F(GLRender, FiltersAndTheirOverridesDecideTheSampling)
{
    const struct {
        const char* name;
        bool requestLinear;
        int32_t magOverride;
        bool expectLinear;
    } cases[] = {
        {"nearest", false, 0, false},
        {"linear", true, 0, true},
        {"linear forced to nearest", true, 1, false},
        {"nearest forced to linear", false, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GGGraphicsSettings settings;
        settings.debugTextureMagFilter = c.magOverride;
        // The settings are applied before the texture is made.
        graphicsContext().setSettings(settings);
        // Left texel black, right texel white, across the whole target.
        GGRef<GGTexture2D> image = textureOf(2, 1, {kBlack, kWhite});
        image->setFilter(c.requestLinear, c.requestLinear);
        ASSERT_TRUE(beginTargetPass(kBlue));
        drawQuad(image.get(), {0, 0, kWidth, kHeight}, {1, 1, 1, 1});
        renderer().endPass();
        const Pixels pixels(*m_target);
        // Pixel 15's centre lies 1/32 left of the texels' seam.
        const int middle = pixels.at(15, 8)[0];
        if (c.expectLinear) {
            // Linear sampling: pixel 15's centre at u = 15.5/32 ≈ 0.484 lies 0.234 past the black
            // texel's centre at 0.25, so about 0.469 white, roughly 119, between the bounds.
            EXPECT_GT(middle, 64);
            EXPECT_LT(middle, 192);
        } else {
            // Nearest: pixel 15 takes the black texel and pixel 16 the white one.
            EXPECT_EQ(middle, 0);
            EXPECT_EQ(pixels.at(16, 8)[0], 255);
        }
    }
}

TEST_F(GLRender, TextureMatrixMirrorsTheImage)
{
    GGRef<GGTexture2D> image = textureOf(2, 1, {kRed, kGreen});
    // u' = 1 − u: the image's own mirroring matrix with its left and right
    // corners swapped.
    GGMatrix4 mirror = GGMatrix4::identity();
    // With row vectors the translation sits in the bottom row, so u' = -u + 1.
    mirror.m[0][0] = -1;
    mirror.m[3][0] = 1;
    ASSERT_TRUE(beginTargetPass(kBlack));
    drawQuad(image.get(), {0, 0, kWidth, kHeight}, {1, 1, 1, 1}, kPipelineTextured, mirror);
    renderer().endPass();
    const Pixels pixels(*m_target);
    EXPECT_TRUE(near(pixels.at(4, 8), kGreen)) << "left";
    EXPECT_TRUE(near(pixels.at(28, 8), kRed)) << "right";
}

TEST_F(GLRender, OneByteTextureMasksTheVertexColour)
{
    GGRef<GGGraphicsTexture> mask = GGRef<GGGraphicsTexture>::adopt(GGGraphicsTexture::make());
    // Coverage 128 out of 255, about 0.5.
    const uint8_t coverage = 128;
    ASSERT_TRUE(mask->createAlpha8(&coverage, 1, 1));
    GGRef<GGGraphicsDrawable> drawable = GGRef<GGGraphicsDrawable>::adopt(
        GGGraphicsDrawable::make(kPipelineOverlayTextured, kDrawableIndexed));
    const std::array<float, 8> positions{0, 0, kWidth, 0, 0, kHeight, kWidth, kHeight};
    const std::array<float, 8> texcoords{0, 1, 1, 1, 0, 0, 1, 0};
    // Every vertex is opaque red: four floats per vertex, with r and a set to 1.
    std::array<float, 16> colors{};
    for (size_t v = 0; v < 4; ++v) {
        colors[v * 4] = 1;
        colors[v * 4 + 3] = 1;
    }
    const std::array<uint16_t, 6> indices{0, 1, 2, 2, 1, 3};
    drawable->setQuadBatch({1, positions, texcoords, colors, indices}, 1);
    drawable->bindTexture("colorMap", mask.get());
    drawable->setMatrix("modelViewProj", transformStack().modelViewProj());
    ASSERT_TRUE(beginTargetPass(kBlack));
    drawable->drawQuadRange(0, 1);
    renderer().endPass();
    // Red at coverage 128/255 over opaque black.
    EXPECT_TRUE(near(Pixels(*m_target).at(10, 10), {128, 0, 0, 192}));
}

TEST_F(GLRender, DecodedImageReadsBackAsDecoded)
{
    const std::string path = std::string(VELMORA_RENDER_IMAGES) + "/rgba.png";
    GGData* file = loadDataFromFile(path.c_str(), 0, 0, -1);
    ASSERT_NE(file, nullptr);
    GGRef<GGTexture2D> image = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
    // A decoded image is stored top-down.
    ASSERT_TRUE(image->loadEncodedImage(file, "rgba.png", 1));
    EXPECT_FALSE(image->rowsBottomUp());
    GGData* pixels = image->readPixels(0);
    ASSERT_NE(pixels, nullptr);
    // The four pixels come back with their alphas of 255, 128, 0 and 64, and with colour bytes
    // unchanged where alpha is below 255, the fully transparent blue pixel included.
    EXPECT_EQ(std::vector<uint8_t>(pixels->bytes(), pixels->bytes() + pixels->length()),
              (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 64}));
}

TEST_F(GLRender, RequestedReadbackDeliversThePassResult)
{
    ASSERT_TRUE(beginTargetPass(kBlack));
    fillSolidRect({0, 0, 4, 4}, {0, 1, 0, 1});
    renderer().endPass();
    // The read-back is requested after the pass has ended; the pixels read next carry that pass's
    // drawing.
    m_target->requestReadback();
    const Pixels pixels(*m_target);
    EXPECT_TRUE(near(pixels.at(1, 1), kGreen));
    EXPECT_TRUE(near(pixels.at(8, 8), kBlack));
}
