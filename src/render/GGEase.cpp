// The easing curves. Sines, cosines and pi are single precision, as the
// curves were tuned with them; only the pop's rise is worked in double.
#include "render/GGEase.h"

#include "core/GGLog.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr float kPi = 3.1415927f;

// The share of the way from the start value that the curves which only
// reshape progress have covered at t; none for a curve that is not one.
std::optional<float> shapedProgress(int32_t curve, float t)
{
    const float rest = 1 - t;
    switch (curve) {
    case kCurveLinear: return t;
    case kCurveOutAndBack: return std::sin(t * kPi);
    case kCurveBackAndOut: return 1 - std::sin(t * kPi);
    case kCurveQuadOut: return 1 - rest * rest;
    case kCurveQuadIn: return t * t;
    case kCurveCubicInOut: return t < 0.5f ? 4 * t * t * t : 1 - 4 * rest * rest * rest;
    case kCurveQuartOut: return 1 - rest * rest * rest * rest;
    case kCurveQuartIn: return t * t * t * t;
    case kCurveHalfAndBack: return t < 0.5f ? t : rest;
    case kCurveDampedSwing: {
        const float m = 1.5f * t;
        return 1 - std::fabs(std::cos(2 * kPi * m) / std::exp(4 * m));
    }
    default: return std::nullopt;
    }
}

float between(float from, float to, float share)
{
    if (share <= 0)
        return from;
    if (share >= 1)
        return to;
    return from + (to - from) * share;
}

// Four times as fast up to the end value in the first quarter, then back
// down at the plain rate.
float pop(float t, float from, float to)
{
    if (t < 0.25f) {
        const double rise = static_cast<double>(from) + (static_cast<double>(to) - from) * 4.0 * t;
        return static_cast<float>(rise);
    }
    return to + (from - to) * (t - 0.25f);
}

// Past the end value to peak by half time, then settles back onto it.
float overshoot(float t, float from, float to, float peak)
{
    if (t < 0.5f)
        return ease(kCurveQuadOut, 2 * t, from, peak);
    return ease(kCurveQuadOut, std::clamp((t - 0.5f) * 2, 0.0f, 1.0f), peak, to);
}

} // namespace

float ease(int32_t curve, float t, float from, float to)
{
    if (t <= 0)
        return from;
    if (t >= 1)
        return curve == kCurvePop || curve == kCurveHalfAndBack ? from : to;
    switch (curve) {
    case kCurvePop: return pop(t, from, to);
    case kCurveOvershoot: return overshoot(t, from, to, to * 1.25f);
    case kCurveSmallOvershoot: return overshoot(t, from, to, to * 1.1f);
    default: break;
    }
    const std::optional<float> share = shapedProgress(curve, t);
    if (!share) {
        logTrace("Unknown motor type: %d", curve);
        return between(from, to, t);
    }
    return between(from, to, *share);
}
