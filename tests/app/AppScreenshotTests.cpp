// The screenshot encoder: the PNG it writes reads back as the same pixels,
// and pixels that do not match the size are refused.
#include "app/GGSDLAppScreenshot.h"
#include "render/GGImageDecoder.h"

#include <gtest/gtest.h>

namespace {

TEST(EncodePNG, DecodesToTheSamePixels)
{
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 3 * 2; ++i)
        pixels.insert(pixels.end(),
                      {static_cast<uint8_t>(i * 40), 0x33, static_cast<uint8_t>(255 - i), 0xFF});
    const std::optional<std::vector<uint8_t>> png = encodePNG(pixels, 3, 2);
    ASSERT_TRUE(png);
    const std::optional<GGDecodedImage> image = decodePNG(*png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->pixels, pixels);
}

TEST(EncodePNG, RefusesPixelsOfTheWrongSize)
{
    const std::vector<uint8_t> pixels(3 * 2 * 4 - 1, 0);
    EXPECT_FALSE(encodePNG(pixels, 3, 2));
    EXPECT_FALSE(encodePNG({}, 0, 0));
}

} // namespace
