// Drawables on the recording backend: primitives from the creation flags,
// vertex writes, the parameter table (values, shared cells, defaults) and
// what each submission hands to the backend.
#include "NullGraphics.h"

#include "core/GGRef.h"
#include "render/GGGraphicsDrawable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every test builds drawables through this helper, which hands the pointer from
// GGGraphicsDrawable::make to GGRef::adopt; callers check the result with ASSERT_TRUE before using
// it.
GGRef<GGGraphicsDrawable> makeDrawable(int32_t kind, int32_t flags)
{
    return GGRef<GGGraphicsDrawable>::adopt(GGGraphicsDrawable::make(kind, flags));
}

// Builds a shared parameter cell of the given type the same way, through ShaderParameterCell::make
// and GGRef::adopt, so one cell can be bound to several drawables by raw pointer.
GGRef<ShaderParameterCell> makeCell(ShaderParameterCell::Type type)
{
    return GGRef<ShaderParameterCell>::adopt(ShaderParameterCell::make(type));
}

// Flattens each recorded vertex's position into one list in vertex order; with the two-component
// positions these tests use, a four-vertex quad becomes eight floats x0, y0, x1, y1 and so on,
// which compares directly with the vector given to setQuads.
std::vector<float> positionsOf(std::span<const GGRecordedVertex> vertices)
{
    std::vector<float> result;
    for (const GGRecordedVertex& vertex : vertices)
        result.insert(result.end(), vertex.position.begin(), vertex.position.end());
    return result;
}

// Same flattening for texture coordinates, so a quad's recorded texcoords compare against the
// eight floats it was built from.
std::vector<float> texcoordsOf(std::span<const GGRecordedVertex> vertices)
{
    std::vector<float> result;
    for (const GGRecordedVertex& vertex : vertices)
        result.insert(result.end(), vertex.texcoord.begin(), vertex.texcoord.end());
    return result;
}

// Copies the first count floats of a parameter span so gtest can compare and print them; count
// must not exceed values.size(), as nothing here checks it.
std::vector<float> asVector(std::span<const float> values, size_t count)
{
    return {values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count)};
}

// Adds nothing to NullGraphicsTest; each TEST_F below runs with that fixture's setup.
class GraphicsDrawable : public NullGraphicsTest {};

} // namespace

// The table encodes a precedence: line list beats line strip, which beats triangle strip, which
// beats the triangle-list default. The indexed flag is read on its own, so the last case is both a
// line list and indexed.
TEST_F(GraphicsDrawable, CreationFlagsChooseThePrimitiveInOrder)
{
    const struct {
        const char* name;
        int32_t flags;
        GGPrimitive primitive;
        bool indexed;
    } cases[] = {
        {"no flag", 0, GGPrimitive::TriangleList, false},
        {"indexed only", kDrawableIndexed, GGPrimitive::TriangleList, true},
        {"strip", kDrawableTriangleStrip, GGPrimitive::TriangleStrip, false},
        {"line strip beats strip", kDrawableLineStrip | kDrawableTriangleStrip, GGPrimitive::LineStrip,
         false},
        {"line list beats all",
         kDrawableLineList | kDrawableLineStrip | kDrawableTriangleStrip | kDrawableIndexed,
         GGPrimitive::LineList, true},
    };
    // SCOPED_TRACE puts the case name into any failure message from the loop body.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The kind is fixed, so only the flags vary between cases.
        GGRef<GGGraphicsDrawable> drawable = makeDrawable(kPipelineTextured, c.flags);
        ASSERT_TRUE(drawable);
        EXPECT_EQ(drawable->primitive(), c.primitive);
        EXPECT_EQ(drawable->isIndexed(), c.indexed);
    }
}

// lockVertices takes lock flags, a vertex count and an index count. The position stream comes back
// with no flags, texcoord and colour only with their lock flags, and the index pointer stays null
// when zero indices are asked for, even on an indexed drawable.
TEST_F(GraphicsDrawable, LockFlagsDecideWhichStreamsExist)
{
    GGRef<GGGraphicsDrawable> drawable = makeDrawable(kPipelineTextured, kDrawableIndexed);
    const GGVertexView plain = drawable->lockVertices(0, 3, 0);
    EXPECT_NE(plain.position, nullptr);
    EXPECT_EQ(plain.texcoord, nullptr);
    EXPECT_EQ(plain.color, nullptr);
    EXPECT_EQ(plain.indices, nullptr);
    // Each view is unlocked before the next lock, and the streams are read only after the last
    // unlock.
    drawable->unlockVertices(plain);

    const GGVertexView full = drawable->lockVertices(kLockTexcoord | kLockColor, 4, 6);
    EXPECT_EQ(full.vertexCount, 4);
    EXPECT_EQ(full.indexCount, 6);
    ASSERT_NE(full.texcoord, nullptr);
    ASSERT_NE(full.color, nullptr);
    ASSERT_NE(full.indices, nullptr);
    // setVertex writes an x, y position into the locked view; vertex 2 gets (2, 20).
    for (int i = 0; i < 4; ++i)
        GGGraphicsDrawable::setVertex(full, i, static_cast<float>(i), static_cast<float>(10 * i));
    drawable->unlockVertices(full);
    // Traced from the loop, vertex i holds (i, 10i), so the position stream reads 0, 0, 1, 10, 2,
    // 20, 3, 30.
    EXPECT_EQ(std::vector<float>(drawable->stream(GGVertexStream::Position).begin(),
                                 drawable->stream(GGVertexStream::Position).end()),
              (std::vector<float>{0, 0, 1, 10, 2, 20, 3, 30}));
    // The colour stream was locked but never written; its 16 floats are four vertices times four
    // components, sized by the lock.
    EXPECT_EQ(drawable->stream(GGVertexStream::Color).size(), 16u);
}

TEST_F(GraphicsDrawable, DrawSubmitsTheQuadWithItsParameters)
{
    // Attaching a window gives beginPass(nullptr) a target to draw into.
    attachWindow();
    GGRef<GGGraphicsDrawable> drawable = makeDrawable(kPipelineTextured, kDrawableTriangleStrip);
    const std::vector<float> positions{-32, -16, 32, -16, -32, 16, 32, 16};
    const std::vector<float> texcoords{0, 1, 1, 1, 0, 0, 1, 0};
    // One quad as a triangle strip: eight position floats and eight texcoord floats give four
    // vertices.
    drawable->setQuads(positions, texcoords, 1);
    GGRef<GGTexture2D> texture = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
    // A null pixel pointer still creates the 4x4 texture; the test needs only its backend texture,
    // not its contents.
    ASSERT_TRUE(texture->createRGBA8(nullptr, 4, 4));
    // Textures and parameters are bound by name; "colorMap" is what shows up as draw.colorMap.
    drawable->bindTexture("colorMap", texture.get());
    GGMatrix4 matrix = GGMatrix4::identity();
    // Setting one entry away from identity makes the recorded matrix distinguishable from the
    // default that TextureMatrix keeps.
    matrix.m[3][0] = 5;
    drawable->setMatrix("modelViewProj", matrix);
    GGRef<ShaderParameterCell> color = makeCell(ShaderParameterCell::Type::Float4);
    color->setFloat4(0.5f, 0.25f, 1, 0.75f);
    drawable->bindParameter(color.get(), "color");

    // Draws are recorded only between beginPass and endPass.
    ASSERT_TRUE(renderer().beginPass(nullptr));
    drawable->draw();
    renderer().endPass();

    // One submission gives one record carrying the pipeline kind, its blend mode, the strip as a
    // non-indexed range of four vertices, and a copy of every parameter slot.
    ASSERT_EQ(backend().draws().size(), 1u);
    const GGRecordedDraw& draw = backend().draws()[0];
    EXPECT_EQ(draw.pipelineKind, kPipelineTextured);
    EXPECT_EQ(draw.blend, GGBlendMode::Alpha);
    EXPECT_EQ(draw.range.primitive, GGPrimitive::TriangleStrip);
    EXPECT_FALSE(draw.range.indexed);
    EXPECT_EQ(draw.range.count, 4);
    EXPECT_EQ(draw.colorMap, texture->backendTexture());
    EXPECT_EQ(positionsOf(backend().vertices(draw)), positions);
    EXPECT_EQ(texcoordsOf(backend().vertices(draw)), texcoords);
    // Parameters are compared in the order of GGMatrix4::data(), 16 floats.
    EXPECT_EQ(asVector(draw.parameter(GGParameterSlot::ModelViewProj), 16),
              asVector(std::span<const float>(matrix.data(), 16), 16));
    EXPECT_EQ(asVector(draw.parameter(GGParameterSlot::Color), 4),
              (std::vector<float>{0.5f, 0.25f, 1, 0.75f}));
    // Nothing bound: the declared identity.
    EXPECT_EQ(asVector(draw.parameter(GGParameterSlot::TextureMatrix), 16),
              asVector(std::span<const float>(GGMatrix4::identity().data(), 16), 16));
}

TEST_F(GraphicsDrawable, UnboundColourIsTheDeclaredWhite)
{
    attachWindow();
    GGRef<GGGraphicsDrawable> drawable = makeDrawable(kPipelineTextured, kDrawableTriangleStrip);
    // setFullScreenQuad supplies the strip's four vertices; no colour is bound anywhere in this
    // test.
    drawable->setFullScreenQuad(GGFlipV::No);
    ASSERT_TRUE(renderer().beginPass(nullptr));
    drawable->draw();
    renderer().endPass();
    ASSERT_EQ(backend().draws().size(), 1u);
    EXPECT_EQ(asVector(backend().draws()[0].parameter(GGParameterSlot::Color), 4),
              (std::vector<float>{1, 1, 1, 1}));
    // No texture was bound, so the record carries a null colorMap.
    EXPECT_EQ(backend().draws()[0].colorMap, nullptr);
}

// Two drawables share one cell. Each draw records the cell's value at the moment of drawing, so
// changing it between the pairs gives red, red, green, green in submission order.
TEST_F(GraphicsDrawable, ACellChangeReachesEveryDrawableBoundToIt)
{
    attachWindow();
    GGRef<ShaderParameterCell> color = makeCell(ShaderParameterCell::Type::Float4);
    GGRef<GGGraphicsDrawable> first = makeDrawable(kPipelineTextured, kDrawableTriangleStrip);
    GGRef<GGGraphicsDrawable> second = makeDrawable(kPipelineTextured, kDrawableTriangleStrip);
    first->setFullScreenQuad(GGFlipV::No);
    second->setFullScreenQuad(GGFlipV::No);
    first->bindParameter(color.get(), "color");
    second->bindParameter(color.get(), "color");
    ASSERT_TRUE(renderer().beginPass(nullptr));
    // The value is set after binding and inside the pass, which shows it is read when drawing
    // rather than when binding.
    color->setFloat4(1, 0, 0, 1);
    first->draw();
    second->draw();
    color->setFloat4(0, 1, 0, 1);
    first->draw();
    second->draw();
    renderer().endPass();
    ASSERT_EQ(backend().draws().size(), 4u);
    const std::vector<float> red{1, 0, 0, 1};
    const std::vector<float> green{0, 1, 0, 1};
    EXPECT_EQ(asVector(backend().draws()[0].parameter(GGParameterSlot::Color), 4), red);
    EXPECT_EQ(asVector(backend().draws()[1].parameter(GGParameterSlot::Color), 4), red);
    EXPECT_EQ(asVector(backend().draws()[2].parameter(GGParameterSlot::Color), 4), green);
    EXPECT_EQ(asVector(backend().draws()[3].parameter(GGParameterSlot::Color), 4), green);
}

// The positions form a strip (-1, 1), (1, 1), (-1, -1), (1, -1) in both calls. Unflipped, v is 0
// on the first two vertices and 1 on the last two; flipped, the pairs swap while u stays the same.
TEST_F(GraphicsDrawable, FullScreenQuadSwapsVWhenFlipped)
{
    // No window or pass is needed here, since only the CPU-side streams are read.
    GGRef<GGGraphicsDrawable> drawable = makeDrawable(kPipelineOpaqueBlit, kDrawableTriangleStrip);
    drawable->setFullScreenQuad(GGFlipV::No);
    const std::vector<float> positions{-1, 1, 1, 1, -1, -1, 1, -1};
    // The lambda copies the stream fresh on each call, so the reads after the second
    // setFullScreenQuad see the rewritten contents.
    auto stream = [&](GGVertexStream s) {
        return std::vector<float>(drawable->stream(s).begin(), drawable->stream(s).end());
    };
    EXPECT_EQ(stream(GGVertexStream::Position), positions);
    EXPECT_EQ(stream(GGVertexStream::Texcoord), (std::vector<float>{0, 0, 1, 0, 0, 1, 1, 1}));
    drawable->setFullScreenQuad(GGFlipV::Yes);
    EXPECT_EQ(stream(GGVertexStream::Position), positions);
    EXPECT_EQ(stream(GGVertexStream::Texcoord), (std::vector<float>{0, 1, 1, 1, 0, 0, 1, 0}));
}

TEST_F(GraphicsDrawable, QuadRangesSubmitSixIndicesPerQuad)
{
    attachWindow();
    constexpr int kQuads = 3;
    std::vector<float> positions;
    std::vector<float> texcoords(kQuads * 8, 0.5f);
    std::vector<float> colors;
    std::vector<uint16_t> indices;
    // Quad q sits at x = 10q, is 5 units square, and colours all four of its vertices with red =
    // q. Its indices use base = 4q in the order base, +1, +2, +2, +1, +3, which is two triangles
    // sharing an edge. For q = 1 that gives 4, 5, 6, 6, 5, 7.
    for (int q = 0; q < kQuads; ++q) {
        const auto x = static_cast<float>(q * 10);
        positions.insert(positions.end(), {x, 0, x + 5, 0, x, 5, x + 5, 5});
        for (int v = 0; v < 4; ++v)
            colors.insert(colors.end(), {static_cast<float>(q), 0, 0, 1});
        const auto base = static_cast<uint16_t>(q * 4);
        indices.insert(indices.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                                       static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 1),
                                       static_cast<uint16_t>(base + 3)});
    }
    GGRef<GGGraphicsDrawable> drawable = makeDrawable(kPipelineText, kDrawableIndexed);
    // Indices only for the first two quads.
    drawable->setQuadBatch({kQuads, positions, texcoords, colors, indices}, 2);
    // All three quads' vertices are stored (3 x 4 = 12), but indices are stored only for the two
    // quads asked for (2 x 6 = 12).
    EXPECT_EQ(drawable->vertexCount(), 12);
    EXPECT_EQ(drawable->indexCount(), 12);

    ASSERT_TRUE(renderer().beginPass(nullptr));
    // The range draw is submitted first, then a plain draw of everything.
    drawable->drawQuadRange(1, 2);
    drawable->draw();
    renderer().endPass();
    ASSERT_EQ(backend().draws().size(), 2u);
    const GGRecordedDraw& range = backend().draws()[0];
    EXPECT_EQ(range.range.primitive, GGPrimitive::TriangleList);
    // The range starts at index 6, quad 1 times six indices per quad, and the backend hands back
    // exactly quad 1's indices.
    EXPECT_EQ(range.range.first, 6);
    const std::span<const uint16_t> submitted = backend().indices(range);
    EXPECT_EQ(std::vector<uint16_t>(submitted.begin(), submitted.end()),
              (std::vector<uint16_t>{4, 5, 6, 6, 5, 7}));
    // The range draw still sees all twelve vertices. Vertex 4 is quad 1's first, with red 1, and
    // vertex 11 is quad 2's last, with red 2.
    const std::span<const GGRecordedVertex> vertices = backend().vertices(range);
    ASSERT_EQ(vertices.size(), 12u);
    EXPECT_EQ(vertices[4].vertexColor[0], 1);
    EXPECT_EQ(vertices[11].vertexColor[0], 2);
    // The plain draw covers every stored index, all 12.
    EXPECT_EQ(backend().draws()[1].range.count, 12);
}

// pipelineInfo maps a kind to a program and blend mode. Kinds 2 and 12 give the same textured,
// alpha-blended pair as kind 1, while 4 keeps the textured program with opaque blending.
TEST_F(GraphicsDrawable, UnknownKindsShareTheTexturedProgram)
{
    const struct {
        int32_t kind;
        GGProgram program;
        GGBlendMode blend;
    } cases[] = {
        {1, GGProgram::Textured, GGBlendMode::Alpha},
        {2, GGProgram::Textured, GGBlendMode::Alpha},
        {3, GGProgram::VertexColored, GGBlendMode::Alpha},
        {4, GGProgram::Textured, GGBlendMode::Opaque},
        {8, GGProgram::SolidRect, GGBlendMode::Alpha},
        {12, GGProgram::Textured, GGBlendMode::Alpha},
        {17, GGProgram::TexturedVertexColored, GGBlendMode::Alpha},
        {18, GGProgram::AlphaMaskVertexColored, GGBlendMode::Alpha},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The returned info echoes the kind it was asked for.
        const GGPipelineInfo info = pipelineInfo(c.kind);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.program, c.program);
        EXPECT_EQ(info.blend, c.blend);
    }
}

// Neither setMatrix call changes the record. The lower-case name matches no slot, so
// ModelViewProj's first entry stays 1 instead of 3, and a matrix under "color" leaves the colour
// at its declared white.
TEST_F(GraphicsDrawable, NamesNoProgramReadsAreIgnored)
{
    attachWindow();
    GGRef<GGGraphicsDrawable> drawable = makeDrawable(kPipelineTextured, kDrawableTriangleStrip);
    drawable->setFullScreenQuad(GGFlipV::No);
    GGMatrix4 scaled = GGMatrix4::identity();
    scaled.m[0][0] = 3;
    drawable->setMatrix("modelviewproj", scaled);
    drawable->setMatrix("color", scaled);
    ASSERT_TRUE(renderer().beginPass(nullptr));
    drawable->draw();
    renderer().endPass();
    const GGRecordedDraw& draw = backend().draws().at(0);
    EXPECT_EQ(draw.parameter(GGParameterSlot::ModelViewProj)[0], 1);
    EXPECT_EQ(asVector(draw.parameter(GGParameterSlot::Color), 4), (std::vector<float>{1, 1, 1, 1}));
}
