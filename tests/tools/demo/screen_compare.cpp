// Compares two screenshots of the same size pixel by pixel, as the sample
// game's walkthrough test does with its reference frames: a pixel differs
// when one of its four channels differs by more than the channel tolerance,
// and the pictures match while the share of differing pixels stays at or
// under the allowed fraction. Prints one line with the figures either way.
#include "render/GGImageDecoder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: screen_compare EXPECTED.png ACTUAL.png [--channel-tolerance N] [--max-fraction F]\n"
    "  Exit 0 when the pictures match within the tolerance, 1 when they do not,\n"
    "  2 when a file cannot be read or the sizes differ.\n"
    "  --channel-tolerance N  a channel may differ by up to N (0-255) levels (default 8)\n"
    "  --max-fraction F       at most this share of pixels may differ (default 0.005)\n";

struct Options {
    std::string expected;
    std::string actual;
    int channelTolerance = 8;
    double maxFraction = 0.005;
};

bool parseOptions(int argc, char** argv, Options& options)
{
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        char* end = nullptr;
        if (arg == "--channel-tolerance" && i + 1 < argc) {
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 0 || value > 255)
                return false;
            options.channelTolerance = static_cast<int>(value);
        } else if (arg == "--max-fraction" && i + 1 < argc) {
            options.maxFraction = std::strtod(argv[++i], &end);
            if (*end != '\0' || options.maxFraction < 0 || options.maxFraction > 1)
                return false;
        } else if (!arg.starts_with("-") && positional < 2) {
            (positional++ == 0 ? options.expected : options.actual) = arg;
        } else {
            return false;
        }
    }
    return positional == 2;
}

std::optional<GGDecodedImage> readPNG(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return decodePNG(bytes);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!parseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::optional<GGDecodedImage> expected = readPNG(options.expected);
    const std::optional<GGDecodedImage> actual = readPNG(options.actual);
    for (const auto& [image, path] : {std::pair{&expected, &options.expected}, {&actual, &options.actual}}) {
        if (!*image) {
            std::fprintf(stderr, "screen_compare: can't read %s as PNG\n", path->c_str());
            return 2;
        }
    }
    if (expected->width != actual->width || expected->height != actual->height) {
        std::fprintf(stderr, "screen_compare: %s is %dx%d, %s is %dx%d\n", options.expected.c_str(),
                     expected->width, expected->height, options.actual.c_str(), actual->width,
                     actual->height);
        return 2;
    }
    const size_t pixelCount = expected->pixels.size() / 4;
    size_t differing = 0;
    int largest = 0;
    for (size_t pixel = 0; pixel < pixelCount; ++pixel) {
        int worst = 0;
        for (size_t channel = 0; channel < 4; ++channel) {
            const size_t at = pixel * 4 + channel;
            worst = std::max(worst, std::abs(expected->pixels[at] - actual->pixels[at]));
        }
        largest = std::max(largest, worst);
        if (worst > options.channelTolerance)
            ++differing;
    }
    const double fraction = pixelCount ? static_cast<double>(differing) / static_cast<double>(pixelCount) : 0;
    const bool match = fraction <= options.maxFraction;
    std::printf(
        "%s: %zu of %zu pixels differ by more than %d (%.4f%%, allowed %.4f%%), largest difference %d\n",
        match ? "match" : "MISMATCH", differing, pixelCount, options.channelTolerance, fraction * 100,
        options.maxFraction * 100, largest);
    return match ? 0 : 1;
}
