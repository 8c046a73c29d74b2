// Matrix products, the orthographic projection, the model stack and the
// rotation sine.
#include "render/TransformStack.h"

#include "render/GGRenderState.h"

#include <cmath>

// Row-major product where each result cell is row r of a times column c of b; with row vectors,
// multiply(a, b) applies a first and then b, which is why modelViewProj is top × projection.
GGMatrix4 multiply(const GGMatrix4& a, const GGMatrix4& b)
{
    GGMatrix4 result;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            result.m[row][column] = a.m[row][0] * b.m[0][column] + a.m[row][1] * b.m[1][column] +
                                    a.m[row][2] * b.m[2][column] + a.m[row][3] * b.m[3][column];
        }
    }
    return result;
}

// Treats v as a row vector and returns v × m, so row 3 of m adds its translation scaled by v.w; a
// point needs w = 1 to be moved and a direction with w = 0 is not.
GGVector4 transformRow(const GGVector4& v, const GGMatrix4& m)
{
    const auto column = [&](int c) {
        return v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + v.w * m.m[3][c];
    };
    return {column(0), column(1), column(2), column(3)};
}

TransformStack& transformStack() { return g_render.transformStack; }

GGRect TransformStack::setProjection(float x0, float y0, float x1, float y1)
{
    const GGRect rect{x0, y0, x1, y1};
    // Before any projection has been set there is nothing to hand back, so the first call answers
    // its own rectangle.
    const GGRect previous = m_hasProjection ? m_projectionRect : rect;
    GGMatrix4 projection;
    // For x0 = 0 and x1 = 640: m[0][0] = 2/640 and m[3][0] = -640/640 = -1, so x = 0 maps to -1
    // and x = 640 to +1; the bounds on each axis must differ.
    projection.m[0][0] = 2 / (x1 - x0);
    projection.m[1][1] = 2 / (y1 - y0);
    projection.m[2][2] = 1;
    projection.m[3][0] = -(x0 + x1) / (x1 - x0);
    projection.m[3][1] = -(y0 + y1) / (y1 - y0);
    projection.m[3][3] = 1;
    m_projection = projection;
    m_projectionRect = rect;
    m_hasProjection = true;
    return previous;
}

void TransformStack::reset()
{
    // Leaves the projection and its rectangle as they are; only the model stack restarts.
    m_depth = 0;
    m_entries[0] = GGMatrix4::identity();
}

void TransformStack::pushMatrix()
{
    if (m_depth >= kDepthLimit)
        return;
    // The array holds kDepthLimit + 1 entries, so the guard above keeps m_depth + 1 inside it.
    m_entries[m_depth + 1] = m_entries[m_depth];
    ++m_depth;
}

void TransformStack::popMatrix()
{
    if (m_depth > 0)
        --m_depth;
}

void TransformStack::preMultiply(const GGMatrix4& transform)
{
    // Putting the new transform on the left means a point meets it before the transforms already
    // on the top.
    m_entries[m_depth] = multiply(transform, m_entries[m_depth]);
}

void TransformStack::translate(float x, float y)
{
    GGMatrix4 transform = GGMatrix4::identity();
    transform.m[3][0] = x;
    transform.m[3][1] = y;
    preMultiply(transform);
}

void TransformStack::scale(float sx, float sy)
{
    GGMatrix4 transform = GGMatrix4::identity();
    transform.m[0][0] = sx;
    transform.m[1][1] = sy;
    preMultiply(transform);
}

void TransformStack::rotate(float degrees)
{
    // Negated so that, with the row-vector layout below, positive degrees turn clockwise.
    const float theta = -degrees * 3.1415927f / 180.0f;
    const float c = std::cos(theta);
    const float s = fastSine(theta);
    GGMatrix4 transform = GGMatrix4::identity();
    transform.m[0][0] = c;
    // [x y] × [[c, s], [-s, c]] gives (x·c − y·s, x·s + y·c), a turn by theta.
    transform.m[0][1] = s;
    transform.m[1][0] = -s;
    transform.m[1][1] = c;
    preMultiply(transform);
}

float fastSine(float theta)
{
    // x is theta in units of π; k is the nearest integer and f lies in -0.5..0.5, so theta = π(k +
    // f) and sin(theta) = ±sin(πf).
    const float x = theta * 0.31830987f;
    // std::lround rounds halves away from zero.
    const long k = std::lround(x);
    const float f = x - static_cast<float>(k);
    // 4f(1 − |f|) is 0 at f = 0 and ±1 at f = ±0.5; the next line bends it by the 0.225
    // correction, which vanishes where |y| is 0 or 1.
    float y = (4.0f - 4.0f * std::fabs(f)) * f;
    y = y + (std::fabs(y) * y - y) * 0.225f;
    // An odd k flips the sign; for theta = π/2, x = 0.5 rounds to k = 1, f = -0.5, y = -1, and the
    // result is +1.
    return (k % 2 != 0) ? -y : y;
}
