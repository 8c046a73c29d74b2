// The walkthrough's picture comparison against faults of the size its
// tolerance is meant to catch, made on the reference frames themselves: an
// inventory slot or an actor taken away must fail, one row of changed pixels
// must pass. The areas were measured on the pictures (window pixels, y
// down, inclusive).
#include "ScreenCompare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace {

struct Area {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

enum class Edit {
    // Each row of the area takes the colour of the pixel just left of it.
    PaintFromTheLeft,
    // The area takes the pixels of a picture in faults/ of its size.
    Paste,
    // Every colour channel of the area moves half its range (wrapping
    // round), far past any channel tolerance.
    ShiftColours,
};

enum class Verdict { Match, Mismatch };

struct FaultCase {
    const char* name;
    const char* frame;
    Edit edit;
    Area area;
    // For Paste: the picture's file in faults/.
    const char* patch;
    Verdict verdict;
};

const FaultCase kFaultCases[] = {
    // The first of the two slots: its 3-pixel frame spans x 72-167, y
    // 616-711 (96 x 96, 1% of the screen).
    {"InventorySlotRemoved",
     "frame-4600.png",
     Edit::PaintFromTheLeft,
     {72, 616, 167, 711},
     nullptr,
     Verdict::Mismatch},
    // Pell from behind, hair to the feet seen through the inventory bar.
    {"ActorRemoved",
     "frame-4600.png",
     Edit::PaintFromTheLeft,
     {623, 463, 696, 639},
     nullptr,
     Verdict::Mismatch},
    // Maro in profile on the quay, the smallest actor of the walkthrough, is
    // replaced by what the same frame shows with him hidden
    // (actorHidden(maro, 1) right after the boot script's enterRoom): 4,323
    // pixels change, 0.47% of the screen. Painting would change more of the
    // cobbles than his taking away does.
    {"SmallestActorHidden",
     "frame-0200.png",
     Edit::Paste,
     {96, 377, 143, 527},
     "quay-behind-maro.png",
     Verdict::Mismatch},
    {"OneRowChanged", "frame-4600.png", Edit::ShiftColours, {0, 360, 1279, 360}, nullptr, Verdict::Match},
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

size_t offsetOf(const GGDecodedImage& image, int32_t x, int32_t y)
{
    return (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
}

GGDecodedImage readPicture(const std::string& path)
{
    std::optional<GGDecodedImage> picture = readPNGFile(path);
    EXPECT_TRUE(picture) << path;
    return picture ? *picture : GGDecodedImage{};
}

void applyEdit(GGDecodedImage& image, const FaultCase& c)
{
    const Area& area = c.area;
    GGDecodedImage patch;
    if (c.edit == Edit::Paste) {
        patch = readPicture(std::string(VELMORA_DEMO_DIR) + "/faults/" + c.patch);
        ASSERT_EQ(patch.width, area.x1 - area.x0 + 1);
        ASSERT_EQ(patch.height, area.y1 - area.y0 + 1);
    }
    for (int32_t y = area.y0; y <= area.y1; ++y) {
        for (int32_t x = area.x0; x <= area.x1; ++x) {
            uint8_t* pixel = image.pixels.data() + offsetOf(image, x, y);
            if (c.edit == Edit::ShiftColours) {
                for (int channel = 0; channel < 3; ++channel)
                    pixel[channel] = static_cast<uint8_t>(pixel[channel] + 128);
                continue;
            }
            const uint8_t* source = c.edit == Edit::Paste
                                        ? patch.pixels.data() + offsetOf(patch, x - area.x0, y - area.y0)
                                        : image.pixels.data() + offsetOf(image, area.x0 - 1, y);
            std::copy(source, source + 4, pixel);
        }
    }
}

class ScreenCompareTolerance : public testing::TestWithParam<FaultCase> {};

} // namespace

TEST_P(ScreenCompareTolerance, TellsFaultsFromNoise)
{
    const FaultCase& c = GetParam();
    const GGDecodedImage reference = readPicture(std::string(VELMORA_DEMO_DIR) + "/reference/" + c.frame);
    ASSERT_FALSE(HasFailure());
    GGDecodedImage edited = reference;
    ASSERT_NO_FATAL_FAILURE(applyEdit(edited, c));
    const CompareResult result = comparePictures(reference, edited, CompareTolerance{});
    EXPECT_EQ(result.match, c.verdict == Verdict::Match)
        << result.differing << " of " << result.pixelCount << " pixels differ";
    // Every pixel of the shifted row counts, so its pass is no accident of
    // an edit that changed little.
    if (c.edit == Edit::ShiftColours) {
        EXPECT_EQ(result.differing, static_cast<size_t>(c.area.x1 - c.area.x0 + 1) *
                                        static_cast<size_t>(c.area.y1 - c.area.y0 + 1));
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, ScreenCompareTolerance, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });
