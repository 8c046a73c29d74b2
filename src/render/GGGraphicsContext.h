// The process-wide holder of the backend, the one device and the one
// renderer, created on first use and destroyed at shutdown (renderer first,
// then device), plus the graphics start-up the application runs once its
// window exists.
#pragma once

#include "render/GGGraphicsBackend.h"
#include "render/GGGraphicsDevice.h"
#include "render/GGGraphicsRenderer.h"

#include <memory>

struct SDL_Window;

class GGGraphicsContext {
  public:
    explicit GGGraphicsContext(GGBackendKind kind);
    ~GGGraphicsContext();
    GGGraphicsContext(const GGGraphicsContext&) = delete;
    GGGraphicsContext& operator=(const GGGraphicsContext&) = delete;

    GGGraphicsBackend& backend() { return *m_backend; }
    GGGraphicsDevice& device() { return *m_device; }
    GGGraphicsRenderer& renderer() { return *m_renderer; }

    const GGGraphicsSettings& settings() const { return m_settings; }
    void setSettings(const GGGraphicsSettings& settings) { m_settings = settings; }

    // The filters new textures get; the application sets nearest for both
    // at start-up.
    void setDefaultTextureFilter(bool minLinear, bool magLinear);
    bool defaultMinLinear() const { return m_defaultMinLinear; }
    bool defaultMagLinear() const { return m_defaultMagLinear; }
    // A requested filter direction after the debug override.
    static bool filterAfterOverride(bool requestedLinear, int32_t overrideSetting);

  private:
    std::unique_ptr<GGGraphicsBackend> m_backend;
    std::unique_ptr<GGGraphicsDevice> m_device;
    std::unique_ptr<GGGraphicsRenderer> m_renderer;
    GGGraphicsSettings m_settings;
    bool m_defaultMinLinear = false;
    bool m_defaultMagLinear = false;
};

// The context, created with the OpenGL backend on first use unless
// createGraphicsContext chose another backend before.
GGGraphicsContext& graphicsContext();
GGGraphicsContext& createGraphicsContext(GGBackendKind kind);
// Renderer first, then device; the next graphicsContext() makes a new one.
void destroyGraphicsContext();
bool hasGraphicsContext();

// The start-up steps after the window exists: the device, the window, the
// filter overrides (from the context's settings) and the pipeline table.
// Failures end the program through the fatal-error path.
void startGraphics(SDL_Window* window, int32_t videoDeviceIndex);
