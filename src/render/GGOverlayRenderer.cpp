// The overlay's frame: projection with y running down, per-command meshes
// by texture (textured with a one-byte mask, or plain vertex colour), and
// clip rectangles turned into scissors counted from the framebuffer's
// bottom.
#include "render/GGOverlayRenderer.h"

#include "render/GGGraphicsContext.h"
#include "render/TransformStack.h"

#include <imgui/imgui.h>

#include <cstddef>
#include <span>

namespace {

// The mesh receives the overlay's vertex buffer as raw bytes, so ImDrawVert must match the
// interleaved stream exactly in size and in the offsets of its texcoord and colour; any mismatch
// stops the build rather than drawing garbage.
static_assert(sizeof(ImDrawVert) == kInterleavedVertexBytes &&
                  offsetof(ImDrawVert, uv) == kInterleavedTexcoordOffset &&
                  offsetof(ImDrawVert, col) == kInterleavedColorOffset,
              "the overlay's vertices must match the interleaved stream");
// The index span handed to setInterleavedVertices is read as uint16_t, so ImDrawIdx must be 16
// bits wide.
static_assert(sizeof(ImDrawIdx) == sizeof(uint16_t), "the overlay must use 16-bit indices");

// A list's mesh of the kind, its vertices written on first use each frame.
GGGraphicsDrawable* meshFor(GGRef<GGGraphicsDrawable>& mesh, bool& filled, int32_t kind,
                            const ImDrawList& list, const GGMatrix4& projection)
{
    // The mesh is made once per list and kind and then kept in m_lists across frames.
    if (!mesh)
        mesh = GGRef<GGGraphicsDrawable>::adopt(GGGraphicsDrawable::make(kind, kDrawableIndexed));
    if (!mesh)
        return nullptr;
    // The flag starts false for each list each frame, so the vertices, indices and projection are
    // uploaded once per list per frame however many commands share the mesh; later commands only
    // pick an index range.
    if (!filled) {
        const auto* vertices = reinterpret_cast<const uint8_t*>(list.VtxBuffer.Data);
        mesh->setInterleavedVertices(
            std::span<const uint8_t>(vertices, static_cast<size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert)),
            std::span<const uint16_t>(list.IdxBuffer.Data, static_cast<size_t>(list.IdxBuffer.Size)));
        mesh->setMatrix("modelViewProj", projection);
        filled = true;
    }
    return mesh.get();
}

} // namespace

// The atlas is stored only after createAlpha8 succeeds, so a failed call returns null and keeps
// any earlier atlas.
GGGraphicsTexture* GGOverlayRenderer::createFontAtlas(const uint8_t* pixels, int32_t width, int32_t height)
{
    GGRef<GGGraphicsTexture> atlas = GGRef<GGGraphicsTexture>::adopt(GGGraphicsTexture::make());
    if (!atlas || !atlas->createAlpha8(pixels, width, height))
        return nullptr;
    m_fontAtlas = atlas;
    return m_fontAtlas.get();
}

void GGOverlayRenderer::draw(const ImDrawData& data)
{
    const float width = data.DisplaySize.x;
    const float height = data.DisplaySize.y;
    // The framebuffer height is needed later to flip clip rectangles into scissors counted from
    // the bottom.
    const float framebufferHeight = height * data.FramebufferScale.y;
    if (width <= 0 || height <= 0 || width * data.FramebufferScale.x <= 0 || framebufferHeight <= 0)
        return;
    GGGraphicsRenderer& renderer = graphicsContext().renderer();
    if (!renderer.beginPass(nullptr))
        return;
    TransformStack& stack = transformStack();
    stack.setProjection(0, height, width, 0);
    const GGMatrix4 projection = stack.projection();
    // The list of meshes only grows, so a frame with fewer lists keeps the meshes of the missing
    // ones for when they return.
    if (m_lists.size() < static_cast<size_t>(data.CmdListsCount))
        m_lists.resize(static_cast<size_t>(data.CmdListsCount));
    for (int n = 0; n < data.CmdListsCount; ++n) {
        const ImDrawList& list = *data.CmdLists[n];
        ListMeshes& meshes = m_lists[static_cast<size_t>(n)];
        bool texturedFilled = false;
        bool coloredFilled = false;
        // Each command uses the next ElemCount indices of its list, so firstIndex advances on
        // every path, callbacks included.
        int32_t firstIndex = 0;
        for (const ImDrawCmd& command : list.CmdBuffer) {
            const auto count = static_cast<int32_t>(command.ElemCount);
            if (command.UserCallback) {
                // The reset request is a marker, not a function: every
                // command below sets all of its own state anyway.
                if (command.UserCallback != ImDrawCallback_ResetRenderState)
                    command.UserCallback(&list, &command);
                firstIndex += count;
                continue;
            }
            // A null texture id selects the plain vertex-colour mesh; any other id is taken as a
            // texture pointer, such as the font atlas.
            auto* texture = static_cast<GGGraphicsTexture*>(command.GetTexID());
            GGGraphicsDrawable* mesh =
                texture ? meshFor(meshes.textured, texturedFilled, kPipelineOverlayTextured, list, projection)
                        : meshFor(meshes.colored, coloredFilled, kPipelineOverlayColored, list, projection);
            if (mesh) {
                mesh->bindTexture("colorMap", texture);
                const ImVec4& clip = command.ClipRect;
                // Clip (10, 20, 110, 70) on a framebuffer 600 high gives a scissor at x 10, y 600
                // − 70 = 530, 100 wide and 50 high.
                renderer.setScissor(
                    true, static_cast<int32_t>(clip.x), static_cast<int32_t>(framebufferHeight - clip.w),
                    static_cast<int32_t>(clip.z - clip.x), static_cast<int32_t>(clip.w - clip.y));
                mesh->drawIndexRange(firstIndex, count);
            }
            firstIndex += count;
        }
    }
    // Only reached after beginPass succeeded, so each pass begun here is ended.
    renderer.endPass();
}
