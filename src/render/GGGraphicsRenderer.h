// The renderer: the window target, frames, passes, viewport and scissor, and
// the shared solid-rectangle drawable. Passes do not nest; drawing happens
// only between a successful beginPass and its endPass.
#pragma once

#include "core/GGGeometry.h"
#include "core/GGRef.h"
#include "render/GGGraphicsBackend.h"
#include "render/GGGraphicsDrawable.h"
#include "render/GGGraphicsTexture.h"
#include "render/ShaderParameterCell.h"

#include <cstdint>

struct SDL_Window;

class GGGraphicsRenderer {
  public:
    explicit GGGraphicsRenderer(GGGraphicsBackend& backend) : m_backend(backend) {}
    virtual ~GGGraphicsRenderer();
    GGGraphicsRenderer(const GGGraphicsRenderer&) = delete;
    GGGraphicsRenderer& operator=(const GGGraphicsRenderer&) = delete;

    // Creates the command context and the window target (fixed render size
    // or the window's pixel size) and applies vsync.
    enum class AttachResult { Attached, NoCommandContext, NoWindowTarget };
    [[nodiscard]] AttachResult attachWindow(SDL_Window* window, bool vsync);
    SDL_Window* window() const { return m_window; }

    // Both components greater than 0 replace the window size for the window
    // target, which is then drawn at that size and stretched over the
    // window when presented; 0 × 0 follows the window.
    void setFixedRenderSize(GGPoint size) { m_fixedRenderSize = size; }
    GGPoint fixedRenderSize() const { return m_fixedRenderSize; }
    void resizeWindowTarget();
    GGIntSize windowTargetSize() const { return m_windowTargetSize; }
    bool isWindowDrawable() const;
    // The window's picture as presenting shows it, RGBA8 rows top-down at the
    // window's pixel size (autoreleased); taken after the frame's last pass
    // and before endFrame. Null without a window or a picture to read.
    GGData* readWindowPixels();

    bool beginFrame();
    void endFrame();

    // target null is the window. Viewport and scissor cover the target
    // afterwards, scissoring off. On failure no pass is open.
    [[nodiscard]] bool beginPass(GGGraphicsTexture* target, const GGPassClear& clear = {});
    // The window target, clearing colour, depth 1 and stencil 0.
    [[nodiscard]] bool beginPass(const GGColor& clearColor);
    void endPass();
    bool isPassOpen() const { return m_passOpen; }
    GGGraphicsTexture* currentTarget() const { return m_currentTarget.get(); }

    // Viewport and scissor rectangles count rows from the bottom of the
    // target, so game-unit rectangles (y up) map onto them unflipped.
    void setViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    GGIntRect viewport() const { return m_viewport; }
    // A rectangle of the window (x0, y0, x1, y1 in window coordinates with
    // y down, as the letterbox is kept) in window-target pixels: scaled to
    // the target when its size is not the window's, x, y, width and height
    // truncated, then its rows counted from the bottom.
    GGIntRect windowRectInTarget(const GGRect& windowRect) const;
    void setViewportToWindowRect(const GGRect& windowRect);
    void setScissor(bool enabled, int32_t x, int32_t y, int32_t width, int32_t height);
    void setScissorEnabled(bool enabled);
    GGIntRect scissor() const { return m_scissor; }
    bool isScissorEnabled() const { return m_scissorEnabled; }
    // A rectangle in game-screen units as target pixels of the current
    // viewport (origins floored, sizes rounded up).
    GGIntRect scissorForGameRect(const GGRect& rect, GGPoint gameSize) const;

    bool getVsync() const { return m_vsync; }
    // Returns the previous value; the backend is told only on a change.
    bool setVsync(bool on);

    // One rectangle (x0, y0, x1, y1 in current coordinates) of one colour,
    // through one shared unit-square drawable.
    void fillSolidRect(const GGRect& rect, const GGColor& color);
    // Lets the shared drawable go (a scene stopped); the next fill makes it again.
    void dropSolidRect();
    bool hasSolidRect() const { return m_solidRect.get() != nullptr; }

  private:
    void buildSolidRect();
    void sizeWindowTarget();
    GGWindowTargetSizing windowTargetSizing() const;

    GGGraphicsBackend& m_backend;
    SDL_Window* m_window = nullptr;
    bool m_attached = false;
    GGPoint m_fixedRenderSize;
    GGIntSize m_windowTargetSize;
    GGRef<GGGraphicsTexture> m_currentTarget;
    bool m_passOpen = false;
    GGIntRect m_viewport;
    GGIntRect m_scissor;
    bool m_scissorEnabled = false;
    bool m_vsync = true;

    GGRef<GGGraphicsDrawable> m_solidRect;
    GGRef<ShaderParameterCell> m_solidMatrix;
    GGRef<ShaderParameterCell> m_solidColor;
    GGRef<ShaderParameterCell> m_solidMin;
    GGRef<ShaderParameterCell> m_solidMax;
};

// The process-wide renderer's fillSolidRect.
void fillSolidRect(const GGRect& rect, const GGColor& color);
