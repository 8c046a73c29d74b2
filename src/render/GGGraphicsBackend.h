// The fixed interface a GPU backend implements behind the device, renderer,
// textures and drawables. The engine classes keep the state the engine
// reads back (sizes, viewport, scissor, vertex data, parameter tables); a
// backend only turns it into GPU work. Two backends exist: OpenGL 3.3 and a
// null backend that records what it is given.
#pragma once

#include "core/GGGeometry.h"
#include "render/GGPipeline.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct SDL_Window;

// Pixel formats as the texture queries number them.
enum class GGPixelFormat : int32_t {
    Other = 0,
    OneByte = 1,
    RGBA8 = 2,
};

struct GGIntRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const GGIntRect&) const = default;
};

struct GGIntSize {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const GGIntSize&) const = default;
};

enum class GGPrimitive : int32_t { TriangleList, TriangleStrip, LineStrip, LineList };

// A window target either follows the window's size or keeps a size of its
// own; the second is stretched over the whole window when a frame is
// presented, as a swap chain with buffers of another size is shown.
enum class GGWindowTargetSizing { FollowsWindow, Fixed };

// Clears a pass performs; absent values are not cleared.
struct GGPassClear {
    std::optional<GGColor> color;
    std::optional<float> depth;
    std::optional<int32_t> stencil;
};

class GGBackendTexture {
  public:
    virtual ~GGBackendTexture() = default;

    // Allocates storage of the format and size and fills it from pixels
    // (rows top-down, pitch width × bytes per pixel) or leaves it undefined
    // when pixels is null.
    [[nodiscard]] virtual bool create(GGPixelFormat format, int32_t width, int32_t height,
                                      const uint8_t* pixels) = 0;
    // An RGBA8 texture that passes can draw into.
    [[nodiscard]] virtual bool createRenderTarget(int32_t width, int32_t height, bool readable) = 0;
    [[nodiscard]] virtual bool resizeRenderTarget(int32_t width, int32_t height) = 0;
    virtual void setFilter(bool minLinear, bool magLinear) = 0;
    virtual void requestReadback() = 0;
    // Copies mip level's RGBA8 pixels, in storage row order, into out
    // (levelWidth × levelHeight × 4 bytes); waits for pending GPU work.
    [[nodiscard]] virtual bool readPixels(int32_t level, std::span<uint8_t> out) = 0;

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    GGPixelFormat format() const { return m_format; }
    bool isRenderTarget() const { return m_renderTarget; }
    bool isReadable() const { return m_readable; }
    bool minLinear() const { return m_minLinear; }
    bool magLinear() const { return m_magLinear; }
    // Rows of a render target are stored bottom row first.
    virtual bool rowsBottomUp() const = 0;

  protected:
    int32_t m_width = 0;
    int32_t m_height = 0;
    GGPixelFormat m_format = GGPixelFormat::Other;
    bool m_renderTarget = false;
    bool m_readable = false;
    bool m_minLinear = false;
    bool m_magLinear = false;
};

// The debug overlay's vertices come as one interleaved stream instead:
// "position" 2 floats at byte 0, "texcoord" 2 floats at 8, "vtxcolor" 4
// bytes normalised to 0..1 at 16.
constexpr size_t kInterleavedVertexBytes = 20;
constexpr size_t kInterleavedTexcoordOffset = 8;
constexpr size_t kInterleavedColorOffset = 16;

// The vertex data of a drawable as it was last unlocked. Absent streams
// have empty spans; with interleaved vertices every stream is absent.
struct GGMeshData {
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    std::array<std::span<const float>, kVertexStreamCount> streams;
    std::span<const uint8_t> interleaved;
    std::span<const uint16_t> indices;
};

// The resolved parameter table of one draw: 16 floats per value slot (the
// bound cell's, the set value or the declared default) and the texture
// bound to "colorMap".
struct GGDrawParameters {
    std::array<const float*, kParameterSlotCount> values{};
    GGBackendTexture* colorMap = nullptr;
};

// What one submission draws: indexed ranges count indices, others vertices.
struct GGDrawRange {
    GGPrimitive primitive = GGPrimitive::TriangleList;
    bool indexed = false;
    int32_t first = 0;
    int32_t count = 0;
};

class GGBackendMesh {
  public:
    virtual ~GGBackendMesh() = default;
    virtual void upload(const GGMeshData& data) = 0;
    virtual void draw(const GGDrawParameters& parameters, const GGDrawRange& range) = 0;
};

class GGGraphicsBackend {
  public:
    virtual ~GGGraphicsBackend() = default;

    // The name failure messages print ("OpenGL 3.3").
    virtual const char* rendererName() const = 0;
    // SDL window flags the window must be created with.
    virtual uint32_t windowFlags() const = 0;
    virtual std::vector<std::string> adapterDescriptions() const = 0;
    // adapter is a position in adapterDescriptions, or -1 for the system's
    // default. Debug flags: 1 debug layer, 4 verbose, 8 software rasteriser.
    [[nodiscard]] virtual bool createDevice(uint32_t debugFlags, int32_t adapter) = 0;
    [[nodiscard]] virtual bool createCommandContext(SDL_Window* window) = 0;
    [[nodiscard]] virtual bool createWindowTarget(GGIntSize size, GGWindowTargetSizing sizing) = 0;
    virtual void resizeWindowTarget(GGIntSize size, GGWindowTargetSizing sizing) = 0;
    // The window's drawable size in pixels.
    virtual GGIntSize windowPixelSize(SDL_Window* window) const = 0;
    // The window's picture as the next present shows it (a fixed-size target
    // already stretched), RGBA8 rows top-down, size.width × size.height × 4
    // bytes with size the window's pixel size. Called outside a pass.
    [[nodiscard]] virtual bool readWindowPixels(GGIntSize size, std::span<uint8_t> out) = 0;
    virtual bool isWindowDrawable() const = 0;
    virtual bool beginFrame() = 0;
    virtual void endFrame() = 0;
    virtual void setVsync(bool on) = 0;
    [[nodiscard]] virtual bool createPipelines() = 0;

    // target null is the window target. The renderer sets viewport and
    // scissor right after.
    [[nodiscard]] virtual bool beginPass(GGBackendTexture* target, const GGPassClear& clear) = 0;
    virtual void endPass() = 0;
    virtual void setViewport(const GGIntRect& viewport) = 0;
    virtual void setScissor(bool enabled, const GGIntRect& rect) = 0;

    virtual std::unique_ptr<GGBackendTexture> createTexture() = 0;
    virtual std::unique_ptr<GGBackendMesh> createMesh(const GGPipelineInfo& pipeline,
                                                      GGPrimitive primitive) = 0;
};

enum class GGBackendKind { OpenGL, Null };

std::unique_ptr<GGGraphicsBackend> makeGraphicsBackend(GGBackendKind kind);
