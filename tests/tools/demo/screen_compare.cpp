// The command line over ScreenCompare.h: compares two screenshots of the
// same size, as the sample game's walkthrough test does with its reference
// frames, and prints one line with the figures either way.
#include "ScreenCompare.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

namespace {

// The defaults printed come from a default CompareTolerance, so the help text follows the struct's
// values.
void printUsage(std::FILE* out)
{
    const CompareTolerance defaults;
    std::fprintf(out,
                 "usage: screen_compare EXPECTED.png ACTUAL.png [--channel-tolerance N] [--max-fraction F]\n"
                 "  Exit 0 when the pictures match within the tolerance, 1 when they do not,\n"
                 "  2 when a file cannot be read or the sizes differ.\n"
                 "  --channel-tolerance N  a channel may differ by up to N (0-255) levels (default %d)\n"
                 "  --max-fraction F       at most this share of pixels may differ (default %g)\n",
                 defaults.channelTolerance, defaults.maxFraction);
}

struct Options {
    std::string expected;
    std::string actual;
    CompareTolerance tolerance;
};

// Options and the two paths may come in any order: the first path is the expected picture, the
// second the actual one. The function fails on an unknown or dash-led argument, a third path, an
// out-of-range value, or fewer than two paths.
bool parseOptions(int argc, char** argv, Options& options)
{
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        char* end = nullptr;
        // An option given last, with no value after it, fails the i + 1 < argc check and falls to
        // the final else.
        if (arg == "--channel-tolerance" && i + 1 < argc) {
            const long value = std::strtol(argv[++i], &end, 10);
            // end must reach the string's end, so a value such as 12x is refused, as is anything
            // outside 0-255.
            if (*end != '\0' || value < 0 || value > 255)
                return false;
            options.tolerance.channelTolerance = static_cast<int>(value);
        } else if (arg == "--max-fraction" && i + 1 < argc) {
            const double value = std::strtod(argv[++i], &end);
            // The share must lie between 0 and 1 inclusive.
            if (*end != '\0' || value < 0 || value > 1)
                return false;
            options.tolerance.maxFraction = value;
        } else if (!arg.starts_with("-") && positional < 2) {
            (positional++ == 0 ? options.expected : options.actual) = arg;
        } else {
            return false;
        }
    }
    return positional == 2;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    // --help is recognised only when it is the sole argument. With other arguments it fails
    // parsing, so usage goes to stderr with exit 2.
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        printUsage(stdout);
        return 0;
    }
    if (!parseOptions(argc, argv, options)) {
        printUsage(stderr);
        return 2;
    }
    // Both files are read before either is checked. An unreadable expected picture is therefore
    // reported ahead of the actual one.
    const std::optional<GGDecodedImage> expected = readPNGFile(options.expected);
    const std::optional<GGDecodedImage> actual = readPNGFile(options.actual);
    for (const auto& [image, path] : {std::pair{&expected, &options.expected}, {&actual, &options.actual}}) {
        if (!*image) {
            std::fprintf(stderr, "screen_compare: can't read %s as PNG\n", path->c_str());
            return 2;
        }
    }
    // Sizes are checked here because comparePictures indexes both pictures by expected's size.
    if (expected->width != actual->width || expected->height != actual->height) {
        std::fprintf(stderr, "screen_compare: %s is %dx%d, %s is %dx%d\n", options.expected.c_str(),
                     expected->width, expected->height, options.actual.c_str(), actual->width,
                     actual->height);
        return 2;
    }
    const CompareResult result = comparePictures(*expected, *actual, options.tolerance);
    // Fractions print as percentages: the default 0.0025 appears as 0.2500%.
    std::printf(
        "%s: %zu of %zu pixels differ by more than %d (%.4f%%, allowed %.4f%%), largest difference %d\n",
        result.match ? "match" : "MISMATCH", result.differing, result.pixelCount,
        options.tolerance.channelTolerance, result.fraction * 100, options.tolerance.maxFraction * 100,
        result.largestDifference);
    // Exit 0 or 1 only after a comparison; every earlier failure has returned 2.
    return result.match ? 0 : 1;
}
