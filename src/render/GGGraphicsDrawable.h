// One mesh instance: up to four vertex streams (or one interleaved one), optional 16-bit indices, a
// primitive, the pipeline and a parameter table mapping names to values,
// textures or shared cells. Vertex data is kept here and handed to the
// backend when a write ends, so a frame that changes no geometry uploads
// nothing.
#pragma once

#include "core/GGObject.h"
#include "core/GGRef.h"
#include "render/GGGraphicsBackend.h"
#include "render/GGGraphicsTexture.h"
#include "render/GGMatrix.h"
#include "render/GGPipeline.h"
#include "render/ShaderParameterCell.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// Creation flags, tested in the order line list, line strip, triangle strip.
constexpr int32_t kDrawableIndexed = 1;
constexpr int32_t kDrawableTriangleStrip = 2;
constexpr int32_t kDrawableLineStrip = 4;
constexpr int32_t kDrawableLineList = 8;

// lockVertices flags.
constexpr int32_t kLockTexcoord = 1;
constexpr int32_t kLockColor = 2;

// A writable view of a locked drawable; absent streams are null.
struct GGVertexView {
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    float* position = nullptr;
    float* texcoord = nullptr;
    float* color = nullptr;
    uint16_t* indices = nullptr;
};

// n quads: positions and texture coordinates 8 floats per quad, colours 16
// floats per quad (one per vertex), indices 6 per quad.
struct GGQuadBatch {
    int32_t quadCount = 0;
    std::span<const float> positions;
    std::span<const float> texcoords;
    std::span<const float> colors;
    std::span<const uint16_t> indices;
};

enum class GGFlipV { No, Yes };

class GGGraphicsDrawable final : public GGObject {
  public:
    // A fresh +1 drawable with its mesh built (createDrawable done).
    static GGGraphicsDrawable* make(int32_t pipelineKind, int32_t flags);

    ~GGGraphicsDrawable() override;
    const char* className() const override { return "GGGraphicsDrawable"; }

    int32_t pipelineKind() const { return m_pipeline.kind; }
    GGPrimitive primitive() const { return m_primitive; }
    bool isIndexed() const { return m_indexed; }

    // Streams position, texcoord (kLockTexcoord) and colour (kLockColor) are
    // sized for vertexCount; the index buffer for indexCount.
    GGVertexView lockVertices(int32_t flags, int32_t vertexCount, int32_t indexCount);
    void unlockVertices(const GGVertexView& view);
    static void setVertex(const GGVertexView& view, int32_t i, float x, float y);

    // 8 floats of positions and texture coordinates per quad; indices
    // optional.
    void setQuads(std::span<const float> positions, std::span<const float> texcoords, int32_t quadCount,
                  std::span<const uint16_t> indices = {});
    // The clip-space quad of the full-screen blit (triangle strip order).
    void setFullScreenQuad(GGFlipV flipV);
    // Writes 4n vertices into position, texcoord and vtxcolor and
    // 6 × indexQuadCount indices.
    void setQuadBatch(const GGQuadBatch& batch, int32_t indexQuadCount);
    // The debug overlay's form: whole 20-byte interleaved vertices (see
    // GGMeshData) and 16-bit indices, replacing the separate streams.
    void setInterleavedVertices(std::span<const uint8_t> vertices, std::span<const uint16_t> indices);

    // Parameters by name; names no program reads are ignored.
    void bindTexture(const char* name, GGGraphicsTexture* texture);
    void setMatrix(const char* name, const GGMatrix4& matrix);
    void bindParameter(ShaderParameterCell* cell, const char* name);

    // Submits the whole mesh in the current pass.
    void draw();
    // Submits indices 6 × first up to 6 × last as a triangle list.
    void drawQuadRange(int32_t first, int32_t last);
    // Submits count indices from first as a triangle list; the range is cut
    // to the indices held.
    void drawIndexRange(int32_t first, int32_t count);

    // What the drawable holds, for the nodes that read it back.
    int32_t vertexCount() const { return m_vertexCount; }
    int32_t indexCount() const { return m_indexCount; }
    std::span<const float> stream(GGVertexStream stream) const;
    std::span<const uint8_t> interleavedVertices() const { return m_interleaved; }
    std::span<const uint16_t> indices() const { return m_indices; }
    GGGraphicsTexture* boundTexture() const { return m_texture.get(); }

  private:
    GGGraphicsDrawable() = default;
    bool createDrawable(int32_t pipelineKind, int32_t flags);
    float* sizeStream(GGVertexStream stream, bool present);
    void upload();
    void submit(const GGDrawRange& range);

    enum class Source : uint8_t { Default, Value, Cell };
    struct Binding {
        Source source = Source::Default;
        std::array<float, 16> value{};
        GGRef<ShaderParameterCell> cell;
    };

    GGPipelineInfo m_pipeline{};
    GGPrimitive m_primitive = GGPrimitive::TriangleList;
    bool m_indexed = false;
    std::unique_ptr<GGBackendMesh> m_mesh;
    int32_t m_vertexCount = 0;
    int32_t m_indexCount = 0;
    std::array<std::vector<float>, kVertexStreamCount> m_streams;
    std::array<bool, kVertexStreamCount> m_streamPresent{};
    std::vector<uint8_t> m_interleaved;
    std::vector<uint16_t> m_indices;
    std::array<Binding, kParameterSlotCount> m_bindings;
    GGRef<GGGraphicsTexture> m_texture;
};
