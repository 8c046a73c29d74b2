// The recording backend: textures as byte vectors, meshes as vertex copies,
// and one record per submitted draw.
#include "render/backend/null/GGNullBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Pixels sit in one zero-initialised vector, rows top-down and tightly packed: 1 byte per pixel
// for OneByte and 4 for any other format.
class NullTexture final : public GGBackendTexture {
  public:
    // When pixels is given, exactly width*height*bytes-per-pixel bytes are copied from it, so the
    // caller's buffer must hold that many. A null pointer leaves the texture all zeros.
    bool create(GGPixelFormat format, int32_t width, int32_t height, const uint8_t* pixels) override
    {
        allocate(format, width, height);
        if (pixels)
            std::copy_n(pixels, m_pixels.size(), m_pixels.begin());
        m_renderTarget = false;
        m_readable = false;
        return true;
    }
    // Render targets are always RGBA8, which is the one format beginPass's colour clear fills.
    bool createRenderTarget(int32_t width, int32_t height, bool readable) override
    {
        allocate(GGPixelFormat::RGBA8, width, height);
        m_renderTarget = true;
        m_readable = readable;
        return true;
    }
    // Keeps the format, but the pixels start again from zeros; nothing is carried over.
    bool resizeRenderTarget(int32_t width, int32_t height) override
    {
        allocate(m_format, width, height);
        return true;
    }
    void setFilter(bool minLinear, bool magLinear) override
    {
        m_minLinear = minLinear;
        m_magLinear = magLinear;
    }
    // Nothing to schedule: readPixels copies straight from memory.
    void requestReadback() override {}
    // Only level 0, and only into a span of exactly the texture's byte size. For example, a 4x2
    // RGBA8 texture needs 32 bytes.
    bool readPixels(int32_t level, std::span<uint8_t> out) override
    {
        if (level != 0 || out.size() != m_pixels.size())
            return false;
        std::copy(m_pixels.begin(), m_pixels.end(), out.begin());
        return true;
    }
    bool rowsBottomUp() const override { return false; }

    std::span<uint8_t> pixels() { return m_pixels; }

  private:
    // For example, 3x2 gives 6 bytes in OneByte and 24 in RGBA8. Any earlier contents are
    // discarded.
    void allocate(GGPixelFormat format, int32_t width, int32_t height)
    {
        m_format = format;
        m_width = width;
        m_height = height;
        const size_t bytesPerPixel = format == GGPixelFormat::OneByte ? 1 : 4;
        m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * bytesPerPixel, 0);
    }

    std::vector<uint8_t> m_pixels;
};

// Keeps a CPU copy of the last upload and hands it, with the pipeline given at creation, to the
// backend on every draw. The primitive is not kept.
class NullMesh final : public GGBackendMesh {
  public:
    NullMesh(GGNullBackend& backend, const GGPipelineInfo& pipeline)
        : m_backend(backend), m_pipeline(pipeline)
    {
    }

    // Starts from vertexCount zeroed vertices, then fills them from the interleaved bytes and from
    // each stream. Later sources overwrite earlier ones, so streams 0, 1 and 3 win over the
    // interleaved position, texcoord and colour.
    void upload(const GGMeshData& data) override
    {
        m_vertices.assign(static_cast<size_t>(data.vertexCount), GGRecordedVertex{});
        copyInterleaved(data.interleaved);
        copyStream(data.streams[0], &GGRecordedVertex::position);
        copyStream(data.streams[1], &GGRecordedVertex::texcoord);
        copyStream(data.streams[2], &GGRecordedVertex::color);
        copyStream(data.streams[3], &GGRecordedVertex::vertexColor);
        m_indices.assign(data.indices.begin(), data.indices.end());
    }

    // Indexed draws record only the indices in [first, first+count), and that range must lie
    // inside the uploaded indices. Non-indexed draws record none. Every draw records all vertices.
    void draw(const GGDrawParameters& parameters, const GGDrawRange& range) override
    {
        const std::span<const uint16_t> indices =
            range.indexed ? std::span<const uint16_t>(m_indices).subspan(static_cast<size_t>(range.first),
                                                                         static_cast<size_t>(range.count))
                          : std::span<const uint16_t>();
        m_backend.record(m_pipeline, m_vertices, indices, parameters, range);
    }

  private:
    // Colour bytes come back as the 0..1 values the shader would see.
    void copyInterleaved(std::span<const uint8_t> vertices)
    {
        // A buffer too short for vertexCount vertices is ignored as a whole, so the vertices keep
        // their previous values.
        if (vertices.size() < m_vertices.size() * kInterleavedVertexBytes)
            return;
        for (size_t i = 0; i < m_vertices.size(); ++i) {
            const uint8_t* vertex = vertices.data() + i * kInterleavedVertexBytes;
            std::memcpy(m_vertices[i].position.data(), vertex, sizeof(float) * 2);
            std::memcpy(m_vertices[i].texcoord.data(), vertex + kInterleavedTexcoordOffset,
                        sizeof(float) * 2);
            // For example, a byte of 128 becomes about 0.502.
            for (size_t channel = 0; channel < 4; ++channel)
                m_vertices[i].vertexColor[channel] =
                    static_cast<float>(vertex[kInterleavedColorOffset + channel]) / 255;
        }
    }

    // N floats per vertex; the stream must hold at least vertexCount*N of them or it is ignored.
    // For example, 3 texcoords need 6 floats. An empty stream always skips.
    template <size_t N>
    void copyStream(std::span<const float> stream, std::array<float, N> GGRecordedVertex::*member)
    {
        if (stream.size() < m_vertices.size() * N)
            return;
        for (size_t i = 0; i < m_vertices.size(); ++i)
            std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(i * N), N,
                        (m_vertices[i].*member).begin());
    }

    GGNullBackend& m_backend;
    GGPipelineInfo m_pipeline;
    std::vector<GGRecordedVertex> m_vertices;
    std::vector<uint16_t> m_indices;
};

uint8_t colorByte(float channel)
{
    return static_cast<uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255));
}

} // namespace

// Stored only so tests can read them back through deviceFlags and deviceAdapter.
bool GGNullBackend::createDevice(uint32_t debugFlags, int32_t adapter)
{
    m_deviceFlags = debugFlags;
    m_deviceAdapter = adapter;
    return true;
}

bool GGNullBackend::createCommandContext(SDL_Window*) { return true; }

// Only records the size and sizing; nothing is allocated.
bool GGNullBackend::createWindowTarget(GGIntSize size, GGWindowTargetSizing sizing)
{
    resizeWindowTarget(size, sizing);
    return true;
}

// Without a window the size is left as default-constructed.
GGIntSize GGNullBackend::windowPixelSize(SDL_Window* window) const
{
    GGIntSize size;
    if (window)
        SDL_GetWindowSizeInPixels(window, &size.width, &size.height);
    return size;
}

bool GGNullBackend::beginFrame()
{
    ++m_frameCount;
    return true;
}

bool GGNullBackend::createPipelines()
{
    m_pipelinesCreated = true;
    return true;
}

// Refuses when told to, or while another pass is open, since passes do not nest. Each accepted
// pass is recorded. A colour clear fills only RGBA8 textures. A null target (the window) and
// textures from another backend, whose pixel span is empty, get no fill.
bool GGNullBackend::beginPass(GGBackendTexture* target, const GGPassClear& clear)
{
    if (m_refusePasses || m_passOpen)
        return false;
    m_passOpen = true;
    m_target = target;
    m_passes.push_back({target, clear});
    if (target && clear.color && target->format() == GGPixelFormat::RGBA8) {
        const std::array<uint8_t, 4> rgba{colorByte(clear.color->r), colorByte(clear.color->g),
                                          colorByte(clear.color->b), colorByte(clear.color->a)};
        const std::span<uint8_t> pixels = nullTexturePixels(*target);
        // Steps whole pixels, and the bound stops before a partial one.
        for (size_t i = 0; i + 4 <= pixels.size(); i += 4)
            std::copy(rgba.begin(), rgba.end(), pixels.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return true;
}

// Draws after this record a null target until the next pass opens.
void GGNullBackend::endPass()
{
    m_passOpen = false;
    m_target = nullptr;
}

std::unique_ptr<GGBackendTexture> GGNullBackend::createTexture() { return std::make_unique<NullTexture>(); }

std::unique_ptr<GGBackendMesh> GGNullBackend::createMesh(const GGPipelineInfo& pipeline, GGPrimitive)
{
    return std::make_unique<NullMesh>(*this, pipeline);
}

// Takes a snapshot of the target, viewport and scissor as they are at draw time. For each slot
// only parameterFloatCount floats are copied; the rest stay zero. Vertices and indices are copied
// into the pools, so a draw's record stays correct after its mesh is uploaded again.
void GGNullBackend::record(const GGPipelineInfo& pipeline, std::span<const GGRecordedVertex> vertices,
                           std::span<const uint16_t> indices, const GGDrawParameters& parameters,
                           const GGDrawRange& range)
{
    GGRecordedDraw& draw = m_draws.emplace_back();
    draw.pipelineKind = pipeline.kind;
    draw.blend = pipeline.blend;
    draw.range = range;
    draw.target = m_target;
    draw.colorMap = parameters.colorMap;
    draw.viewport = m_viewport;
    draw.scissorEnabled = m_scissorEnabled;
    draw.scissor = m_scissor;
    for (size_t slot = 0; slot < draw.parameters.size(); ++slot) {
        const int count = parameterFloatCount(static_cast<GGParameterSlot>(slot));
        std::copy_n(parameters.values[slot], count, draw.parameters[slot].begin());
    }
    // Offsets are read before the inserts, so each one is where this draw's data begins.
    draw.firstVertex = static_cast<int32_t>(m_vertexPool.size());
    draw.vertexCount = static_cast<int32_t>(vertices.size());
    m_vertexPool.insert(m_vertexPool.end(), vertices.begin(), vertices.end());
    draw.firstIndex = static_cast<int32_t>(m_indexPool.size());
    draw.indexCount = static_cast<int32_t>(indices.size());
    m_indexPool.insert(m_indexPool.end(), indices.begin(), indices.end());
}

// The span points into the pool, so it dangles after a later record grows the pool or after
// clearRecording.
std::span<const GGRecordedVertex> GGNullBackend::vertices(const GGRecordedDraw& draw) const
{
    return std::span<const GGRecordedVertex>(m_vertexPool)
        .subspan(static_cast<size_t>(draw.firstVertex), static_cast<size_t>(draw.vertexCount));
}

std::span<const uint16_t> GGNullBackend::indices(const GGRecordedDraw& draw) const
{
    return std::span<const uint16_t>(m_indexPool)
        .subspan(static_cast<size_t>(draw.firstIndex), static_cast<size_t>(draw.indexCount));
}

// Leaves the frame count, viewport, scissor and any open pass untouched; the vectors keep their
// capacity.
void GGNullBackend::clearRecording()
{
    m_draws.clear();
    m_passes.clear();
    m_vertexPool.clear();
    m_indexPool.clear();
}

// Textures created by another backend get an empty span.
std::span<uint8_t> nullTexturePixels(GGBackendTexture& texture)
{
    auto* nullTexture = dynamic_cast<NullTexture*>(&texture);
    return nullTexture ? nullTexture->pixels() : std::span<uint8_t>();
}
