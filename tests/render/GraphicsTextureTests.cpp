// Textures on the recording backend: decoding by name, the pixel formats,
// render targets, filters with their debug overrides, and read-back.
#include "NullGraphics.h"

#include "LogCapture.h"
#include "core/GGFileIO.h"
#include "core/GGRef.h"
#include "render/GGGraphicsTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads a test image from the directory named by VELMORA_RENDER_IMAGES, returning an empty vector
// when the load fails so callers can check for that.
std::vector<uint8_t> readImage(const char* name)
{
    const std::string path = std::string(VELMORA_RENDER_IMAGES) + "/" + name;
    GGData* data = loadDataFromFile(path.c_str(), 0, 0, -1);
    if (!data)
        return {};
    return {data->bytes(), data->bytes() + data->length()};
}

// Creates an empty 2D texture, holding the reference from make through GGRef::adopt.
GGRef<GGTexture2D> freshTexture() { return GGRef<GGTexture2D>::adopt(GGTexture2D::make()); }

// Copies the texture's read-back pixels, or returns an empty vector when readPixels gives null, so
// a comparison fails cleanly instead of dereferencing null.
std::vector<uint8_t> pixelsOf(GGGraphicsTexture& texture)
{
    GGData* data = texture.readPixels(0);
    if (!data)
        return {};
    return {data->bytes(), data->bytes() + data->length()};
}

class GraphicsTexture : public NullGraphicsTest {};

} // namespace

// Every PNG colour type ends up as RGBA8 with straight alpha. The green pixel at alpha 128 keeps
// its 255, grey expands to equal R, G and B with alpha 255, and grey-alpha and palette entries
// keep their own alpha (100 and 64).
TEST_F(GraphicsTexture, DecodesEveryPngColourTypeToStraightRgba)
{
    const struct {
        const char* file;
        int32_t width;
        int32_t height;
        std::vector<uint8_t> pixels;
    } cases[] = {
        {"rgba.png", 2, 2, {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 64}},
        {"gray.png", 2, 1, {0, 0, 0, 255, 200, 200, 200, 255}},
        {"gray_alpha.png", 2, 1, {50, 50, 50, 255, 220, 220, 220, 100}},
        {"palette.png", 2, 2, {255, 0, 0, 255, 0, 0, 255, 255, 10, 20, 30, 64, 255, 0, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = readImage(c.file);
        ASSERT_FALSE(bytes.empty());
        GGRef<GGTexture2D> texture = freshTexture();
        // The third argument is the content scale reported by contentScale(), as the JPEG test
        // shows.
        ASSERT_TRUE(texture->loadEncodedImage(dataWithBytes(bytes.data(), bytes.size()), c.file, 1));
        EXPECT_EQ(texture->imageWidth(), c.width);
        EXPECT_EQ(texture->imageHeight(), c.height);
        EXPECT_EQ(texture->pixelFormat(), GGPixelFormat::RGBA8);
        EXPECT_FALSE(texture->premultipliedTint());
        EXPECT_EQ(pixelsOf(*texture), c.pixels);
    }
}

// JPEG carries no alpha, so every alpha byte is 255. The colours are checked within 3 because JPEG
// compression is lossy. The buffer holds 16 x 8 pixels at 4 bytes each.
TEST_F(GraphicsTexture, DecodesJpegWithOpaqueAlpha)
{
    const std::vector<uint8_t> bytes = readImage("solid.jpg");
    GGRef<GGTexture2D> texture = freshTexture();
    ASSERT_TRUE(texture->loadEncodedImage(dataWithBytes(bytes.data(), bytes.size()), "solid.jpg", 2));
    EXPECT_EQ(texture->imageWidth(), 16);
    EXPECT_EQ(texture->imageHeight(), 8);
    // The content scale is reported as given; imageWidth stays at the full 16 pixels.
    EXPECT_EQ(texture->contentScale(), 2);
    const std::vector<uint8_t> pixels = pixelsOf(*texture);
    ASSERT_EQ(pixels.size(), 16u * 8 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        ASSERT_NEAR(pixels[i], 200, 3) << "pixel " << i / 4;
        ASSERT_NEAR(pixels[i + 1], 100, 3) << "pixel " << i / 4;
        ASSERT_NEAR(pixels[i + 2], 50, 3) << "pixel " << i / 4;
        ASSERT_EQ(pixels[i + 3], 255) << "pixel " << i / 4;
    }
}

// Each case fails the same way: nothing is stored, readPixels gives null, and exactly one warning
// names the file. The cases cover half-length files, a changed byte inside the PNG, JPEG data
// under a PNG name and the reverse, and empty data.
TEST_F(GraphicsTexture, RefusesCorruptAndTruncatedFiles)
{
    std::vector<uint8_t> badCrc = readImage("rgba.png");
    badCrc[40] ^= 0x5A;
    const std::vector<uint8_t> png = readImage("rgba.png");
    const std::vector<uint8_t> jpeg = readImage("solid.jpg");
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"truncated.png", {png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)}},
        {"crc.png", badCrc},
        {"truncated.jpg", {jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2)}},
        {"jpeg_named.png", jpeg},
        {"png_named.jpg", png},
        {"empty.png", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        GGRef<GGTexture2D> texture = freshTexture();
        EXPECT_FALSE(texture->loadEncodedImage(dataWithBytes(c.bytes.data(), c.bytes.size()), c.name, 1));
        EXPECT_EQ(texture->storageWidth(), 0);
        EXPECT_EQ(texture->readPixels(0), nullptr);
        EXPECT_EQ(log.warnings(),
                  std::vector<std::string>{std::string("Image '") + c.name + "' could not be decoded."});
    }
}

// The decoder is chosen from the last four characters of the name alone, compared with case.
// ".PNG", ".gif", "jpeg" without its dot, a name shorter than four characters and a null name
// (quoted as empty) each log one error and store nothing.
TEST_F(GraphicsTexture, PicksTheDecoderByTheLastFourCharactersOnly)
{
    const std::vector<uint8_t> png = readImage("rgba.png");
    const struct {
        const char* label;
        const char* name;
        const char* quoted;
    } cases[] = {
        {"upper-case extension", "sprites.PNG", "sprites.PNG"},
        {"other extension", "sprites.gif", "sprites.gif"},
        {"four-letter extension", "sprites.jpeg", "sprites.jpeg"},
        {"shorter than four", "png", "png"},
        {"no name", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        LogCapture log;
        GGRef<GGTexture2D> texture = freshTexture();
        EXPECT_FALSE(texture->loadEncodedImage(dataWithBytes(png.data(), png.size()), c.name, 1));
        EXPECT_EQ(texture->storageWidth(), 0);
        EXPECT_EQ(log.errors(),
                  std::vector<std::string>{std::string("Unsupported image format: '") + c.quoted + "'."});
    }
    // A bare ".png" is four characters and decodes.
    GGRef<GGTexture2D> texture = freshTexture();
    // ".png" is exactly four characters long, so it selects the PNG decoder.
    EXPECT_TRUE(texture->loadEncodedImage(dataWithBytes(png.data(), png.size()), ".png", 1));
}

// Null data returns false without logging anything, yet still clears the earlier image: the width
// drops to 0 and the content scale goes from 4 back to 1.
TEST_F(GraphicsTexture, NoDataFailsSilentlyAndDropsThePreviousImage)
{
    const std::vector<uint8_t> png = readImage("rgba.png");
    GGRef<GGTexture2D> texture = freshTexture();
    ASSERT_TRUE(texture->loadEncodedImage(dataWithBytes(png.data(), png.size()), "a.png", 4));
    LogCapture log;
    EXPECT_FALSE(texture->loadEncodedImage(nullptr, "a.png", 1));
    EXPECT_TRUE(log.errors().empty());
    EXPECT_TRUE(log.warnings().empty());
    EXPECT_EQ(texture->imageWidth(), 0);
    EXPECT_EQ(texture->contentScale(), 1);
}

// A 5x3 RGBA8 texture reports 15 pixels and reads back the bytes it was given. An Alpha8 texture
// reports OneByte and gives no read-back. A texture with no storage reports format Other, zero
// pixels and scale 1. className gives the object's actual class.
TEST_F(GraphicsTexture, QueriesDescribeEachKindOfTexture)
{
    GGRef<GGTexture2D> rgba = freshTexture();
    const std::vector<uint8_t> pixels(5 * 3 * 4, 7);
    ASSERT_TRUE(rgba->createRGBA8(pixels.data(), 5, 3));
    EXPECT_EQ(rgba->storageWidth(), 5);
    EXPECT_EQ(rgba->storageHeight(), 3);
    EXPECT_EQ(rgba->pixelCount(), 15);
    EXPECT_EQ(rgba->pixelFormat(), GGPixelFormat::RGBA8);
    EXPECT_EQ(rgba->contentScale(), 1);
    EXPECT_EQ(pixelsOf(*rgba), pixels);

    GGRef<GGGraphicsTexture> alpha = GGRef<GGGraphicsTexture>::adopt(GGGraphicsTexture::make());
    ASSERT_TRUE(alpha->createAlpha8(nullptr, 4, 4));
    EXPECT_EQ(alpha->pixelFormat(), GGPixelFormat::OneByte);
    EXPECT_EQ(alpha->readPixels(0), nullptr);

    GGRef<GGGraphicsTexture> empty = GGRef<GGGraphicsTexture>::adopt(GGGraphicsTexture::make());
    EXPECT_EQ(empty->contentScale(), 1);
    EXPECT_EQ(empty->pixelFormat(), GGPixelFormat::Other);
    EXPECT_EQ(empty->pixelCount(), 0);
    EXPECT_EQ(empty->readPixels(0), nullptr);
    EXPECT_STREQ(empty->className(), "GGGraphicsTexture");
    EXPECT_STREQ(rgba->className(), "GGTexture2D");
}

// The fractional 40.7 is truncated to 40. Resizing keeps the same backend texture object and
// updates its sizes. A texture created for Texture use is not a render target, refuses to resize,
// and reads back 3 x 2 x 4 zero bytes.
TEST_F(GraphicsTexture, RenderTargetsResizeInPlaceAndPlainTexturesStartZeroed)
{
    GGRef<GGTexture2D> target = freshTexture();
    ASSERT_TRUE(
        target->createRenderTarget({40.7f, 20}, GGRenderTargetUse::RenderTarget, GGReadback::Readable));
    EXPECT_EQ(target->storageWidth(), 40);
    GGBackendTexture* backendTexture = target->backendTexture();
    ASSERT_TRUE(target->resizeRenderTarget({80, 60}));
    EXPECT_EQ(target->backendTexture(), backendTexture);
    EXPECT_EQ(target->imageWidth(), 80);
    EXPECT_EQ(target->storageHeight(), 60);

    GGRef<GGTexture2D> plain = freshTexture();
    ASSERT_TRUE(plain->createRenderTarget({3, 2}, GGRenderTargetUse::Texture, GGReadback::NotReadable));
    EXPECT_FALSE(plain->backendTexture()->isRenderTarget());
    EXPECT_FALSE(plain->resizeRenderTarget({6, 4}));
    EXPECT_EQ(pixelsOf(*plain), std::vector<uint8_t>(3 * 2 * 4, 0));
}

// An override of 0 follows the caller, 1 forces nearest, and 2 or any other nonzero value forces
// linear. The min and mag overrides act independently. Settings are replaced before each texture
// is created.
TEST_F(GraphicsTexture, DebugOverridesDecideTheFilters)
{
    const struct {
        const char* name;
        int32_t minOverride;
        int32_t magOverride;
        bool requestMin;
        bool requestMag;
        bool expectMin;
        bool expectMag;
    } cases[] = {
        {"no override follows the caller", 0, 0, true, false, true, false},
        {"1 forces nearest on linear requests", 1, 1, true, true, false, false},
        {"2 forces linear on nearest requests", 2, 2, false, false, true, true},
        {"any other value forces linear", 7, 0, false, false, true, false},
        {"each override governs one direction", 1, 2, true, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GGGraphicsSettings settings;
        settings.debugTextureMinFilter = c.minOverride;
        settings.debugTextureMagFilter = c.magOverride;
        graphicsContext().setSettings(settings);
        GGRef<GGTexture2D> texture = freshTexture();
        ASSERT_TRUE(texture->createRGBA8(nullptr, 2, 2));
        // true requests linear filtering, which minLinear and magLinear then report.
        texture->setFilter(c.requestMin, c.requestMag);
        EXPECT_EQ(texture->backendTexture()->minLinear(), c.expectMin);
        EXPECT_EQ(texture->backendTexture()->magLinear(), c.expectMag);
    }
}

// The engine default is applied when the texture is created, with no setFilter call.
TEST_F(GraphicsTexture, NewTexturesTakeTheEngineDefaultFilters)
{
    graphicsContext().setDefaultTextureFilter(true, false);
    GGRef<GGTexture2D> texture = freshTexture();
    ASSERT_TRUE(texture->createRGBA8(nullptr, 2, 2));
    EXPECT_TRUE(texture->backendTexture()->minLinear());
    EXPECT_FALSE(texture->backendTexture()->magLinear());
}
