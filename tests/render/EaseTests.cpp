// The easing curves: values along each curve from its formula or from points
// known by shape, the ends of every curve, and the linear fallback with its
// trace for numbers that are not curves.
#include "render/GGEase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct EaseCase {
    const char* name;
    int32_t curve;
    float t;
    float from;
    float to;
    float expected;
};

// Intermediate values, each worked out by hand from the curve's shape: s is
// the share of the way from `from` to `to`.
const EaseCase kEaseCases[] = {
    {"linear at 0.3", kCurveLinear, 0.3f, 0, 10, 3},
    {"linear between other ends", kCurveLinear, 0.25f, 10, 20, 12.5f},
    {"out-and-back peaks at the middle", kCurveOutAndBack, 0.5f, 0, 10, 10},
    {"out-and-back at a sixth is half way", kCurveOutAndBack, 1.0f / 6, 0, 10, 5},
    {"back-and-out starts back at the middle", kCurveBackAndOut, 0.5f, 0, 10, 0},
    {"back-and-out at a sixth is half way", kCurveBackAndOut, 1.0f / 6, 4, 8, 6},
    {"quad out at the middle, s = 0.75", kCurveQuadOut, 0.5f, 0, 10, 7.5f},
    {"quad out at a quarter, s = 0.4375", kCurveQuadOut, 0.25f, 0, 16, 7},
    {"quad in at the middle, s = 0.25", kCurveQuadIn, 0.5f, 0, 10, 2.5f},
    {"quad in going down", kCurveQuadIn, 0.5f, 10, 2, 8},
    {"cubic in-out first half, s = 4/64", kCurveCubicInOut, 0.25f, 0, 16, 1},
    {"cubic in-out at the middle", kCurveCubicInOut, 0.5f, 0, 10, 5},
    {"cubic in-out second half, s = 60/64", kCurveCubicInOut, 0.75f, 0, 16, 15},
    {"quart out at the middle, s = 15/16", kCurveQuartOut, 0.5f, 0, 16, 15},
    {"quart in at the middle, s = 1/16", kCurveQuartIn, 0.5f, 0, 16, 1},
    {"pop rises four times as fast", kCurvePop, 0.125f, 0, 10, 5},
    {"pop reaches the end value at a quarter", kCurvePop, 0.25f, 0, 10, 10},
    {"pop then falls at the plain rate", kCurvePop, 0.5f, 0, 10, 7.5f},
    {"pop between other ends, rising", kCurvePop, 0.125f, 1, 3, 2},
    {"pop between other ends, falling", kCurvePop, 0.75f, 1, 3, 2},
    {"half-and-back rises at the plain rate", kCurveHalfAndBack, 0.25f, 0, 10, 2.5f},
    {"half-and-back is half way at the middle", kCurveHalfAndBack, 0.5f, 0, 10, 5},
    {"half-and-back falls after the middle", kCurveHalfAndBack, 0.75f, 0, 10, 2.5f},
    {"overshoot heads for 1.25 times the end", kCurveOvershoot, 0.25f, 0, 1, 0.9375f},
    {"overshoot passes 1.25 times the end at the middle", kCurveOvershoot, 0.5f, 0, 1, 1.25f},
    {"overshoot settles back", kCurveOvershoot, 0.75f, 0, 1, 1.0625f},
    {"overshoot peak scales the end, not the distance", kCurveOvershoot, 0.25f, 2, 4, 4.25f},
    {"small overshoot heads for 1.1 times the end", kCurveSmallOvershoot, 0.25f, 0, 1, 0.825f},
    {"small overshoot passes 1.1 times the end at the middle", kCurveSmallOvershoot, 0.5f, 0, 1, 1.1f},
    {"small overshoot settles back", kCurveSmallOvershoot, 0.75f, 0, 1, 1.025f},
    {"damped swing at a third, s = 1 - 1/e^2", kCurveDampedSwing, 1.0f / 3, 0, 10,
     10 * (1 - 1 / std::exp(2.0f))},
    {"damped swing at two thirds, s = 1 - 1/e^4", kCurveDampedSwing, 2.0f / 3, 0, 10,
     10 * (1 - 1 / std::exp(4.0f))},
    {"damped swing crosses the end at a sixth", kCurveDampedSwing, 1.0f / 6, 0, 10, 10},
};

TEST(Ease, CurvesFollowTheirShapes)
{
    testing::internal::CaptureStderr();
    for (const EaseCase& c : kEaseCases)
        EXPECT_NEAR(ease(c.curve, c.t, c.from, c.to), c.expected, 1e-4) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "known curves trace nothing";
}

const int32_t kKnownCurves[] = {kCurveLinear,     kCurveOutAndBack,  kCurveBackAndOut, kCurveQuadOut,
                                kCurveQuadIn,     kCurveCubicInOut,  kCurveQuartOut,   kCurveQuartIn,
                                kCurvePop,        kCurveHalfAndBack, kCurveOvershoot,  kCurveSmallOvershoot,
                                kCurveDampedSwing};

// Every curve starts at `from` and ends at `to`, past either end too; the
// pop and half-and-back curves come back to `from` instead.
TEST(Ease, EveryCurveHoldsItsEnds)
{
    for (const int32_t curve : kKnownCurves) {
        const bool returns = curve == kCurvePop || curve == kCurveHalfAndBack;
        const float end = returns ? 3.0f : 7.0f;
        for (const float before : {-0.5f, 0.0f})
            EXPECT_EQ(ease(curve, before, 3, 7), 3.0f) << "curve " << curve << " at " << before;
        for (const float after : {1.0f, 1.5f})
            EXPECT_EQ(ease(curve, after, 3, 7), end) << "curve " << curve << " at " << after;
    }
}

// The pop's rise is worked in double precision and rounded once; these ends
// give a different float when the rise is worked in single precision.
TEST(Ease, PopRiseIsRoundedOnce)
{
    const float from = -165.955994f;
    const float to = 994.369629f;
    const float t = 0.0625f;
    const double exact = static_cast<double>(from) + (static_cast<double>(to) - from) * 4.0 * t;
    EXPECT_EQ(ease(kCurvePop, t, from, to), static_cast<float>(exact));
    EXPECT_NE(ease(kCurvePop, t, from, to), 124.125427f) << "the single-precision result";
}

// The trace lines written to standard error, without their time stamps.
std::vector<std::string> traceLines(const std::string& output)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < output.size()) {
        const size_t end = output.find("\r\n", at);
        const std::string line = output.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // "[HH:MM:SS] " then the line's own leading space.
        lines.push_back(line.size() > 11 && line[0] == '[' ? line.substr(11) : line);
        if (end == std::string::npos)
            break;
        at = end + 2;
    }
    return lines;
}

TEST(Ease, UnknownCurvesAreLinearWithATrace)
{
    for (const int32_t curve : {0, 4, 5, 6, 14, 15, 19, 256, -1}) {
        testing::internal::CaptureStderr();
        const float value = ease(curve, 0.25f, 2, 10);
        const std::string output = testing::internal::GetCapturedStderr();
        EXPECT_FLOAT_EQ(value, 4) << "curve " << curve;
        EXPECT_EQ(traceLines(output),
                  std::vector<std::string>{" Unknown motor type: " + std::to_string(curve)})
            << "curve " << curve;
    }
}

// An unknown curve at either end gives that end without working out a shape.
TEST(Ease, UnknownCurvesAtTheEndsTraceNothing)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(ease(4, 0, 2, 10), 2.0f);
    EXPECT_EQ(ease(4, 1, 2, 10), 10.0f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace
