// The window target through OpenGL: a fixed render size is drawn at its own
// size and stretched over the whole window, and a window rectangle with
// uneven margins lands on the rows it names. The window's pixels are read
// back as presenting shows them.
#include "GLTestWindow.h"
#include "LogCapture.h"

#include "render/TransformStack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class GLWindowTarget : public testing::Test {
  protected:
    void TearDown() override { closeGLTestWindow(m_window); }

    // A new context and window for each size.
    GLTestWindow open(GGIntSize window, GGPoint fixedRenderSize)
    {
        closeGLTestWindow(m_window);
        const GLTestWindow opened = openGLTestWindow(window, fixedRenderSize, m_window);
        transformStack().reset();
        return opened;
    }

    GGGraphicsRenderer& renderer() { return graphicsContext().renderer(); }

    // A frame and a black-cleared window pass drawing a screen of the size.
    void beginWindowPass(GGPoint screen)
    {
        transformStack().setProjection(0, 0, screen.x, screen.y);
        ASSERT_TRUE(renderer().beginFrame());
        ASSERT_TRUE(renderer().beginPass(GGColor{0, 0, 0, 1}));
    }

    SDL_Window* m_window = nullptr;
};

// The quarter of the picture a point (game units, y up) of a w × h screen
// lies in.
Rgba quadrantColour(float x, float y, float width, float height)
{
    const bool right = x >= width / 2;
    const bool top = y >= height / 2;
    if (top)
        return right ? kWhite : kBlue;
    return right ? kGreen : kRed;
}

void fillQuadrants(float width, float height)
{
    const float midX = width / 2;
    const float midY = height / 2;
    fillSolidRect({0, 0, midX, midY}, {1, 0, 0, 1});
    fillSolidRect({midX, 0, width, midY}, {0, 1, 0, 1});
    fillSolidRect({0, midY, midX, height}, {0, 0, 1, 1});
    fillSolidRect({midX, midY, width, height}, {1, 1, 1, 1});
}

struct StretchCase {
    const char* name;
    GGIntSize window;
    GGPoint fixed;
};

const StretchCase kStretchCases[] = {
    {"twice as large", {64, 32}, {32, 16}},
    {"three times as large", {96, 48}, {32, 16}},
    {"another aspect", {64, 64}, {32, 16}},
    {"smaller window", {16, 8}, {32, 16}},
};

} // namespace

TEST_F(GLWindowTarget, FixedRenderSizeIsDrawnAtItsSizeAndStretchedOverTheWindow)
{
    for (const StretchCase& c : kStretchCases) {
        SCOPED_TRACE(c.name);
        const GLTestWindow opened = open(c.window, c.fixed);
        if (opened.start == GLStart::NoContext)
            GTEST_SKIP() << opened.reason;
        ASSERT_TRUE(opened.start == GLStart::Ready) << opened.reason;
        EXPECT_EQ(renderer().windowTargetSize(), (GGIntSize{32, 16}));
        ASSERT_NO_FATAL_FAILURE(beginWindowPass(c.fixed));
        EXPECT_EQ(renderer().viewport(), (GGIntRect{0, 0, 32, 16}));
        fillQuadrants(c.fixed.x, c.fixed.y);
        renderer().endPass();
        const WindowPixels pixels(c.window);
        ASSERT_TRUE(pixels.complete());
        // Each window pixel shows the picture at its centre, scaled; pixels
        // within one texel of a seam mix both sides under the scaler's
        // filter and are not checked.
        const float scaleX = c.fixed.x / static_cast<float>(c.window.width);
        const float scaleY = c.fixed.y / static_cast<float>(c.window.height);
        int checked = 0;
        for (int32_t row = 0; row < c.window.height; ++row) {
            for (int32_t x = 0; x < c.window.width; ++x) {
                const float sourceX = (static_cast<float>(x) + 0.5f) * scaleX;
                const float sourceY = (static_cast<float>(c.window.height - row) - 0.5f) * scaleY;
                if (std::abs(sourceX - c.fixed.x / 2) <= 1 || std::abs(sourceY - c.fixed.y / 2) <= 1)
                    continue;
                ++checked;
                const testing::AssertionResult same =
                    near(pixels.at(x, row), quadrantColour(sourceX, sourceY, c.fixed.x, c.fixed.y));
                ASSERT_TRUE(same) << "window pixel " << x << ", row " << row;
            }
        }
        EXPECT_GT(checked, c.window.width * c.window.height / 3);
        renderer().endFrame();
    }
}

namespace {

struct MarginCase {
    const char* name;
    GGIntSize window;
    GGPoint fixed;
    // The letterbox of a 2:1 game screen in the window (y down): its top
    // margin is one row wider than its bottom one.
    GGRect letterbox;
    GGIntRect viewport;
    // Window rows (top-down) with the colour each must show.
    std::vector<std::pair<int32_t, Rgba>> rows;
};

const MarginCase kMarginCases[] = {
    {"window-sized target",
     {40, 41},
     {},
     {0, 11, 40, 31},
     {0, 10, 40, 20},
     {{10, kBlack}, {11, kWhite}, {30, kWhite}, {31, kBlack}}},
    {"fixed render size at half the window",
     {80, 82},
     {40, 41},
     {0, 22, 80, 62},
     {0, 10, 40, 20},
     {{20, kBlack}, {23, kWhite}, {60, kWhite}, {63, kBlack}}},
};

} // namespace

TEST_F(GLWindowTarget, WindowRectangleViewportKeepsUnevenMarginsInPlace)
{
    for (const MarginCase& c : kMarginCases) {
        SCOPED_TRACE(c.name);
        const GLTestWindow opened = open(c.window, c.fixed);
        if (opened.start == GLStart::NoContext)
            GTEST_SKIP() << opened.reason;
        ASSERT_TRUE(opened.start == GLStart::Ready) << opened.reason;
        ASSERT_NO_FATAL_FAILURE(beginWindowPass({32, 16}));
        renderer().setViewportToWindowRect(c.letterbox);
        EXPECT_EQ(renderer().viewport(), c.viewport);
        fillSolidRect({0, 0, 32, 16}, {1, 1, 1, 1});
        renderer().endPass();
        const WindowPixels pixels(c.window);
        ASSERT_TRUE(pixels.complete());
        for (const auto& [row, colour] : c.rows)
            EXPECT_TRUE(near(pixels.at(c.window.width / 2, row), colour)) << "row " << row;
        renderer().endFrame();
    }
}

TEST_F(GLWindowTarget, RefusedFixedSizeIsReportedAndOpensNoWindowPass)
{
    const GLTestWindow opened = open({32, 16}, {32, 16});
    if (opened.start == GLStart::NoContext)
        GTEST_SKIP() << opened.reason;
    ASSERT_TRUE(opened.start == GLStart::Ready) << opened.reason;
    LogCapture log;
    renderer().setFixedRenderSize({100000, 100000});
    renderer().resizeWindowTarget();
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{"GGGraphics: The window target cannot be 100000x100000 pixels."}));
    EXPECT_FALSE(renderer().beginPass(GGColor{0, 0, 0, 1}));
    renderer().setFixedRenderSize({32, 16});
    renderer().resizeWindowTarget();
    ASSERT_TRUE(renderer().beginPass(GGColor{0, 0, 0, 1}));
    renderer().endPass();
}
