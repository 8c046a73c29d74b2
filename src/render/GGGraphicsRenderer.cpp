// Window target, frames, passes, viewport and scissor bookkeeping, and the
// solid rectangle. The renderer keeps the state callers read back; the
// backend applies it.
#include "render/GGGraphicsRenderer.h"

#include "render/GGGraphicsContext.h"
#include "render/TransformStack.h"

#include <SDL.h>

#include <array>
#include <cmath>

GGGraphicsRenderer::~GGGraphicsRenderer() = default;

// m_window is stored first because sizeWindowTarget reads it; m_attached is set only after both
// backend steps succeed, and until then frame, resize and window-read calls return early.
GGGraphicsRenderer::AttachResult GGGraphicsRenderer::attachWindow(SDL_Window* window, bool vsync)
{
    m_window = window;
    if (!m_backend.createCommandContext(window))
        return AttachResult::NoCommandContext;
    sizeWindowTarget();
    if (!m_backend.createWindowTarget(m_windowTargetSize, windowTargetSizing()))
        return AttachResult::NoWindowTarget;
    m_attached = true;
    m_vsync = vsync;
    // Vsync is applied once the window target exists.
    m_backend.setVsync(vsync);
    return AttachResult::Attached;
}

GGWindowTargetSizing GGGraphicsRenderer::windowTargetSizing() const
{
    // Both dimensions must be positive: a fixed size of 1280×0 still follows the window.
    return m_fixedRenderSize.x > 0 && m_fixedRenderSize.y > 0 ? GGWindowTargetSizing::Fixed
                                                              : GGWindowTargetSizing::FollowsWindow;
}

void GGGraphicsRenderer::sizeWindowTarget()
{
    // Fixed sizes are truncated to whole pixels; otherwise the backend's pixel size of the window
    // is used, not SDL's window size.
    m_windowTargetSize =
        windowTargetSizing() == GGWindowTargetSizing::Fixed
            ? GGIntSize{static_cast<int32_t>(m_fixedRenderSize.x), static_cast<int32_t>(m_fixedRenderSize.y)}
            : m_backend.windowPixelSize(m_window);
}

void GGGraphicsRenderer::resizeWindowTarget()
{
    // Before attachWindow there is no target to resize.
    if (!m_attached)
        return;
    sizeWindowTarget();
    m_backend.resizeWindowTarget(m_windowTargetSize, windowTargetSizing());
}

GGData* GGGraphicsRenderer::readWindowPixels()
{
    // Refused while a pass is open, and before a window is attached.
    if (!m_attached || m_passOpen)
        return nullptr;
    const GGIntSize size = m_backend.windowPixelSize(m_window);
    if (size.width <= 0 || size.height <= 0)
        return nullptr;
    // Four bytes per pixel: an 800×600 window needs 1,920,000 bytes. The size is read from the
    // window now, not from the stored target size.
    GGData* data = dataWithLength(static_cast<size_t>(size.width) * static_cast<size_t>(size.height) * 4);
    if (!data ||
        !m_backend.readWindowPixels(size, {data->mutableBytes(), static_cast<size_t>(data->length())}))
        return nullptr;
    return data;
}

bool GGGraphicsRenderer::isWindowDrawable() const { return m_attached && m_backend.isWindowDrawable(); }

// False when no window is attached, so callers skip the frame.
bool GGGraphicsRenderer::beginFrame() { return m_attached && m_backend.beginFrame(); }

void GGGraphicsRenderer::endFrame()
{
    if (m_attached)
        m_backend.endFrame();
}

bool GGGraphicsRenderer::beginPass(GGGraphicsTexture* target, const GGPassClear& clear)
{
    // Only one pass may be open at a time.
    if (m_passOpen)
        return false;
    GGIntSize size = m_windowTargetSize;
    GGBackendTexture* backendTarget = nullptr;
    if (target) {
        backendTarget = target->backendTexture();
        // A texture target must have a backend texture that can be rendered into; a null target
        // means the window, which needs attachWindow first.
        if (!backendTarget || !backendTarget->isRenderTarget())
            return false;
        size = {backendTarget->width(), backendTarget->height()};
    } else if (!m_attached) {
        return false;
    }
    if (!m_backend.beginPass(backendTarget, clear))
        return false;
    m_passOpen = true;
    // The target is retained for the pass and released by endPass.
    m_currentTarget = GGRef<GGGraphicsTexture>::retain(target);
    // Each pass starts with a viewport over the whole target and the scissor off.
    setViewport(0, 0, size.width, size.height);
    setScissor(false, 0, 0, size.width, size.height);
    return true;
}

bool GGGraphicsRenderer::beginPass(const GGColor& clearColor)
{
    // Clears depth to 1.0 and stencil to 0 alongside the colour.
    return beginPass(nullptr, GGPassClear{clearColor, 1.0f, 0});
}

void GGGraphicsRenderer::endPass()
{
    if (!m_passOpen)
        return;
    m_backend.endPass();
    m_passOpen = false;
    m_currentTarget = nullptr;
}

void GGGraphicsRenderer::setViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Kept because scissorForGameRect maps into the current viewport.
    m_viewport = {x, y, width, height};
    m_backend.setViewport(m_viewport);
}

// The letterbox is kept in window coordinates (y down, SDL's window size),
// which differ from the target's pixels on a high-density display or with
// a fixed render size; the target is stretched over the window, so a plain
// scale per axis maps one onto the other. Truncating top-down first and
// flipping the whole rows afterwards keeps each margin as wide as it was.
GGIntRect GGGraphicsRenderer::windowRectInTarget(const GGRect& windowRect) const
{
    const auto targetWidth = static_cast<float>(m_windowTargetSize.width);
    const auto targetHeight = static_cast<float>(m_windowTargetSize.height);
    float scaleX = 1;
    float scaleY = 1;
    int windowWidth = 0;
    int windowHeight = 0;
    if (m_window)
        SDL_GetWindowSize(m_window, &windowWidth, &windowHeight);
    if (windowWidth > 0 && windowHeight > 0) {
        scaleX = targetWidth / static_cast<float>(windowWidth);
        scaleY = targetHeight / static_cast<float>(windowHeight);
    }
    const auto top = static_cast<int32_t>(windowRect.y0 * scaleY);
    const auto height = static_cast<int32_t>((windowRect.y1 - windowRect.y0) * scaleY);
    // Example: target 1600×1200, window 800×600, scale 2; a rect x 50 to 450, y 100 to 300 gives
    // top 200 and height 400, so y = 1200 − 200 − 400 = 600, with x 100 and width 800.
    return {
        static_cast<int32_t>(windowRect.x0 * scaleX),
        m_windowTargetSize.height - top - height,
        static_cast<int32_t>((windowRect.x1 - windowRect.x0) * scaleX),
        height,
    };
}

void GGGraphicsRenderer::setViewportToWindowRect(const GGRect& windowRect)
{
    const GGIntRect rect = windowRectInTarget(windowRect);
    setViewport(rect.x, rect.y, rect.width, rect.height);
}

void GGGraphicsRenderer::setScissor(bool enabled, int32_t x, int32_t y, int32_t width, int32_t height)
{
    m_scissorEnabled = enabled;
    // The rectangle is stored even when disabled, so setScissorEnabled can switch it back on
    // later.
    m_scissor = {x, y, width, height};
    m_backend.setScissor(enabled, m_scissor);
}

void GGGraphicsRenderer::setScissorEnabled(bool enabled)
{
    m_scissorEnabled = enabled;
    // Reuses the last rectangle set by setScissor or beginPass.
    m_backend.setScissor(enabled, m_scissor);
}

GGIntRect GGGraphicsRenderer::scissorForGameRect(const GGRect& rect, GGPoint gameSize) const
{
    const float width = rect.x1 - rect.x0;
    const float height = rect.y1 - rect.y0;
    const auto viewportWidth = static_cast<float>(m_viewport.width);
    const auto viewportHeight = static_cast<float>(m_viewport.height);
    // Origins round down and sizes round up so partly covered pixels stay inside. Example: game
    // 320 wide, viewport 0 to 960, x0 10.5 to 20 gives x floor(31.5) = 31 and width ceil(28.5) =
    // 29. y is scaled from the viewport's origin with no flip.
    return {
        static_cast<int32_t>(std::floor(rect.x0 / gameSize.x * viewportWidth)) + m_viewport.x,
        static_cast<int32_t>(std::floor(rect.y0 / gameSize.y * viewportHeight)) + m_viewport.y,
        static_cast<int32_t>(std::ceil(width / gameSize.x * viewportWidth)),
        static_cast<int32_t>(std::ceil(height / gameSize.y * viewportHeight)),
    };
}

bool GGGraphicsRenderer::setVsync(bool on)
{
    // Returns the previous setting; the backend is called only when it changes.
    const bool previous = m_vsync;
    if (on != previous) {
        m_vsync = on;
        m_backend.setVsync(on);
    }
    return previous;
}

void GGGraphicsRenderer::buildSolidRect()
{
    // Two triangles covering the unit square (0,0) to (1,1), six unindexed vertices.
    static constexpr std::array<float, 12> kUnitSquare{0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
    m_solidRect = GGRef<GGGraphicsDrawable>::adopt(GGGraphicsDrawable::make(kPipelineSolidRect, 0));
    // If make fails no cells are built, and fillSolidRect tries again on its next call.
    if (!m_solidRect)
        return;
    const GGVertexView view = m_solidRect->lockVertices(0, 6, 0);
    std::copy(kUnitSquare.begin(), kUnitSquare.end(), view.position);
    m_solidRect->unlockVertices(view);
    using Type = ShaderParameterCell::Type;
    m_solidMatrix = GGRef<ShaderParameterCell>::adopt(ShaderParameterCell::make(Type::Float4x4));
    m_solidColor = GGRef<ShaderParameterCell>::adopt(ShaderParameterCell::make(Type::Float4));
    m_solidMin = GGRef<ShaderParameterCell>::adopt(ShaderParameterCell::make(Type::Float2));
    m_solidMax = GGRef<ShaderParameterCell>::adopt(ShaderParameterCell::make(Type::Float2));
    // The drawable keeps references to these cells and reads them at each draw, so fillSolidRect
    // only writes new values.
    m_solidRect->bindParameter(m_solidMatrix.get(), "modelViewProj");
    m_solidRect->bindParameter(m_solidColor.get(), "color");
    m_solidRect->bindParameter(m_solidMin.get(), "vertex_min");
    m_solidRect->bindParameter(m_solidMax.get(), "vertex_max");
}

void GGGraphicsRenderer::fillSolidRect(const GGRect& rect, const GGColor& color)
{
    if (!m_solidRect)
        buildSolidRect();
    if (!m_solidRect)
        return;
    // Uses the transform stack's current matrix at call time.
    m_solidMatrix->setMatrix(transformStack().modelViewProj());
    m_solidColor->setColor(color);
    m_solidMin->setFloat2(rect.x0, rect.y0);
    m_solidMax->setFloat2(rect.x1, rect.y1);
    m_solidRect->draw();
}

void GGGraphicsRenderer::dropSolidRect()
{
    // The next fillSolidRect builds everything again.
    m_solidRect = nullptr;
    m_solidMatrix = nullptr;
    m_solidColor = nullptr;
    m_solidMin = nullptr;
    m_solidMax = nullptr;
}

void fillSolidRect(const GGRect& rect, const GGColor& color)
{
    // Goes through the process-wide context, creating it with OpenGL if none exists.
    graphicsContext().renderer().fillSolidRect(rect, color);
}
