// The debug overlay drawn through OpenGL into the window: its interleaved
// vertices (colour bytes normalised), the one-byte atlas as a coverage mask,
// the display's y-down projection and the clip rectangles, read back from
// the window's pixels.
#include "GLTestWindow.h"

#include "render/GGOverlayRenderer.h"

#include <gtest/gtest.h>
#include <imgui/imgui.h>

#include <string>
#include <vector>

namespace {

constexpr GGIntSize kWindow{32, 16};

void addQuad(ImDrawList& list, float x0, float x1, ImU32 colour)
{
    const auto first = static_cast<ImDrawIdx>(list.VtxBuffer.Size);
    for (const ImVec2 corner : {ImVec2{x0, 0}, ImVec2{x1, 0}, ImVec2{x0, 16}, ImVec2{x1, 16}})
        list.VtxBuffer.push_back({corner, {0, 0}, colour});
    for (const int index : {0, 1, 2, 2, 1, 3})
        list.IdxBuffer.push_back(static_cast<ImDrawIdx>(first + index));
}

// The colour channels alone: whether the window's buffer keeps alpha at all
// is the driver's choice.
Rgba opaque(Rgba pixel)
{
    pixel[3] = 255;
    return pixel;
}

void addCommand(ImDrawList& list, ImVec4 clip, GGGraphicsTexture* texture)
{
    ImDrawCmd command;
    command.ClipRect = clip;
    command.TextureId = texture;
    command.ElemCount = 6;
    list.CmdBuffer.push_back(command);
}

} // namespace

TEST(GLOverlay, DrawsMaskedAndPlainTrianglesClippedIntoTheWindow)
{
    SDL_Window* window = nullptr;
    const GLTestWindow opened = openGLTestWindow(kWindow, {}, window);
    if (opened.start == GLStart::NoContext)
        GTEST_SKIP() << opened.reason;
    ASSERT_TRUE(opened.start == GLStart::Ready) << opened.reason;
    {
        GGOverlayRenderer overlay;
        const uint8_t coverage = 128;
        GGGraphicsTexture* atlas = overlay.createFontAtlas(&coverage, 1, 1);
        ASSERT_NE(atlas, nullptr);
        ImDrawList list(nullptr);
        // Left half: red through the atlas; right half: plain green, clipped
        // to the display's top half.
        addQuad(list, 0, 16, IM_COL32(255, 0, 0, 255));
        addQuad(list, 16, 32, IM_COL32(0, 255, 0, 255));
        addCommand(list, {0, 0, 16, 16}, atlas);
        addCommand(list, {16, 0, 32, 8}, nullptr);
        ImDrawList* lists[] = {&list};
        ImDrawData data;
        data.Valid = true;
        data.CmdLists = lists;
        data.CmdListsCount = 1;
        data.DisplaySize = {32, 16};
        data.FramebufferScale = {1, 1};

        GGGraphicsRenderer& renderer = graphicsContext().renderer();
        ASSERT_TRUE(renderer.beginFrame());
        ASSERT_TRUE(renderer.beginPass(GGColor{0, 0, 0, 1}));
        renderer.endPass();
        overlay.draw(data);
        const WindowPixels pixels(kWindow);
        ASSERT_TRUE(pixels.complete());
        const struct {
            const char* name;
            int32_t x;
            int32_t row;
            Rgba expected;
        } cases[] = {
            // Red at coverage 128/255 over black.
            {"masked, top", 4, 2, {128, 0, 0, 255}},
            {"masked, bottom", 12, 13, {128, 0, 0, 255}},
            {"plain, inside the clip", 24, 7, kGreen},
            {"plain, below the clip", 24, 8, kBlack},
        };
        for (const auto& c : cases)
            EXPECT_TRUE(near(opaque(pixels.at(c.x, c.row)), c.expected)) << c.name;
        renderer.endFrame();
    }
    closeGLTestWindow(window);
}
