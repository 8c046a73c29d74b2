// The screen geometry: the window's size, the logical game screen, the
// window area kept free around it, and the letterbox rectangle where the
// game screen lies in the window, with the conversions between window pixels
// (y down) and game-screen points (y up). One process-wide set, owned by the
// application and read by drawing and input code on the main thread.
#pragma once

#include "core/GGGeometry.h"

struct GGInsets {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    bool operator==(const GGInsets&) const = default;
};

// The letterbox of a screen in a window, in window pixels with y down: the
// game screen keeps its aspect and is centred in the area the insets leave.
// Margins round towards the game screen's inside on the near edge (ceil)
// and its outside on the far edge, in single precision.
GGRect letterboxFor(GGPoint windowSize, GGInsets insets, GGPoint screenSize);

void setScreenGeometry(GGPoint windowSize, GGInsets insets, GGPoint screenSize);
// Keeps the insets and screen size.
void updateWindowSize(GGPoint windowSize);

// Whether an accessor multiplies by the display scale.
enum class GGScaled { No, Yes };
GGRect letterboxRect(GGScaled scaled);
GGPoint screenSize(GGScaled scaled);
GGPoint windowSize(GGScaled scaled);
GGInsets screenInsets();

// Whether game-screen y runs upwards from the bottom edge (pointer input and
// the game's own coordinates) or downwards like the window's.
enum class GGFlipY { No, Yes };
GGPoint screenToWindow(GGPoint point, GGFlipY flip);
// Points outside the letterbox convert to points outside the game screen;
// nothing is clipped.
GGPoint windowToScreen(GGPoint point, GGFlipY flip);

// Window pixels per game-screen unit across the letterbox (1 while either
// size is unknown).
float windowScale();

// "textScreenScaling", read as the main loop starts, for text rendering.
float textScreenScaling();
void setTextScreenScaling(float scaling);
// Tells the font layer the scale TrueType text is rasterised at:
// "textScreenScaling" times the window's scale, so text stays sharp in a
// window larger than the game screen. Called at start and on every resize.
void refreshFontRasterScale();
