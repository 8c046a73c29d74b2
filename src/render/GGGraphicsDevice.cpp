// Device start-up: debug flags from the settings, adapter choice, and the
// backend device under the renderer's name.
#include "render/GGGraphicsDevice.h"

#include "core/GGLog.h"

#include <vector>

namespace {

constexpr uint32_t kDebugLayerFlags = 1;
constexpr uint32_t kVerboseDebugFlags = 5;
constexpr uint32_t kSoftwareRasteriserFlag = 8;

} // namespace

GGGraphicsDevice::~GGGraphicsDevice() = default;

// An index past the adapters lists them all and falls back to the default.
int32_t GGGraphicsDevice::selectAdapter(int32_t videoDeviceIndex) const
{
    if (videoDeviceIndex <= 0)
        return -1;
    const std::vector<std::string> adapters = m_backend.adapterDescriptions();
    const int32_t position = videoDeviceIndex - 1;
    if (position < static_cast<int32_t>(adapters.size())) {
        logMessage("GGGraphics: Selecting video device %d: %s", videoDeviceIndex, adapters[position].c_str());
        return position;
    }
    logMessage("GGGraphics: Video device %d not found. Available devices are:", videoDeviceIndex);
    for (size_t i = 0; i < adapters.size(); ++i)
        logMessage("%d. %s", static_cast<int>(i + 1), adapters[i].c_str());
    return -1;
}

bool GGGraphicsDevice::initializeDevice(int32_t videoDeviceIndex, const GGGraphicsSettings& settings)
{
    m_debugFlags = 0;
    if (settings.debugRendering == 1) {
        logMessage("GGGraphics: Debug Rendering = ON");
        m_debugFlags = kDebugLayerFlags;
    } else if (settings.debugRendering > 1) {
        logMessage("GGGraphics: Debug Rendering = VERBOSE");
        m_debugFlags = kVerboseDebugFlags;
    }
    if (settings.softwareRendering) {
        logMessage("GGGraphics: Software Rendering = ON");
        m_debugFlags |= kSoftwareRasteriserFlag;
    }
    const int32_t adapter = selectAdapter(videoDeviceIndex);
    // The name is set first so the failure messages can print it.
    m_rendererName = m_backend.rendererName();
    m_initialized = m_backend.createDevice(m_debugFlags, adapter);
    logMessage("GGGraphics: Selecting %s Renderer %s", m_rendererName.c_str(), m_initialized ? "" : "Failed");
    return m_initialized;
}
