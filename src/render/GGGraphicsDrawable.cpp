// Drawables: vertex data kept on the CPU side, the parameter table resolved
// per draw from bindings held per slot, and submission to the backend mesh.
#include "render/GGGraphicsDrawable.h"

#include "render/GGGraphicsContext.h"

#include <algorithm>
#include <cassert>

namespace {

// Pairs one creation flag bit with the primitive it selects.
struct PrimitiveFlag {
    int32_t flag;
    GGPrimitive primitive;
};

// Tested in this order; no flag gives a triangle list.
constexpr std::array kPrimitiveFlags{
    PrimitiveFlag{kDrawableLineList, GGPrimitive::LineList},
    PrimitiveFlag{kDrawableLineStrip, GGPrimitive::LineStrip},
    PrimitiveFlag{kDrawableTriangleStrip, GGPrimitive::TriangleStrip},
};

// Two triangles of three indices each per quad, over four shared corners.
constexpr int32_t kIndicesPerQuad = 6;
constexpr int32_t kVerticesPerQuad = 4;

// The enum value doubles as the index into m_streams, m_streamPresent and kStreamWidth.
constexpr size_t streamIndex(GGVertexStream stream) { return static_cast<size_t>(stream); }

} // namespace

// On failure the only reference is released and nullptr returned; on success the caller owns the
// +1 reference, as buildSolidRect's adopt shows.
GGGraphicsDrawable* GGGraphicsDrawable::make(int32_t pipelineKind, int32_t flags)
{
    auto* drawable = new GGGraphicsDrawable();
    if (!drawable->createDrawable(pipelineKind, flags)) {
        release(drawable);
        return nullptr;
    }
    return drawable;
}

GGGraphicsDrawable::~GGGraphicsDrawable() = default;

bool GGGraphicsDrawable::createDrawable(int32_t pipelineKind, int32_t flags)
{
    m_pipeline = pipelineInfo(pipelineKind);
    m_primitive = GGPrimitive::TriangleList;
    // The first matching entry wins, so flags 12 (line strip and line list both set) give a line
    // list.
    for (const PrimitiveFlag& entry : kPrimitiveFlags) {
        if ((flags & entry.flag) != 0) {
            m_primitive = entry.primitive;
            break;
        }
    }
    // Recorded for isIndexed; draw() chooses indexed submission from m_indexCount instead.
    m_indexed = (flags & kDrawableIndexed) != 0;
    // Goes through the process-wide context, which graphicsContext() creates with OpenGL if none
    // exists yet.
    m_mesh = graphicsContext().backend().createMesh(m_pipeline, m_primitive);
    return m_mesh != nullptr;
}

// Absent streams are emptied so upload() skips them and stream() returns an empty span; present
// ones hold vertexCount times the stream's width, e.g. 4 vertices of 2-float positions give 8
// floats.
float* GGGraphicsDrawable::sizeStream(GGVertexStream stream, bool present)
{
    const size_t index = streamIndex(stream);
    m_streamPresent[index] = present;
    if (!present) {
        m_streams[index].clear();
        return nullptr;
    }
    m_streams[index].resize(static_cast<size_t>(m_vertexCount) * kStreamWidth[index]);
    return m_streams[index].data();
}

GGVertexView GGGraphicsDrawable::lockVertices(int32_t flags, int32_t vertexCount, int32_t indexCount)
{
    // Negative counts become zero rather than wrapping when cast to size_t below.
    m_vertexCount = std::max(vertexCount, 0);
    m_indexCount = std::max(indexCount, 0);
    GGVertexView view;
    view.vertexCount = m_vertexCount;
    view.indexCount = m_indexCount;
    view.position = sizeStream(GGVertexStream::Position, true);
    view.texcoord = sizeStream(GGVertexStream::Texcoord, (flags & kLockTexcoord) != 0);
    view.color = sizeStream(GGVertexStream::Color, (flags & kLockColor) != 0);
    // The per-vertex colour stream is always dropped here; setQuadBatch sizes it again after
    // locking.
    sizeStream(GGVertexStream::VertexColor, false);
    // Separate streams and the interleaved form exclude each other, so a lock discards interleaved
    // data left by setInterleavedVertices.
    m_interleaved.clear();
    m_indices.resize(static_cast<size_t>(m_indexCount));
    view.indices = m_indexCount > 0 ? m_indices.data() : nullptr;
    return view;
}

// The view is not read: upload() sends whatever the drawable holds, which is where the view's
// pointers wrote.
void GGGraphicsDrawable::unlockVertices(const GGVertexView&) { upload(); }

// Positions are two floats per vertex, so vertex 3 writes floats 6 and 7; the assert checks the
// range only in debug builds.
void GGGraphicsDrawable::setVertex(const GGVertexView& view, int32_t i, float x, float y)
{
    assert(i >= 0 && i < view.vertexCount && "vertex index outside the locked range");
    view.position[i * 2] = x;
    view.position[i * 2 + 1] = y;
}

void GGGraphicsDrawable::upload()
{
    GGMeshData data;
    data.vertexCount = m_vertexCount;
    data.indexCount = m_indexCount;
    for (size_t i = 0; i < m_streams.size(); ++i) {
        if (m_streamPresent[i])
            data.streams[i] = m_streams[i];
    }
    data.interleaved = m_interleaved;
    data.indices = m_indices;
    m_mesh->upload(data);
}

std::span<const float> GGGraphicsDrawable::stream(GGVertexStream stream) const
{
    return m_streams[streamIndex(stream)];
}

// Eight floats per quad are four two-float vertices; quadCount 3 copies 24 floats into 12
// vertices. The index count comes from indices, not from quadCount.
void GGGraphicsDrawable::setQuads(std::span<const float> positions, std::span<const float> texcoords,
                                  int32_t quadCount, std::span<const uint16_t> indices)
{
    const auto floats = static_cast<size_t>(std::max(quadCount, 0)) * 8;
    assert(positions.size() >= floats && texcoords.size() >= floats &&
           "quad arrays shorter than the quad count");
    const GGVertexView view =
        lockVertices(kLockTexcoord, quadCount * kVerticesPerQuad, static_cast<int32_t>(indices.size()));
    std::copy_n(positions.begin(), floats, view.position);
    std::copy_n(texcoords.begin(), floats, view.texcoord);
    std::copy(indices.begin(), indices.end(), m_indices.begin());
    unlockVertices(view);
}

void GGGraphicsDrawable::setFullScreenQuad(GGFlipV flipV)
{
    // Corners in order top-left, top-right, bottom-left, bottom-right in clip space with y up, and
    // texture v 0 at the top unless flipped.
    static constexpr std::array<float, 8> kPositions{-1, 1, 1, 1, -1, -1, 1, -1};
    static constexpr std::array<float, 8> kTexcoords{0, 0, 1, 0, 0, 1, 1, 1};
    static constexpr std::array<float, 8> kFlippedTexcoords{0, 1, 1, 1, 0, 0, 1, 0};
    // No indices are passed, so indexCount is 0 and draw() submits the four vertices unindexed.
    setQuads(kPositions, flipV == GGFlipV::Yes ? kFlippedTexcoords : kTexcoords, 1);
}

// indexQuadCount sets the indices independently of quadCount; 10 quads with indexQuadCount 10 lock
// 40 vertices and 60 indices.
void GGGraphicsDrawable::setQuadBatch(const GGQuadBatch& batch, int32_t indexQuadCount)
{
    const auto quads = static_cast<size_t>(std::max(batch.quadCount, 0));
    const auto indexCount = static_cast<size_t>(std::max(indexQuadCount, 0)) * kIndicesPerQuad;
    assert(batch.positions.size() >= quads * 8 && batch.texcoords.size() >= quads * 8 &&
           batch.colors.size() >= quads * 16 && batch.indices.size() >= indexCount &&
           "quad batch arrays too short");
    const GGVertexView view = lockVertices(kLockTexcoord, static_cast<int32_t>(quads) * kVerticesPerQuad,
                                           static_cast<int32_t>(indexCount));
    std::copy_n(batch.positions.begin(), quads * 8, view.position);
    std::copy_n(batch.texcoords.begin(), quads * 8, view.texcoord);
    // Must follow lockVertices, which drops this stream.
    float* colors = sizeStream(GGVertexStream::VertexColor, true);
    std::copy_n(batch.colors.begin(), quads * 16, colors);
    std::copy_n(batch.indices.begin(), indexCount, m_indices.begin());
    unlockVertices(view);
}

void GGGraphicsDrawable::setInterleavedVertices(std::span<const uint8_t> vertices,
                                                std::span<const uint16_t> indices)
{
    // A trailing partial vertex is ignored: with 20-byte vertices, 45 bytes give 2 vertices and
    // only the first 40 bytes are kept.
    const size_t vertexCount = vertices.size() / kInterleavedVertexBytes;
    m_vertexCount = static_cast<int32_t>(vertexCount);
    m_indexCount = static_cast<int32_t>(indices.size());
    for (size_t i = 0; i < m_streams.size(); ++i) {
        m_streamPresent[i] = false;
        m_streams[i].clear();
    }
    const std::span<const uint8_t> whole = vertices.first(vertexCount * kInterleavedVertexBytes);
    m_interleaved.assign(whole.begin(), whole.end());
    m_indices.assign(indices.begin(), indices.end());
    upload();
}

void GGGraphicsDrawable::bindTexture(const char* name, GGGraphicsTexture* texture)
{
    // Only the name resolving to the colour-map slot is kept, and the drawable holds its own
    // reference to the texture.
    if (parameterSlotForName(name) == GGParameterSlot::ColorMap)
        m_texture = GGRef<GGGraphicsTexture>::retain(texture);
}

void GGGraphicsDrawable::setMatrix(const char* name, const GGMatrix4& matrix)
{
    const GGParameterSlot slot = parameterSlotForName(name);
    // Unknown names and slots that are not 4×4 matrices are ignored.
    if (slot == GGParameterSlot::Count ||
        kParameterInfo[static_cast<int>(slot)].type != GGParameterType::Float4x4)
        return;
    Binding& binding = m_bindings[static_cast<size_t>(slot)];
    binding.source = Source::Value;
    std::copy_n(matrix.data(), 16, binding.value.begin());
    // Releases any cell bound before; the slot now reads the stored value.
    binding.cell = nullptr;
}

void GGGraphicsDrawable::bindParameter(ShaderParameterCell* cell, const char* name)
{
    const GGParameterSlot slot = parameterSlotForName(name);
    // The colour map is set only through bindTexture.
    if (slot == GGParameterSlot::Count || slot == GGParameterSlot::ColorMap)
        return;
    Binding& binding = m_bindings[static_cast<size_t>(slot)];
    binding.cell = GGRef<ShaderParameterCell>::retain(cell);
    // A null cell returns the slot to its default value.
    binding.source = cell ? Source::Cell : Source::Default;
}

// Parameters are resolved at every submit, so new values written into a bound cell reach the next
// draw without rebinding.
void GGGraphicsDrawable::submit(const GGDrawRange& range)
{
    GGDrawParameters parameters;
    for (size_t slot = 0; slot < m_bindings.size(); ++slot) {
        const Binding& binding = m_bindings[slot];
        switch (binding.source) {
        case Source::Cell: parameters.values[slot] = binding.cell->values().data(); break;
        case Source::Value: parameters.values[slot] = binding.value.data(); break;
        case Source::Default:
            parameters.values[slot] = parameterDefault(static_cast<GGParameterSlot>(slot)).data();
            break;
        }
    }
    parameters.colorMap = m_texture ? m_texture->backendTexture() : nullptr;
    m_mesh->draw(parameters, range);
}

void GGGraphicsDrawable::draw()
{
    // Any indices make the draw indexed and count indices; otherwise it counts vertices, always
    // from 0.
    const bool indexed = m_indexCount > 0;
    submit({m_primitive, indexed, 0, indexed ? m_indexCount : m_vertexCount});
}

void GGGraphicsDrawable::drawQuadRange(int32_t first, int32_t last)
{
    // First 2 and last 5 give indices 12 to 30, 18 of them; last before first yields a negative
    // count that drawIndexRange turns into an empty range.
    drawIndexRange(first * kIndicesPerQuad, (last - first) * kIndicesPerQuad);
}

void GGGraphicsDrawable::drawIndexRange(int32_t first, int32_t count)
{
    // With 60 indices, first 54 and count 12 give begin 54 and end 60, so 6 indices are drawn; the
    // primitive is a triangle list whatever the drawable was created with.
    const int32_t begin = std::clamp(first, 0, m_indexCount);
    const int32_t end = std::clamp(first + count, begin, m_indexCount);
    submit({GGPrimitive::TriangleList, true, begin, end - begin});
}
