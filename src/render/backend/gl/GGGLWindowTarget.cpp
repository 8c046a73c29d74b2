// The fixed-size window target: renderbuffers behind a framebuffer, and the
// stretched copy into the window at present time.
#include "render/backend/gl/GGGLWindowTarget.h"

GGGLFixedWindowTarget::~GGGLFixedWindowTarget()
{
    if (!m_state->alive)
        return;
    glDeleteFramebuffers(1, &m_framebuffer);
    glDeleteRenderbuffers(1, &m_color);
    glDeleteRenderbuffers(1, &m_depthStencil);
}

bool GGGLFixedWindowTarget::resize(GGIntSize size)
{
    m_complete = false;
    if (!m_state->alive || size.width <= 0 || size.height <= 0)
        return false;
    if (!m_framebuffer) {
        glGenFramebuffers(1, &m_framebuffer);
        glGenRenderbuffers(1, &m_color);
        glGenRenderbuffers(1, &m_depthStencil);
    }
    while (glGetError() != GL_NO_ERROR) {
    }
    glBindRenderbuffer(GL_RENDERBUFFER, m_color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width, size.height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, size.width, size.height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // A refused storage leaves the old one in place, so the error is what
    // tells a failed resize apart.
    const bool stored = glGetError() == GL_NO_ERROR;
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil);
    m_complete = stored && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_size = size;
    return m_complete;
}

// The copy filters linearly, as a display scaler would; the scissor test
// would clip it, so it is off (every pass sets its own again).
void GGGLFixedWindowTarget::present(GGIntSize windowSize)
{
    GGGLState& gl = *m_state;
    if (!gl.alive || !m_complete)
        return;
    gl.call(glBindFramebuffer, GL_READ_FRAMEBUFFER, m_framebuffer);
    gl.call(glBindFramebuffer, GL_DRAW_FRAMEBUFFER, 0u);
    gl.call(glDisable, GL_SCISSOR_TEST);
    gl.call(glBlitFramebuffer, 0, 0, m_size.width, m_size.height, 0, 0, windowSize.width, windowSize.height,
            static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT), static_cast<GLenum>(GL_LINEAR));
    gl.call(glBindFramebuffer, GL_FRAMEBUFFER, 0u);
}
