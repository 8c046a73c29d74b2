// Device, context, frames and passes on OpenGL 3.3 core through SDL.
#include "render/backend/gl/GGGLBackend.h"

#include "core/GGLog.h"
#include "render/backend/gl/GGGLResources.h"
#include "render/backend/gl/GGGLShaders.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Bits of the debugFlags passed to createDevice: createDevice tests the debug-layer and
// software-rasteriser bits, and createCommandContext tests the debug-layer and verbose bits.
constexpr uint32_t kDebugLayerFlag = 1;
constexpr uint32_t kVerboseFlag = 4;
constexpr uint32_t kSoftwareRasteriserFlag = 8;
// Compared with epoxy_gl_version(), which reports major × 10 + minor.
constexpr int kRequiredVersion = 33;

// The user pointer is non-null only when the verbose bit was set, and it is used only as that
// flag: errors are always warned, other messages are logged, and notifications are logged only
// when verbose.
void GLAPIENTRY reportDebugMessage(GLenum, GLenum type, GLuint, GLenum severity, GLsizei,
                                   const GLchar* message, const void* verbose)
{
    if (type == GL_DEBUG_TYPE_ERROR)
        logWarning("GGGraphics: %s", message);
    else if (verbose || severity != GL_DEBUG_SEVERITY_NOTIFICATION)
        logMessage("GGGraphics: %s", message);
}

} // namespace

GGGLBackend::GGGLBackend() = default;

GGGLBackend::~GGGLBackend()
{
    if (m_context) {
        // The context is made current first so that the fixed target's and the programs' GL
        // objects are deleted in this context.
        SDL_GL_MakeCurrent(m_window, static_cast<SDL_GLContext>(m_context));
        m_fixedTarget.reset();
        deleteGLPrograms(*m_state);
        // Cleared before the context goes, so textures and meshes that share this state and
        // outlive the backend skip their GL calls.
        m_state->alive = false;
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
    }
    if (m_libraryLoaded)
        SDL_GL_UnloadLibrary();
}

uint32_t GGGLBackend::windowFlags() const { return SDL_WINDOW_OPENGL; }

// OpenGL picks its device with the context; the one adapter is the video
// driver's.
std::vector<std::string> GGGLBackend::adapterDescriptions() const
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return {std::string("OpenGL on the ") + (driver ? driver : "default") + " video driver"};
}

bool GGGLBackend::createDevice(uint32_t debugFlags, int32_t)
{
    m_debugFlags = debugFlags;
    // Mesa reads this when the context is made: its software rasteriser.
    if ((debugFlags & kSoftwareRasteriserFlag) != 0)
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // These attributes must be set before SDL_GL_CreateContext in createCommandContext reads them;
    // the adapter index is not used.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS,
                        (debugFlags & kDebugLayerFlag) != 0 ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    // SDL_GL_LoadLibrary returns 0 on success; the destructor unloads only what was loaded here.
    m_libraryLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
    return m_libraryLoaded;
}

bool GGGLBackend::createCommandContext(SDL_Window* window)
{
    if (!window)
        return false;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context)
        return false;
    // The version is known only once a context exists; a context below 3.3 is deleted and
    // m_context stays null.
    if (epoxy_gl_version() < kRequiredVersion) {
        SDL_GL_DeleteContext(context);
        return false;
    }
    m_window = window;
    m_context = context;
    m_state->alive = true;
    // Any bindings cached from an earlier context do not describe the new one.
    m_state->forgetBindings();
    if ((m_debugFlags & kDebugLayerFlag) != 0 && epoxy_has_gl_extension("GL_KHR_debug")) {
        glEnable(GL_DEBUG_OUTPUT);
        glDebugMessageCallback(reportDebugMessage, (m_debugFlags & kVerboseFlag) != 0 ? this : nullptr);
    }
    return true;
}

bool GGGLBackend::createWindowTarget(GGIntSize size, GGWindowTargetSizing sizing)
{
    return sizeWindowTarget(size, sizing);
}

void GGGLBackend::resizeWindowTarget(GGIntSize size, GGWindowTargetSizing sizing)
{
    if (!sizeWindowTarget(size, sizing))
        logWarning("GGGraphics: The window target cannot be %dx%d pixels.", size.width, size.height);
}

// Following the window needs nothing of our own: the default framebuffer
// grows and shrinks with it.
bool GGGLBackend::sizeWindowTarget(GGIntSize size, GGWindowTargetSizing sizing)
{
    // The size is recorded even when it is rejected.
    m_windowTargetSize = size;
    if (!m_context || size.width <= 0 || size.height <= 0)
        return false;
    if (sizing == GGWindowTargetSizing::FollowsWindow) {
        m_fixedTarget.reset();
        return true;
    }
    // Created on the first fixed-size request and resized in place afterwards.
    if (!m_fixedTarget)
        m_fixedTarget = std::make_unique<GGGLFixedWindowTarget>(m_state);
    return m_fixedTarget->resize(size);
}

GGIntSize GGGLBackend::windowPixelSize(SDL_Window* window) const
{
    GGIntSize size;
    if (window)
        SDL_GL_GetDrawableSize(window, &size.width, &size.height);
    return size;
}

bool GGGLBackend::readWindowPixels(GGIntSize size, std::span<uint8_t> out)
{
    // For 640×480, rowBytes is 2560 and out must be exactly 1,228,800 bytes.
    const size_t rowBytes = static_cast<size_t>(size.width) * 4;
    if (!m_context || size.width <= 0 || size.height <= 0 ||
        out.size() != rowBytes * static_cast<size_t>(size.height))
        return false;
    // Copies the fixed target into the back buffer first, so the read sees the frame.
    if (m_fixedTarget)
        m_fixedTarget->present(size);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The loop below swaps rows from the outside in: at height 480, row 0 with 479 through 239
    // with 240, and an odd height leaves its middle row in place; height ≥ 1 is checked above, so
    // height − 1 cannot wrap.
    glReadPixels(0, 0, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    // OpenGL hands the bottom row first.
    for (size_t top = 0, bottom = static_cast<size_t>(size.height) - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(out.begin() + static_cast<std::ptrdiff_t>(top * rowBytes),
                         out.begin() + static_cast<std::ptrdiff_t>((top + 1) * rowBytes),
                         out.begin() + static_cast<std::ptrdiff_t>(bottom * rowBytes));
    return true;
}

bool GGGLBackend::isWindowDrawable() const
{
    // A minimised window counts as not drawable.
    return m_window && (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) == 0;
}

bool GGGLBackend::beginFrame() { return m_context != nullptr; }

void GGGLBackend::endFrame()
{
    if (!m_window)
        return;
    // The fixed target is copied to the window at the window's current drawable size before the
    // swap.
    if (m_fixedTarget)
        m_fixedTarget->present(windowPixelSize(m_window));
    SDL_GL_SwapWindow(m_window);
}

void GGGLBackend::setVsync(bool on)
{
    if (m_context)
        SDL_GL_SetSwapInterval(on ? 1 : 0);
}

bool GGGLBackend::createPipelines() { return m_context && buildGLPrograms(*m_state); }

// States no engine drawing changes: no depth, stencil or culling.
void GGGLBackend::applyFixedStates()
{
    GGGLState& gl = *m_state;
    gl.call(glDisable, GL_DEPTH_TEST);
    gl.call(glDisable, GL_STENCIL_TEST);
    gl.call(glDisable, GL_CULL_FACE);
    gl.call(glColorMask, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

bool GGGLBackend::beginPass(GGBackendTexture* target, const GGPassClear& clear)
{
    GGGLState& gl = *m_state;
    if (!m_context)
        return false;
    GLuint framebuffer = 0;
    // A texture target uses its framebuffer, else the fixed window target does, else 0, the
    // default framebuffer.
    if (target)
        framebuffer = static_cast<GGGLTexture*>(target)->framebuffer();
    else if (m_fixedTarget)
        framebuffer = m_fixedTarget->framebuffer();
    // A texture that has no framebuffer, or a fixed target without one, fails the pass rather than
    // drawing to the window.
    if ((target || m_fixedTarget) && !framebuffer)
        return false;
    gl.call(glBindFramebuffer, GL_FRAMEBUFFER, framebuffer);
    applyFixedStates();
    // Clears must reach the whole target.
    gl.call(glDisable, GL_SCISSOR_TEST);
    GLbitfield mask = 0;
    if (clear.color) {
        gl.call(glClearColor, clear.color->r, clear.color->g, clear.color->b, clear.color->a);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (clear.depth) {
        // glClear honours the write masks, so the depth and stencil masks are opened before
        // clearing.
        gl.call(glDepthMask, GL_TRUE);
        gl.call(glClearDepth, static_cast<double>(*clear.depth));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (clear.stencil) {
        gl.call(glStencilMask, 0xFFu);
        gl.call(glClearStencil, *clear.stencil);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask != 0)
        gl.call(glClear, mask);
    return true;
}

void GGGLBackend::endPass()
{
    // Leaves the default framebuffer bound for whatever follows the pass.
    if (m_context)
        m_state->call(glBindFramebuffer, GL_FRAMEBUFFER, 0u);
}

void GGGLBackend::setViewport(const GGIntRect& viewport)
{
    if (m_context)
        m_state->call(glViewport, viewport.x, viewport.y, viewport.width, viewport.height);
}

void GGGLBackend::setScissor(bool enabled, const GGIntRect& rect)
{
    if (!m_context)
        return;
    GGGLState& gl = *m_state;
    if (enabled) {
        // The rectangle is set before the test is switched on.
        gl.call(glScissor, rect.x, rect.y, rect.width, rect.height);
        gl.call(glEnable, GL_SCISSOR_TEST);
    } else {
        gl.call(glDisable, GL_SCISSOR_TEST);
    }
}

std::unique_ptr<GGBackendTexture> GGGLBackend::createTexture()
{
    // Once the context is gone, no new GL-backed textures or meshes are made; createMesh below
    // follows the same rule.
    if (!m_state->alive)
        return nullptr;
    return std::make_unique<GGGLTexture>(m_state);
}

std::unique_ptr<GGBackendMesh> GGGLBackend::createMesh(const GGPipelineInfo& pipeline, GGPrimitive primitive)
{
    if (!m_state->alive)
        return nullptr;
    return std::make_unique<GGGLMesh>(m_state, pipeline, primitive);
}
