// The graphics device: adapter choice, debug flags and the renderer's
// display name, plus the settings the graphics start-up reads. The
// application fills the settings from its preferences before start-up; this
// layer never reads preferences itself.
#pragma once

#include "render/GGGraphicsBackend.h"

#include <cstdint>
#include <string>

struct GGGraphicsSettings {
    int32_t debugRendering = 0;
    bool softwareRendering = false;
    bool vsync = true;
    // 0 follows the caller, 1 forces nearest, anything else forces linear.
    int32_t debugTextureMinFilter = 0;
    int32_t debugTextureMagFilter = 0;
};

class GGGraphicsDevice {
  public:
    explicit GGGraphicsDevice(GGGraphicsBackend& backend) : m_backend(backend) {}
    virtual ~GGGraphicsDevice();
    GGGraphicsDevice(const GGGraphicsDevice&) = delete;
    GGGraphicsDevice& operator=(const GGGraphicsDevice&) = delete;

    // videoDeviceIndex 0 is the system's default adapter, n > 0 the n-th.
    [[nodiscard]] bool initializeDevice(int32_t videoDeviceIndex, const GGGraphicsSettings& settings);

    bool isInitialized() const { return m_initialized; }
    const std::string& rendererName() const { return m_rendererName; }
    uint32_t debugFlags() const { return m_debugFlags; }

  private:
    int32_t selectAdapter(int32_t videoDeviceIndex) const;

    GGGraphicsBackend& m_backend;
    std::string m_rendererName = "Uninitialized";
    uint32_t m_debugFlags = 0;
    bool m_initialized = false;
};
