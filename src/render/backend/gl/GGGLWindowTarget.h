// The window target when the picture keeps a size of its own: an off-screen
// framebuffer with colour, depth and stencil, as the window's own buffers
// have, that passes draw into and that is stretched over the whole window
// when the frame is presented.
#pragma once

#include "render/GGGraphicsBackend.h"
#include "render/backend/gl/GGGLState.h"

#include <memory>

class GGGLFixedWindowTarget {
  public:
    explicit GGGLFixedWindowTarget(std::shared_ptr<GGGLState> state) : m_state(std::move(state)) {}
    ~GGGLFixedWindowTarget();
    GGGLFixedWindowTarget(const GGGLFixedWindowTarget&) = delete;
    GGGLFixedWindowTarget& operator=(const GGGLFixedWindowTarget&) = delete;

    // Allocates the buffers at the size; false when the driver cannot make
    // a complete framebuffer of it (a size past its limits, for one).
    [[nodiscard]] bool resize(GGIntSize size);
    // 0 until a resize succeeded.
    GLuint framebuffer() const { return m_complete ? m_framebuffer : 0; }
    // Stretches the picture over the window's default framebuffer.
    void present(GGIntSize windowSize);

  private:
    std::shared_ptr<GGGLState> m_state;
    GLuint m_framebuffer = 0;
    GLuint m_color = 0;
    GLuint m_depthStencil = 0;
    GGIntSize m_size;
    bool m_complete = false;
};
