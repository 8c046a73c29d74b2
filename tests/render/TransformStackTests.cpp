// The transform stack: projection, the order transforms reach a point, the
// depth limits, and the rotation sine.
#include "render/TransformStack.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Multiplies (x, y, 0, 1) as a row vector by the matrix and keeps x and y, with no division by w.
GGPoint apply(const GGMatrix4& matrix, GGPoint point)
{
    const GGVector4 result = transformRow({point.x, point.y, 0, 1}, matrix);
    return {result.x, result.y};
}

// Each test starts from a newly made stack.
class TransformStackTest : public testing::Test {
  protected:
    TransformStack stack;
};

} // namespace

TEST_F(TransformStackTest, RotatingByNinetyDegreesTurnsRightIntoDown)
{
    // Positive degrees become negative radians, -π/2 here, so (1, 0) turns to (0, -1), clockwise
    // with y up.
    stack.rotate(90);
    const GGPoint turned = apply(stack.top(), {1, 0});
    EXPECT_NEAR(turned.x, 0, 1e-6);
    EXPECT_FLOAT_EQ(turned.y, -1);
    // The off-axis entries come from the parabola sine, the diagonal from
    // the library cosine.
    EXPECT_FLOAT_EQ(stack.top().m[0][1], fastSine(-3.1415927f / 2));
    EXPECT_FLOAT_EQ(stack.top().m[0][0], std::cos(-3.1415927f / 2));
}

TEST_F(TransformStackTest, NewestTransformReachesThePointFirst)
{
    stack.translate(10, 0);
    stack.scale(2, 3);
    // Scaled first, then moved: (1, 1) -> (2, 3) -> (12, 3).
    const GGPoint moved = apply(stack.top(), {1, 1});
    EXPECT_FLOAT_EQ(moved.x, 12);
    EXPECT_FLOAT_EQ(moved.y, 3);
}

TEST_F(TransformStackTest, PushCopiesTheTopAndPopRestoresIt)
{
    stack.translate(5, 7);
    const GGMatrix4 before = stack.top();
    stack.pushMatrix();
    // Push adds one level of depth and copies the top, so the new top starts equal to the old one.
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(stack.top(), before);
    stack.scale(4, 4);
    EXPECT_NE(stack.top(), before);
    stack.popMatrix();
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_EQ(stack.top(), before);
}

TEST_F(TransformStackTest, PushOnAFullStackLeavesTheTopUnchanged)
{
    // Every level adds a move of 1 in x, so after kDepthLimit levels the origin lands at x =
    // kDepthLimit.
    for (int i = 0; i < TransformStack::kDepthLimit; ++i) {
        stack.pushMatrix();
        stack.translate(1, 0);
    }
    ASSERT_EQ(stack.depth(), TransformStack::kDepthLimit);
    const GGMatrix4 top = stack.top();
    // One push past the limit changes neither the depth nor the top.
    stack.pushMatrix();
    EXPECT_EQ(stack.depth(), TransformStack::kDepthLimit);
    EXPECT_EQ(stack.top(), top);
    EXPECT_FLOAT_EQ(apply(stack.top(), {0, 0}).x, static_cast<float>(TransformStack::kDepthLimit));
}

TEST_F(TransformStackTest, PopAtDepthZeroStaysAtZero)
{
    stack.translate(3, 4);
    // Popping at depth 0 does nothing: the move by (3, 4) is still on the top.
    stack.popMatrix();
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_FLOAT_EQ(apply(stack.top(), {0, 0}).x, 3);
}

TEST_F(TransformStackTest, ResetReturnsToAnIdentityBase)
{
    stack.pushMatrix();
    stack.translate(9, 9);
    stack.reset();
    EXPECT_EQ(stack.depth(), 0);
    EXPECT_EQ(stack.top(), GGMatrix4::identity());
}

TEST_F(TransformStackTest, ProjectionMapsTheRectangleOntoClipSpace)
{
    // 0..1280 across and 0..720 up map to -1..1, so the centre (640, 360) lands on 0.
    stack.setProjection(0, 0, 1280, 720);
    const GGMatrix4 mvp = stack.modelViewProj();
    const GGPoint lowerLeft = apply(mvp, {0, 0});
    const GGPoint upperRight = apply(mvp, {1280, 720});
    const GGPoint centre = apply(mvp, {640, 360});
    EXPECT_FLOAT_EQ(lowerLeft.x, -1);
    EXPECT_FLOAT_EQ(lowerLeft.y, -1);
    EXPECT_FLOAT_EQ(upperRight.x, 1);
    EXPECT_FLOAT_EQ(upperRight.y, 1);
    EXPECT_NEAR(centre.x, 0, 1e-6);
    EXPECT_NEAR(centre.y, 0, 1e-6);
}

TEST_F(TransformStackTest, SetProjectionAnswersThePreviousRectangle)
{
    const GGRect first = stack.setProjection(0, 0, 100, 50);
    EXPECT_EQ(first, (GGRect{0, 0, 100, 50}));
    // The second call returns what the first set, and a rectangle with y running from 50 down to 0
    // is stored as given.
    const GGRect second = stack.setProjection(0, 50, 100, 0);
    EXPECT_EQ(second, (GGRect{0, 0, 100, 50}));
    EXPECT_EQ(stack.projectionRect(), (GGRect{0, 50, 100, 0}));
}

TEST_F(TransformStackTest, ModelViewProjAppliesTheModelBeforeTheProjection)
{
    stack.setProjection(0, 0, 200, 100);
    // (100, 50) is the centre of the 200 × 100 projection, so the model's origin lands at the
    // clip-space centre.
    stack.translate(100, 50);
    const GGPoint centre = apply(stack.modelViewProj(), {0, 0});
    EXPECT_NEAR(centre.x, 0, 1e-6);
    EXPECT_NEAR(centre.y, 0, 1e-6);
}

TEST(FastSine, StaysCloseToTheSineOverSeveralTurns)
{
    // The approximation's known worst error is about 0.001.
    for (float theta = -20; theta <= 20; theta += 0.01f)
        ASSERT_NEAR(fastSine(theta), std::sin(theta), 0.0011) << "theta " << theta;
}

TEST(FastSine, HitsTheExtremesAndZerosExactly)
{
    // 3π/2 shows the approximation wrapping a turn past π back to -1.
    const struct {
        const char* name;
        float theta;
        float expected;
    } cases[] = {
        {"zero", 0, 0},
        {"quarter turn", 3.1415927f / 2, 1},
        {"minus quarter turn", -3.1415927f / 2, -1},
        {"three quarter turns", 3 * 3.1415927f / 2, -1},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(fastSine(c.theta), c.expected, 1e-6) << c.name;
}
