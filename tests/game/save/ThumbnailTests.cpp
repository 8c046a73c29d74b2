// The thumbnail of a save: the game screen's part of the window, scaled to
// 320 x 180 by averaging, opaque, as a PNG the image decoder reads back.
#include "game/save/GameSaves.h"
#include "render/GGImageDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using Rgba = std::array<uint8_t, 4>;

// A window of WIDTH x HEIGHT filled with BORDER, with the game screen
// (INSIDE) in the box [x0, x1) x [y0, y1), rows top-down.
std::vector<uint8_t> window(int width, int height, GGRect box, Rgba border, Rgba inside)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool in = x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
            const Rgba& colour = in ? inside : border;
            std::copy(colour.begin(), colour.end(),
                      pixels.begin() + (static_cast<size_t>(y) * width + x) * 4);
        }
    }
    return pixels;
}

Rgba pixelAt(const GGDecodedImage& image, int x, int y)
{
    const uint8_t* at = image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * 4;
    return {at[0], at[1], at[2], at[3]};
}

TEST(SaveThumbnail, ShowsTheLetterboxedScreenOnlyAndOpaque)
{
    // A 4:3 window with the 16:9 game screen letterboxed between bars.
    const GGRect box{0, 60, 640, 420};
    const std::vector<uint8_t> pixels = window(640, 480, box, {255, 0, 0, 255}, {10, 200, 30, 40});
    const std::vector<uint8_t> png = thumbnailPNG(pixels, 640, 480, box);
    const std::optional<GGDecodedImage> image = decodePNG(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, kThumbnailWidth);
    EXPECT_EQ(image->height, kThumbnailHeight);
    for (const auto& [x, y] : {std::pair{0, 0}, {319, 0}, {0, 179}, {319, 179}, {160, 90}})
        EXPECT_EQ(pixelAt(*image, x, y), (Rgba{10, 200, 30, 255})) << x << "," << y;
}

TEST(SaveThumbnail, AveragesWhatItShrinks)
{
    // Columns alternate black and white: every thumbnail pixel covers two of
    // each and comes out mid grey, where sampling would give stripes.
    const int width = 1280;
    const int height = 720;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; x += 2)
            std::fill_n(pixels.begin() + (static_cast<size_t>(y) * width + x) * 4, 3, 0);
    }
    const std::optional<GGDecodedImage> image =
        decodePNG(thumbnailPNG(pixels, width, height, {0, 0, 1280, 720}));
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelAt(*image, 7, 9), (Rgba{128, 128, 128, 255}));
}

TEST(SaveThumbnail, NothingForPixelsThatDoNotFit)
{
    const std::vector<uint8_t> pixels(16, 0);
    EXPECT_TRUE(thumbnailPNG(pixels, 640, 480, {0, 0, 640, 480}).empty());
    EXPECT_TRUE(thumbnailPNG(pixels, 0, 0, {0, 0, 0, 0}).empty());
}

} // namespace
