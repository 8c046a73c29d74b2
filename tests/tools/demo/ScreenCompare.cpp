// Reading a screenshot and counting the pixels two screenshots disagree on.
#include "ScreenCompare.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

// Reads the whole file into bytes and leaves the judgement to decodePNG. A file that cannot be
// opened gives nullopt before any decoding.
std::optional<GGDecodedImage> readPNGFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return decodePNG(bytes);
}

CompareResult comparePictures(const GGDecodedImage& expected, const GGDecodedImage& actual,
                              const CompareTolerance& tolerance)
{
    CompareResult result;
    // The pixel count comes from expected's RGBA bytes, four per pixel. actual is indexed at the
    // same offsets, so it must be at least as large.
    result.pixelCount = expected.pixels.size() / 4;
    for (size_t pixel = 0; pixel < result.pixelCount; ++pixel) {
        int worst = 0;
        for (size_t channel = 0; channel < 4; ++channel) {
            const size_t at = pixel * 4 + channel;
            worst = std::max(worst, std::abs(expected.pixels[at] - actual.pixels[at]));
        }
        result.largestDifference = std::max(result.largestDifference, worst);
        // A pixel counts as differing only when its worst channel difference exceeds the
        // tolerance. A difference equal to it passes.
        if (worst > tolerance.channelTolerance)
            ++result.differing;
    }
    // Empty pictures leave fraction at 0 and therefore match.
    if (result.pixelCount)
        result.fraction = static_cast<double>(result.differing) / static_cast<double>(result.pixelCount);
    result.match = result.fraction <= tolerance.maxFraction;
    return result;
}
