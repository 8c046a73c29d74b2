// OpenGL textures (with a framebuffer when they are render targets) and
// meshes (a vertex array with one buffer per stream and an index buffer).
#pragma once

#include "render/GGGraphicsBackend.h"
#include "render/backend/gl/GGGLState.h"

#include <memory>

class GGGLTexture final : public GGBackendTexture {
  public:
    explicit GGGLTexture(std::shared_ptr<GGGLState> state) : m_state(std::move(state)) {}
    ~GGGLTexture() override;

    bool create(GGPixelFormat format, int32_t width, int32_t height, const uint8_t* pixels) override;
    bool createRenderTarget(int32_t width, int32_t height, bool readable) override;
    bool resizeRenderTarget(int32_t width, int32_t height) override;
    void setFilter(bool minLinear, bool magLinear) override;
    void requestReadback() override;
    bool readPixels(int32_t level, std::span<uint8_t> out) override;
    // OpenGL stores the first row drawn at the bottom.
    bool rowsBottomUp() const override { return true; }

    GLuint texture() const { return m_texture; }
    GLuint framebuffer() const { return m_framebuffer; }

  private:
    void destroy();
    bool allocate(GGPixelFormat format, int32_t width, int32_t height, const uint8_t* pixels);
    void bind();

    std::shared_ptr<GGGLState> m_state;
    GLuint m_texture = 0;
    GLuint m_framebuffer = 0;
    // Filled by requestReadback while the GPU works on; readPixels maps it.
    GLuint m_readbackBuffer = 0;
    bool m_readbackPending = false;
};

class GGGLMesh final : public GGBackendMesh {
  public:
    GGGLMesh(std::shared_ptr<GGGLState> state, const GGPipelineInfo& pipeline, GGPrimitive primitive);
    ~GGGLMesh() override;

    void upload(const GGMeshData& data) override;
    void draw(const GGDrawParameters& parameters, const GGDrawRange& range) override;

  private:
    void uploadStreams(const GGMeshData& data);
    void uploadInterleaved(std::span<const uint8_t> vertices);

    std::shared_ptr<GGGLState> m_state;
    GGPipelineInfo m_pipeline;
    const GGGLProgram* m_program;
    GLuint m_vertexArray = 0;
    std::array<GLuint, kVertexStreamCount> m_buffers{};
    GLuint m_indexBuffer = 0;
};
