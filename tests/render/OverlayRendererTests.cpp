// The debug overlay's frame on the recording backend: each command becomes
// one draw of its list's interleaved vertices with its own kind, texture,
// scissor and index range; callbacks run instead of drawing; an empty
// display draws nothing.
#include "NullGraphics.h"

#include "render/GGOverlayRenderer.h"

#include <gtest/gtest.h>
#include <imgui/imgui.h>

#include <array>
#include <vector>

namespace {

// Each test gets a fresh overlay renderer on the recording backend that the base fixture sets up.
class OverlayRenderer : public NullGraphicsTest {
  protected:
    // A frame of the lists on a display of the size and pixel scale.
    static ImDrawData frame(std::vector<ImDrawList*>& lists, ImVec2 displaySize, ImVec2 scale)
    {
        // The frame is marked valid and its lists point into the caller's vector, so that vector
        // has to outlive the draw call.
        ImDrawData data;
        data.Valid = true;
        data.CmdLists = lists.data();
        data.CmdListsCount = static_cast<int>(lists.size());
        data.DisplaySize = displaySize;
        data.FramebufferScale = scale;
        return data;
    }

    // Each command consumes count indices of its list in buffer order; a callback command with
    // count 0 consumes none.
    static void addCommand(ImDrawList& list, ImVec4 clip, GGGraphicsTexture* texture, unsigned int count,
                           ImDrawCallback callback = nullptr)
    {
        ImDrawCmd command;
        command.ClipRect = clip;
        command.TextureId = texture;
        command.ElemCount = count;
        command.UserCallback = callback;
        list.CmdBuffer.push_back(command);
    }

    // Indices refer to the list's own vertices, starting from 0 in each list.
    static void addTriangles(ImDrawList& list, std::initializer_list<ImDrawVert> vertices,
                             std::initializer_list<ImDrawIdx> indices)
    {
        for (const ImDrawVert& vertex : vertices)
            list.VtxBuffer.push_back(vertex);
        for (const ImDrawIdx index : indices)
            list.IdxBuffer.push_back(index);
    }

    GGOverlayRenderer m_overlay;
};

// A point of the display (y down) through a recorded "modelViewProj".
std::array<float, 2> clipPoint(const GGRecordedDraw& draw, float x, float y)
{
    // The matrix is applied to the row vector (x, y, 0, 1): elements 0, 4 and 12 give clip x, and
    // 1, 5 and 13 give clip y.
    const std::span<const float, 16> m = draw.parameter(GGParameterSlot::ModelViewProj);
    return {x * m[0] + y * m[4] + m[12], x * m[1] + y * m[5] + m[13]};
}

} // namespace

TEST_F(OverlayRenderer, DrawsEachCommandWithItsMeshScissorAndIndexRange)
{
    // The window is 200 square; the display of 200 × 100 at scale (1, 2) also covers 200 rows.
    attachWindow({200, 200});
    const std::array<uint8_t, 4> atlasPixels{0, 64, 128, 255};
    GGGraphicsTexture* atlas = m_overlay.createFontAtlas(atlasPixels.data(), 2, 2);
    ASSERT_NE(atlas, nullptr);

    ImDrawList first(nullptr);
    // Four vertices and nine indices: the first command takes six of them and the second the last
    // three, so the second draw's range starts at 6.
    addTriangles(first,
                 {{{0, 0}, {0, 0}, IM_COL32(255, 0, 0, 255)},
                  {{100, 0}, {1, 0}, IM_COL32(0, 255, 0, 128)},
                  {{0, 50}, {0, 1}, IM_COL32(0, 0, 255, 0)},
                  {{100, 50}, {1, 1}, IM_COL32(51, 102, 153, 204)}},
                 {0, 1, 2, 2, 1, 3, 3, 2, 0});
    addCommand(first, {10, 20, 110, 70}, atlas, 6);
    addCommand(first, {0, 0, 50, 40}, nullptr, 3);
    ImDrawList second(nullptr);
    addTriangles(second,
                 {{{7, 8}, {0.5f, 0.25f}, IM_COL32(1, 2, 3, 4)}, {{9, 8}, {1, 1}, 0}, {{7, 9}, {0, 0}, 0}},
                 {2, 1, 0});
    addCommand(second, {1.5f, 2.5f, 3.5f, 4.5f}, atlas, 3);
    std::vector<ImDrawList*> lists{&first, &second};
    // First clip rectangle: x 10, width 110 − 10 = 100, row 200 − 70 = 130 and height 70 − 20 =
    // 50. The fractional one truncates to x 1, width 2 and row 195 from 200 − 4.5.
    m_overlay.draw(frame(lists, {200, 100}, {1, 2}));

    // Every command of both lists goes into one pass onto the window (a null target), which does
    // not clear colour and is closed again once draw returns.
    ASSERT_EQ(backend().passes().size(), 1u);
    EXPECT_EQ(backend().passes()[0].target, nullptr);
    EXPECT_FALSE(backend().passes()[0].clear.color.has_value());
    EXPECT_FALSE(renderer().isPassOpen());
    ASSERT_EQ(backend().draws().size(), 3u);
    const struct {
        const char* name;
        int32_t kind;
        const GGBackendTexture* texture;
        GGIntRect scissor;
        int32_t firstIndex;
        std::vector<uint16_t> indices;
    } expected[] = {
        // Scissor rows count up from a framebuffer 200 pixels high.
        {"textured command",
         kPipelineOverlayTextured,
         atlas->backendTexture(),
         {10, 130, 100, 50},
         0,
         {0, 1, 2, 2, 1, 3}},
        {"untextured command after it", kPipelineOverlayColored, nullptr, {0, 160, 50, 40}, 6, {3, 2, 0}},
        {"second list, truncated clip",
         kPipelineOverlayTextured,
         atlas->backendTexture(),
         {1, 195, 2, 2},
         0,
         {2, 1, 0}},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        const GGRecordedDraw& draw = backend().draws()[i];
        EXPECT_EQ(draw.pipelineKind, expected[i].kind);
        EXPECT_EQ(draw.colorMap, expected[i].texture);
        EXPECT_TRUE(draw.scissorEnabled);
        EXPECT_EQ(draw.scissor, expected[i].scissor);
        EXPECT_EQ(draw.range.primitive, GGPrimitive::TriangleList);
        EXPECT_TRUE(draw.range.indexed);
        EXPECT_EQ(draw.range.first, expected[i].firstIndex);
        const std::span<const uint16_t> indices = backend().indices(draw);
        EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()), expected[i].indices);
        // The display's corners land on clip space's, y running down.
        const struct {
            float x;
            float y;
            std::array<float, 2> clip;
        } corners[] = {{0, 0, {-1, 1}}, {200, 100, {1, -1}}, {50, 75, {-0.5f, -0.5f}}};
        // Display point (50, 75) maps to x = 50 / 100 − 1 = −0.5 and y = 1 − 75 / 50 = −0.5.
        for (const auto& corner : corners) {
            const std::array<float, 2> clip = clipPoint(draw, corner.x, corner.y);
            EXPECT_FLOAT_EQ(clip[0], corner.clip[0]) << corner.x << ", " << corner.y;
            EXPECT_FLOAT_EQ(clip[1], corner.clip[1]) << corner.x << ", " << corner.y;
        }
    }

    // The interleaved vertices arrive whole, colour bytes as 0..1.
    const std::span<const GGRecordedVertex> vertices = backend().vertices(backend().draws()[0]);
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[3].position, (std::array<float, 2>{100, 50}));
    EXPECT_EQ(vertices[3].texcoord, (std::array<float, 2>{1, 1}));
    // Colour bytes are divided by 255: 51, 102, 153 and 204 become 0.2, 0.4, 0.6 and 0.8.
    EXPECT_EQ(vertices[3].vertexColor, (std::array<float, 4>{0.2f, 0.4f, 0.6f, 0.8f}));
    // The third draw belongs to the second list and sees only that list's three vertices.
    const std::span<const GGRecordedVertex> secondVertices = backend().vertices(backend().draws()[2]);
    ASSERT_EQ(secondVertices.size(), 3u);
    EXPECT_EQ(secondVertices[0].position, (std::array<float, 2>{7, 8}));
    EXPECT_EQ(secondVertices[0].texcoord, (std::array<float, 2>{0.5f, 0.25f}));
}

namespace {

// The callback type carries no context, so the commands it receives are gathered in a global,
// cleared at the start of the test.
std::vector<const ImDrawCmd*> g_callbacks;

void recordCallback(const ImDrawList*, const ImDrawCmd* command) { g_callbacks.push_back(command); }

} // namespace

TEST_F(OverlayRenderer, CallbacksRunInsteadOfDrawingAndTheResetMarkerIsNotCalled)
{
    attachWindow({64, 64});
    g_callbacks.clear();
    ImDrawList list(nullptr);
    // Six indices for the two plain commands of three each; the callback and reset commands
    // between them use none.
    addTriangles(list, {{{0, 0}, {0, 0}, 0}, {{1, 0}, {0, 0}, 0}, {{0, 1}, {0, 0}, 0}}, {0, 1, 2, 2, 1, 0});
    addCommand(list, {0, 0, 64, 64}, nullptr, 3);
    addCommand(list, {0, 0, 64, 64}, nullptr, 0, recordCallback);
    addCommand(list, {0, 0, 64, 64}, nullptr, 0, ImDrawCallback_ResetRenderState);
    addCommand(list, {0, 0, 64, 64}, nullptr, 3);
    std::vector<ImDrawList*> lists{&list};
    m_overlay.draw(frame(lists, {64, 64}, {1, 1}));
    // Only the user callback is called; the reset marker is skipped, and neither becomes a draw.
    EXPECT_EQ(g_callbacks, (std::vector<const ImDrawCmd*>{&list.CmdBuffer[1]}));
    ASSERT_EQ(backend().draws().size(), 2u);
    // The second draw starts at index 3 because the two commands with no elements advance nothing.
    EXPECT_EQ(backend().draws()[1].range.first, 3);
    EXPECT_EQ(backend().draws()[1].range.count, 3);
}

TEST_F(OverlayRenderer, EmptyDisplayOrRefusedPassDrawsNothing)
{
    attachWindow({64, 64});
    ImDrawList list(nullptr);
    addTriangles(list, {{{0, 0}, {0, 0}, 0}, {{1, 0}, {0, 0}, 0}, {{0, 1}, {0, 0}, 0}}, {0, 1, 2});
    addCommand(list, {0, 0, 64, 64}, nullptr, 3);
    std::vector<ImDrawList*> lists{&list};
    // A zero display size or framebuffer scale on either axis leaves nothing to draw, so no pass
    // is even opened; a refused pass gives no draws either.
    const struct {
        const char* name;
        ImVec2 size;
        ImVec2 scale;
        bool refusePasses;
    } cases[] = {
        {"no width", {0, 64}, {1, 1}, false},
        {"no height", {64, 0}, {1, 1}, false},
        {"no horizontal pixels", {64, 64}, {0, 1}, false},
        {"no vertical pixels", {64, 64}, {1, 0}, false},
        {"pass refused", {64, 64}, {1, 1}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for every case, so only the last case draws against a refusing backend.
        backend().setRefusePasses(c.refusePasses);
        m_overlay.draw(frame(lists, c.size, c.scale));
        EXPECT_TRUE(backend().passes().empty());
        EXPECT_TRUE(backend().draws().empty());
    }
}

TEST_F(OverlayRenderer, FontAtlasIsAOneByteTextureOfTheGivenPixels)
{
    const std::array<uint8_t, 6> pixels{0, 1, 2, 253, 254, 255};
    // A 3 × 2 atlas of one byte per pixel; the renderer keeps it as its font atlas, and the
    // backend stores the bytes unchanged.
    GGGraphicsTexture* atlas = m_overlay.createFontAtlas(pixels.data(), 3, 2);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(m_overlay.fontAtlas(), atlas);
    EXPECT_EQ(atlas->pixelFormat(), GGPixelFormat::OneByte);
    EXPECT_EQ(atlas->imageWidth(), 3);
    EXPECT_EQ(atlas->imageHeight(), 2);
    const std::span<uint8_t> stored = nullTexturePixels(*atlas->backendTexture());
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.end()),
              std::vector<uint8_t>(pixels.begin(), pixels.end()));
}
