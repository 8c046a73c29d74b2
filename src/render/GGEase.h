// Easing curves: how a motor shapes its progress between two values. Scripts
// and callers pick a curve by number, so the numbers are fixed.
#pragma once

#include <cstdint>

enum GGCurve : int32_t {
    kCurveLinear = 1,
    kCurveOutAndBack = 2,
    kCurveBackAndOut = 3,
    // Point motors only: a figure of eight around the start point.
    kCurveFigureEight = 6,
    kCurveQuadOut = 7,
    kCurveQuadIn = 8,
    kCurveCubicInOut = 9,
    kCurveQuartOut = 10,
    kCurveQuartIn = 11,
    // A quick rise to the end value, then a slow fall; ends at the start.
    kCurvePop = 12,
    // Up to half way by the middle, back down by the end.
    kCurveHalfAndBack = 13,
    kCurveOvershoot = 16,
    kCurveSmallOvershoot = 17,
    // A damped swing that settles on the end value.
    kCurveDampedSwing = 18,
};

// The value between from and to at progress t (0..1) along the curve. Every
// curve gives from at t <= 0 and to at t >= 1, except the pop and the
// half-and-back curves, which give from at both ends. An unknown curve is
// linear, with a trace.
float ease(int32_t curve, float t, float from, float to);
