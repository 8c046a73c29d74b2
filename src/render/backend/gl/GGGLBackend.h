// The OpenGL 3.3 core backend: an SDL window with a GL context (functions
// through libepoxy), the default framebuffer as the window target, render
// targets as framebuffer objects, and the pipeline table as GLSL programs.
#pragma once

#include "render/GGGraphicsBackend.h"
#include "render/backend/gl/GGGLState.h"
#include "render/backend/gl/GGGLWindowTarget.h"

#include <memory>

class GGGLBackend final : public GGGraphicsBackend {
  public:
    GGGLBackend();
    ~GGGLBackend() override;

    const char* rendererName() const override { return "OpenGL 3.3"; }
    uint32_t windowFlags() const override;
    std::vector<std::string> adapterDescriptions() const override;
    bool createDevice(uint32_t debugFlags, int32_t adapter) override;
    bool createCommandContext(SDL_Window* window) override;
    bool createWindowTarget(GGIntSize size, GGWindowTargetSizing sizing) override;
    void resizeWindowTarget(GGIntSize size, GGWindowTargetSizing sizing) override;
    GGIntSize windowPixelSize(SDL_Window* window) const override;
    bool readWindowPixels(GGIntSize size, std::span<uint8_t> out) override;
    bool isWindowDrawable() const override;
    bool beginFrame() override;
    void endFrame() override;
    void setVsync(bool on) override;
    bool createPipelines() override;

    bool beginPass(GGBackendTexture* target, const GGPassClear& clear) override;
    void endPass() override;
    void setViewport(const GGIntRect& viewport) override;
    void setScissor(bool enabled, const GGIntRect& rect) override;

    std::unique_ptr<GGBackendTexture> createTexture() override;
    std::unique_ptr<GGBackendMesh> createMesh(const GGPipelineInfo& pipeline, GGPrimitive primitive) override;

    // OpenGL calls issued by passes and draws since the context was made.
    uint64_t callCount() const { return m_state->calls; }

  private:
    void applyFixedStates();
    bool sizeWindowTarget(GGIntSize size, GGWindowTargetSizing sizing);

    std::shared_ptr<GGGLState> m_state = std::make_shared<GGGLState>();
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    uint32_t m_debugFlags = 0;
    bool m_libraryLoaded = false;
    GGIntSize m_windowTargetSize;
    // Present only while the window target keeps a size of its own.
    std::unique_ptr<GGGLFixedWindowTarget> m_fixedTarget;
};
