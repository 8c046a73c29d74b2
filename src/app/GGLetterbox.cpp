// The screen geometry and its conversions. Everything is single precision,
// as the pixel edges of the letterbox depend on it.
#include "app/GGLetterbox.h"

#include "app/GGAppState.h"
#include "core/GGArchive.h"
#include "render/GGFontCache.h"

#include <cmath>

namespace {

// Multiplies both coordinates by displayScale only when asked; otherwise the point is returned
// unchanged.
GGPoint scaledPoint(GGPoint point, GGScaled scaled)
{
    if (scaled == GGScaled::No)
        return point;
    const float scale = displayScale();
    return {point.x * scale, point.y * scale};
}

} // namespace

GGRect letterboxFor(GGPoint windowSize, GGInsets insets, GGPoint screenSize)
{
    const float availableWidth = windowSize.x - insets.left - insets.right;
    const float availableHeight = windowSize.y - insets.top - insets.bottom;
    const float aspect = screenSize.x / screenSize.y;
    if (availableWidth / availableHeight > aspect) {
        const float margin = (availableWidth - aspect * availableHeight) * 0.5f;
        return {std::ceil(margin) + insets.left, insets.top,
                insets.left + availableWidth - std::floor(margin), insets.top + availableHeight};
    }
    const float margin = (availableHeight - availableWidth / aspect) * 0.5f;
    return {insets.left, std::ceil(margin) + insets.top, insets.left + availableWidth,
            insets.top + availableHeight - std::floor(margin)};
}

// The letterbox is always recomputed from the three stored values, so it never disagrees with
// them.
void setScreenGeometry(GGPoint windowSize, GGInsets insets, GGPoint screenSize)
{
    g_app.geometry.windowSize = windowSize;
    g_app.geometry.insets = insets;
    g_app.geometry.screenSize = screenSize;
    g_app.geometry.letterbox = letterboxFor(windowSize, insets, screenSize);
}

void updateWindowSize(GGPoint windowSize)
{
    setScreenGeometry(windowSize, g_app.geometry.insets, g_app.geometry.screenSize);
}

GGRect letterboxRect(GGScaled scaled)
{
    const GGRect& box = g_app.geometry.letterbox;
    if (scaled == GGScaled::No)
        return box;
    const float scale = displayScale();
    return {box.x0 * scale, box.y0 * scale, box.x1 * scale, box.y1 * scale};
}

GGPoint screenSize(GGScaled scaled) { return scaledPoint(g_app.geometry.screenSize, scaled); }

GGPoint windowSize(GGScaled scaled) { return scaledPoint(g_app.geometry.windowSize, scaled); }

GGInsets screenInsets() { return g_app.geometry.insets; }

// This is a linear map into the box. With box x 100..900 and screen width 800, x 400 goes to
// 400*800/800+100 = 500. With Yes, y 0 lands on the box's bottom edge.
GGPoint screenToWindow(GGPoint point, GGFlipY flip)
{
    const GGRect& box = g_app.geometry.letterbox;
    const GGPoint& screen = g_app.geometry.screenSize;
    const float width = std::fabs(box.x1 - box.x0);
    const float height = std::fabs(box.y1 - box.y0);
    const float y = flip == GGFlipY::Yes ? screen.y - point.y : point.y;
    return {width * point.x / screen.x + box.x0, height * y / screen.y + box.y0};
}

// The exact inverse of screenToWindow: window x 500 with the box above gives (500-100)*800/800 =
// 400.
GGPoint windowToScreen(GGPoint point, GGFlipY flip)
{
    const GGRect& box = g_app.geometry.letterbox;
    const GGPoint& screen = g_app.geometry.screenSize;
    const float width = std::fabs(box.x1 - box.x0);
    const float height = std::fabs(box.y1 - box.y0);
    const float x = (point.x - box.x0) * screen.x / width;
    const float down = (point.y - box.y0) * screen.y / height;
    return {x, flip == GGFlipY::Yes ? screen.y - down : down};
}

// Compares the scaled letterbox width with the unscaled screen width. At display scale 2 with the
// box above, that is 1600/800 = 2.
float windowScale()
{
    const GGRect box = letterboxRect(GGScaled::Yes);
    const GGPoint screen = screenSize(GGScaled::No);
    const float width = box.x1 - box.x0;
    return width > 0 && screen.x > 0 ? width / screen.x : 1;
}

float textScreenScaling() { return g_app.geometry.textScreenScaling; }

// This reads the stored geometry, so it must run after setScreenGeometry and after any change to
// textScreenScaling.
void refreshFontRasterScale() { setFontRasterScale(textScreenScaling() * windowScale()); }

void setTextScreenScaling(float scaling) { g_app.geometry.textScreenScaling = scaling; }
