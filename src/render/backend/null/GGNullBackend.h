// The backend without a GPU: textures keep their pixels in memory and every
// submitted draw is recorded with its pipeline, vertices, indices and
// resolved parameters, so drawing code is tested exactly and fast. A clear
// fills a render target's pixels; nothing is rasterised.
#pragma once

#include "render/GGGraphicsBackend.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

struct GGRecordedVertex {
    std::array<float, 2> position{};
    std::array<float, 2> texcoord{};
    std::array<float, 4> color{};
    std::array<float, 4> vertexColor{};
};

struct GGRecordedDraw {
    int32_t pipelineKind = 0;
    GGBlendMode blend = GGBlendMode::Alpha;
    GGDrawRange range;
    // The open pass's target (null for the window) and the bound texture.
    const GGBackendTexture* target = nullptr;
    const GGBackendTexture* colorMap = nullptr;
    GGIntRect viewport;
    bool scissorEnabled = false;
    GGIntRect scissor;
    std::array<std::array<float, 16>, kParameterSlotCount> parameters{};
    // Into the backend's vertex and index pools: all the mesh's vertices,
    // and the indices of the submitted range.
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t firstIndex = 0;
    int32_t indexCount = 0;

    std::span<const float, 16> parameter(GGParameterSlot slot) const
    {
        return parameters[static_cast<size_t>(slot)];
    }
};

struct GGRecordedPass {
    const GGBackendTexture* target = nullptr;
    GGPassClear clear;
};

class GGNullBackend final : public GGGraphicsBackend {
  public:
    const char* rendererName() const override { return "Null"; }
    uint32_t windowFlags() const override { return 0; }
    std::vector<std::string> adapterDescriptions() const override { return {"Null device"}; }
    bool createDevice(uint32_t debugFlags, int32_t adapter) override;
    bool createCommandContext(SDL_Window* window) override;
    bool createWindowTarget(GGIntSize size, GGWindowTargetSizing sizing) override;
    void resizeWindowTarget(GGIntSize size, GGWindowTargetSizing sizing) override
    {
        m_windowTargetSize = size;
        m_windowTargetSizing = sizing;
    }
    GGIntSize windowPixelSize(SDL_Window* window) const override;
    // Nothing is rasterised, so there is no picture to read.
    bool readWindowPixels(GGIntSize, std::span<uint8_t>) override { return false; }
    bool isWindowDrawable() const override { return true; }
    bool beginFrame() override;
    void endFrame() override {}
    void setVsync(bool on) override { m_vsync = on; }
    bool createPipelines() override;

    bool beginPass(GGBackendTexture* target, const GGPassClear& clear) override;
    void endPass() override;
    void setViewport(const GGIntRect& viewport) override { m_viewport = viewport; }
    void setScissor(bool enabled, const GGIntRect& rect) override
    {
        m_scissorEnabled = enabled;
        m_scissor = rect;
    }

    std::unique_ptr<GGBackendTexture> createTexture() override;
    std::unique_ptr<GGBackendMesh> createMesh(const GGPipelineInfo& pipeline, GGPrimitive primitive) override;

    // What was recorded.
    const std::vector<GGRecordedDraw>& draws() const { return m_draws; }
    const std::vector<GGRecordedPass>& passes() const { return m_passes; }
    std::span<const GGRecordedVertex> vertices(const GGRecordedDraw& draw) const;
    std::span<const uint16_t> indices(const GGRecordedDraw& draw) const;
    // Forgets draws and passes, keeping the storage for the next frame.
    void clearRecording();

    uint32_t deviceFlags() const { return m_deviceFlags; }
    int32_t deviceAdapter() const { return m_deviceAdapter; }
    bool vsync() const { return m_vsync; }
    GGIntSize windowTargetSize() const { return m_windowTargetSize; }
    GGWindowTargetSizing windowTargetSizing() const { return m_windowTargetSizing; }
    int32_t frameCount() const { return m_frameCount; }
    bool pipelinesCreated() const { return m_pipelinesCreated; }
    // Forces beginPass to refuse, as a lost device would.
    void setRefusePasses(bool refuse) { m_refusePasses = refuse; }

    // Called by the null meshes.
    void record(const GGPipelineInfo& pipeline, std::span<const GGRecordedVertex> vertices,
                std::span<const uint16_t> indices, const GGDrawParameters& parameters,
                const GGDrawRange& range);

  private:
    std::vector<GGRecordedDraw> m_draws;
    std::vector<GGRecordedPass> m_passes;
    std::vector<GGRecordedVertex> m_vertexPool;
    std::vector<uint16_t> m_indexPool;
    GGBackendTexture* m_target = nullptr;
    bool m_passOpen = false;
    GGIntRect m_viewport;
    bool m_scissorEnabled = false;
    GGIntRect m_scissor;
    uint32_t m_deviceFlags = 0;
    int32_t m_deviceAdapter = -1;
    bool m_vsync = false;
    GGIntSize m_windowTargetSize;
    GGWindowTargetSizing m_windowTargetSizing = GGWindowTargetSizing::FollowsWindow;
    int32_t m_frameCount = 0;
    bool m_pipelinesCreated = false;
    bool m_refusePasses = false;
};

// The null backend's view of a texture: its pixels, rows top-down.
std::span<uint8_t> nullTexturePixels(GGBackendTexture& texture);
