// The projection and the stack of model matrices that every drawing node
// pushes, transforms and pops. One process-wide stack; the scene draw resets
// it at the start of each frame.
#pragma once

#include "core/GGGeometry.h"
#include "render/GGMatrix.h"

#include <array>

class TransformStack {
  public:
    // Entries above the identity base.
    static constexpr int kDepthLimit = 24;

    // Builds the orthographic projection that maps x0..x1 and y0..y1 onto
    // -1..+1, and returns the rectangle of the projection it replaces (the
    // first call answers its own rectangle).
    GGRect setProjection(float x0, float y0, float x1, float y1);
    // Sets the projection to an explicit matrix, keeping the rectangle.
    void setProjectionMatrix(const GGMatrix4& projection) { m_projection = projection; }
    const GGMatrix4& projection() const { return m_projection; }
    GGRect projectionRect() const { return m_projectionRect; }

    // Depth 0 with the identity as the base entry: how every frame starts.
    void reset();
    // Copies the top into the next entry; does nothing on a full stack.
    void pushMatrix();
    // Lowers the depth by one unless it is 0.
    void popMatrix();
    int depth() const { return m_depth; }

    // Each pre-multiplies the top (top = M × top), so the newest transform
    // reaches a point first.
    void translate(float x, float y);
    void scale(float sx, float sy);
    // Positive degrees turn content clockwise on screen (y up).
    void rotate(float degrees);

    const GGMatrix4& top() const { return m_entries[m_depth]; }
    // top × projection, the "modelViewProj" of the current top.
    GGMatrix4 modelViewProj() const { return multiply(top(), m_projection); }

  private:
    void preMultiply(const GGMatrix4& transform);

    GGMatrix4 m_projection = GGMatrix4::identity();
    GGRect m_projectionRect;
    bool m_hasProjection = false;
    std::array<GGMatrix4, kDepthLimit + 1> m_entries{GGMatrix4::identity()};
    int m_depth = 0;
};

// The process-wide stack.
TransformStack& transformStack();

// The rotation sine: a parabola fitted to one half period with a correction
// term. Rotations use it instead of the library sine so turning nodes land on
// the same pixels everywhere.
float fastSine(float theta);
