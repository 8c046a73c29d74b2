// The picture comparison behind the walkthrough's reference frames, shared by
// the screen_compare tool and the test that shows which faults it catches.
// A pixel differs when one of its four channels differs by more than the
// channel tolerance; pictures match while the share of differing pixels
// stays at or under the allowed fraction.
#pragma once

#include "render/GGImageDecoder.h"

#include <cstddef>
#include <optional>
#include <string>

// The walkthrough's defaults. The fraction, 0.25% (2,304 pixels of the
// 1280 x 720 screen), lets a full row of changed pixels (1,280) pass and
// fails the smallest story fault, a hidden actor in profile (4,323).
struct CompareTolerance {
    int channelTolerance = 8;
    double maxFraction = 0.0025;
};

struct CompareResult {
    size_t differing = 0;
    size_t pixelCount = 0;
    // differing / pixelCount
    double fraction = 0;
    int largestDifference = 0;
    bool match = false;
};

// The file's pixels, or nothing when it cannot be read as PNG.
std::optional<GGDecodedImage> readPNGFile(const std::string& path);

// Both pictures must have the same size.
CompareResult comparePictures(const GGDecodedImage& expected, const GGDecodedImage& actual,
                              const CompareTolerance& tolerance);
