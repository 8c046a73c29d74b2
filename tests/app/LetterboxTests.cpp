// The letterbox of the game screen in the window and the conversions between
// window pixels (y down) and game-screen points (y up), on the window shapes
// that put the bars on each side and a margin that is not a whole pixel.
#include "AppTestApp.h"
#include "app/GGAppState.h"

#include "app/GGLetterbox.h"
#include "render/GGFontCache.h"
#include "render/GGRenderState.h"

#include <gtest/gtest.h>

namespace {

constexpr GGPoint k720p{1280, 720};

struct LetterboxCase {
    const char* name;
    GGPoint window;
    GGInsets insets;
    GGRect expected;
};

const LetterboxCase kLetterboxCases[] = {
    {"SameAspectFillsTheWindow", {1920, 1080}, {}, {0, 0, 1920, 1080}},
    // Margin 218.75: the near edge rounds up, the far edge loses the floor.
    {"SquareWindowGetsBarsAboveAndBelow", {1000, 1000}, {}, {0, 219, 1000, 782}},
    {"WideWindowGetsBarsLeftAndRight", {2560, 1080}, {}, {320, 0, 2240, 1080}},
    {"InsetsAreLeftOutAndOffsetTheBox", {1300, 760}, {10, 20, 10, 20}, {10, 20, 1290, 740}},
    {"InsetsOnOneSideMoveTheCentre", {1000, 1000}, {100, 0, 0, 0}, {100, 247, 1000, 754}},
};

class LetterboxFor : public testing::TestWithParam<LetterboxCase> {};

TEST_P(LetterboxFor, CentresTheScreenAtItsAspect)
{
    const LetterboxCase& c = GetParam();
    EXPECT_EQ(letterboxFor(c.window, c.insets, k720p), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Windows, LetterboxFor, testing::ValuesIn(kLetterboxCases),
                         [](const testing::TestParamInfo<LetterboxCase>& info) { return info.param.name; });

class ScreenGeometry : public testing::Test {
  protected:
    void TearDown() override
    {
        resetAppState();
        resetRenderState();
    }
};

TEST_F(ScreenGeometry, StartsAsA320By240WindowFilledByItsScreen)
{
    EXPECT_EQ(letterboxRect(GGScaled::No), (GGRect{0, 0, 320, 240}));
    EXPECT_EQ(screenSize(GGScaled::No), (GGPoint{320, 240}));
    EXPECT_EQ(windowSize(GGScaled::No), (GGPoint{320, 240}));
}

// TrueType text follows the window: a resize that doubles the letterbox
// doubles the scale fonts are rasterised at, times "textScreenScaling".
TEST_F(ScreenGeometry, WindowResizeRescalesFontRasterising)
{
    RecordingApp app;
    setTextScreenScaling(1.5f);
    setScreenGeometry(k720p, {}, k720p);
    app.windowResized();
    EXPECT_FLOAT_EQ(fontRasterScale(), 1.5f);
    updateWindowSize({2560, 1440});
    app.windowResized();
    EXPECT_FLOAT_EQ(fontRasterScale(), 3.0f);
}

TEST_F(ScreenGeometry, WindowResizeKeepsInsetsAndScreen)
{
    setScreenGeometry({1300, 760}, {10, 20, 10, 20}, k720p);
    updateWindowSize({2560, 1080});
    EXPECT_EQ(screenInsets(), (GGInsets{10, 20, 10, 20}));
    EXPECT_EQ(screenSize(GGScaled::No), k720p);
    EXPECT_EQ(letterboxRect(GGScaled::No), letterboxFor({2560, 1080}, {10, 20, 10, 20}, k720p));
}

struct ConversionCase {
    const char* name;
    GGPoint window;
    GGPoint screen;
    GGFlipY flip;
};

// On a 2560 x 1080 window the screen runs from x 320 to 2240 at 1.5 window
// pixels per point.
const ConversionCase kConversionCases[] = {
    {"TopLeftOfTheBoxIsTheScreensTopLeft", {320, 0}, {0, 720}, GGFlipY::Yes},
    {"BottomRightOfTheBoxIsTheScreensOrigin", {2240, 1080}, {1280, 0}, GGFlipY::Yes},
    {"CentreStaysTheCentre", {1280, 540}, {640, 360}, GGFlipY::Yes},
    {"WithoutFlipYRunsDown", {470, 150}, {100, 100}, GGFlipY::No},
    {"PointsInTheBarConvertUnclipped", {20, 1080}, {-200, 0}, GGFlipY::Yes},
};

class ScreenConversion : public testing::TestWithParam<ConversionCase> {
  protected:
    void SetUp() override { setScreenGeometry({2560, 1080}, {}, k720p); }
    void TearDown() override
    {
        resetAppState();
        resetRenderState();
    }
};

TEST_P(ScreenConversion, MapsWindowPixelsAndScreenPointsBothWays)
{
    const ConversionCase& c = GetParam();
    EXPECT_EQ(windowToScreen(c.window, c.flip), c.screen);
    EXPECT_EQ(screenToWindow(c.screen, c.flip), c.window);
}

INSTANTIATE_TEST_SUITE_P(WideWindow, ScreenConversion, testing::ValuesIn(kConversionCases),
                         [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

TEST_F(ScreenGeometry, SquareWindowConvertsThroughItsRoundedBox)
{
    setScreenGeometry({1000, 1000}, {}, k720p);
    // The box is 563 pixels high for 720 points.
    const GGPoint top = windowToScreen({500, 219}, GGFlipY::Yes);
    EXPECT_FLOAT_EQ(top.x, 640);
    EXPECT_FLOAT_EQ(top.y, 720);
    const GGPoint bottom = windowToScreen({0, 782}, GGFlipY::Yes);
    EXPECT_FLOAT_EQ(bottom.x, 0);
    EXPECT_FLOAT_EQ(bottom.y, 0);
    EXPECT_FLOAT_EQ(screenToWindow({0, 360}, GGFlipY::Yes).y, 219 + 563 * 0.5f);
}

} // namespace
