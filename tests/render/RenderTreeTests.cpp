// The render node tree on the null backend: image quads for anchors, edge
// flags, mirroring and pixel snapping, the transforms a draw submits, draw
// order and hidden subtrees, bounds, the tree-wide setters, child handling
// and teardown, and the scene root.
#include "LogCapture.h"
#include "SpriteSheetTestFiles.h"
#include "core/GGString.h"
#include "render/GGEventManager.h"
#include "render/GGGraphicsDrawable.h"
#include "render/GGGraphicsTexture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Corners = std::array<GGPoint, 4>;

// Shorthand for making a string object from C text.
GGString* text(const char* value) { return stringWithText(value); }

// Where the row vector (x, y, 0, 1) lands under a recorded matrix.
GGPoint transformed(std::span<const float, 16> m, GGPoint p)
{
    // Same row-vector convention as the recorded draws: elements 0, 4 and 12 give x, and 1, 5 and
    // 13 give y.
    return {p.x * m[0] + p.y * m[4] + m[12], p.x * m[1] + p.y * m[5] + m[13]};
}

void expectNear(GGPoint actual, GGPoint expected, const char* what)
{
    // The 1e-3 tolerance absorbs float rounding in rotations and texture matrices.
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
}

class RenderTree : public RenderWorld {
  protected:
    // An image of a fresh PNG of that size; the seed tells textures apart.
    GGImage* image(int32_t width, int32_t height, uint8_t seed = 0)
    {
        // The file name carries the size and seed, so images that differ in either get their own
        // file and texture.
        const std::string name = "image" + std::to_string(width) + "x" + std::to_string(height) + "_" +
                                 std::to_string(seed) + ".png";
        putPNG(name, width, height, seed);
        GGImage* result = GGImage::imageNamed(text(name.c_str()));
        EXPECT_NE(result, nullptr) << name;
        return result;
    }

    GGRenderNode* group() { return madeByFactory(GGRenderNode::make()); }

    static void adopt(GGRenderNode* parent, GGRenderNode* child)
    {
        // Both links are made because addChild alone leaves the child's parent unset.
        parent->addChild(child);
        child->setParent(parent);
    }

    // The "panel" frame of the sheet below.
    GGImage* panelImage();

    // Two images below top, each the parent of the next.
    struct Chain {
        GGImage* child;
        GGImage* grandchild;
    };
    Chain chainBelow(GGRenderNode* top)
    {
        // If either image fails to load, nothing is linked and the null is returned for the caller
        // to assert on.
        Chain chain{image(4, 4, 1), image(4, 4, 2)};
        if (chain.child && chain.grandchild) {
            adopt(top, chain.child);
            adopt(chain.child, chain.grandchild);
        }
        return chain;
    }

    // The recorded draws' textures, in submission order.
    std::vector<const GGBackendTexture*> drawnTextures()
    {
        std::vector<const GGBackendTexture*> result;
        for (const GGRecordedDraw& draw : draws())
            result.push_back(draw.colorMap);
        return result;
    }
};

// A row for one image 32 high: its width, whether pixel snapping is on, an optional arrangement,
// and the expected bottom-left and top-right corners.
struct QuadCase {
    const char* name;
    int32_t width;
    bool snap;
    void (*arrange)(GGImage* image);
    GGPoint bottomLeft;
    GGPoint topRight;
};

class ImageQuad : public RenderTree, public testing::WithParamInterface<QuadCase> {};

TEST_P(ImageQuad, IsPlacedByAnchorsAndEdges)
{
    const QuadCase& row = GetParam();
    // Snapping is set before the image is made, so the quad is built under the row's setting.
    setPixelSnap(row.snap);
    GGImage* picture = image(row.width, 32);
    ASSERT_NE(picture, nullptr);
    if (row.arrange)
        row.arrange(picture);
    const GGPoint& bl = row.bottomLeft;
    const GGPoint& tr = row.topRight;
    // Corners in the order bottom-left, bottom-right, top-left, top-right.
    const Corners expected{{bl, {tr.x, bl.y}, {bl.x, tr.y}, tr}};
    EXPECT_EQ(picture->quadPositions(), expected);
    // The drawable holds the same corners, in triangle-strip order.
    const std::span<const float> stream = picture->drawable()->stream(GGVertexStream::Position);
    // Eight floats: the x and y of each of the four corners.
    ASSERT_EQ(stream.size(), 8u);
    for (size_t corner = 0; corner < 4; ++corner)
        EXPECT_EQ((GGPoint{stream[2 * corner], stream[2 * corner + 1]}), expected[corner])
            << "corner " << corner;
    // For an untrimmed image the bounds are the quad's extent.
    EXPECT_EQ(picture->bounds(), (GGRect{bl.x, bl.y, tr.x, tr.y}));
}

INSTANTIATE_TEST_SUITE_P(
    Images, ImageQuad,
    testing::Values(
        QuadCase{"DefaultAnchorsCentre", 64, true, nullptr, {-32, -16}, {32, 16}},
        QuadCase{"AnchorZeroAtTheCorner", 64, true, [](GGImage* i) { i->setAnchor(0, 0); }, {0, 0}, {64, 32}},
        QuadCase{
            "AnchorTwoAtTheFarCorner", 64, true, [](GGImage* i) { i->setAnchor(2, 2); }, {-64, -32}, {0, 0}},
        QuadCase{
            "RightEdge", 64, true, [](GGImage* i) { i->setAlignment(kAlignRight); }, {-64, -16}, {0, 16}},
        QuadCase{"TopEdge", 64, true, [](GGImage* i) { i->setAlignment(kAlignTop); }, {-32, -32}, {32, 0}},
        QuadCase{"TopRightCorner",
                 64,
                 true,
                 [](GGImage* i) { i->setAlignment(kAlignTop | kAlignRight); },
                 {-64, -32},
                 {0, 0}},
        QuadCase{"CentreBitWins",
                 64,
                 true,
                 [](GGImage* i) { i->setAlignment(kAlignTop | kAlignRight | kAlignCentre); },
                 {-32, -16},
                 {32, 16}},
        QuadCase{"AnchorBothClearsEdges",
                 64,
                 true,
                 [](GGImage* i) {
                     // Right alignment alone gives −64..0; setting both anchors to 0 afterwards
                     // drops the edge and puts the corner at the origin.
                     i->setAlignment(kAlignRight);
                     i->setAnchorBoth(0);
                 },
                 {0, 0},
                 {64, 32}},
        QuadCase{"OddWidthSnapped", 63, true, nullptr, {-31, -16}, {32, 16}},
        QuadCase{"OddWidthUnsnapped", 63, false, nullptr, {-31.5f, -16}, {31.5f, 16}},
        QuadCase{"MirroringKeepsAWholeImageInPlace",
                 64,
                 true,
                 [](GGImage* i) {
                     // A whole, untrimmed image has no offset to move, so both flips leave the
                     // quad at −32..32 by −16..16.
                     i->setFlipX(true);
                     i->setFlipY(true);
                 },
                 {-32, -16},
                 {32, 16}}),
    [](const testing::TestParamInfo<QuadCase>& info) { return info.param.name; });

// A 32 x 16 frame at (16, 8) of a 64 x 32 sheet, trimmed 4 from the left
// and 2 from the top of its 40 x 20 source.
constexpr const char* kRegionSheet = R"({"frames": {"panel": {"frame": {"x":16,"y":8,"w":32,"h":16},
    "sourceSize": {"w":40,"h":20}, "spriteSourceSize": {"x":4,"y":2,"w":32,"h":16}}},
    "meta": {"version": "1.0"}})";

GGImage* RenderTree::panelImage()
{
    // Writes the 64 × 32 sheet and its description on every call, then looks the frame up with
    // messages logged.
    putPNG("Panels.png", 64, 32);
    putFile("Panels.json", kRegionSheet);
    return findSheetImage(text("Panels"), text("panel"), GGSheetMessages::Logged);
}

struct MirrorCase {
    const char* name;
    bool flipX;
    bool flipY;
    Corners texcoords;
};

class ImageMirroring : public RenderTree, public testing::WithParamInterface<MirrorCase> {};

// The panel frame spans x 16..48 and y 8..24 of the 64 × 32 sheet, so u runs 0.25..0.75 and v runs
// 0.25..0.75.
constexpr float u0 = 16 / 64.f;
constexpr float u1 = 48 / 64.f;
constexpr float v0 = 8 / 32.f;
constexpr float v1 = 24 / 32.f;

TEST_P(ImageMirroring, SwapsTheTextureCoordinatesOfTheRegion)
{
    const MirrorCase& row = GetParam();
    GGImage* panel = panelImage();
    ASSERT_NE(panel, nullptr);
    panel->setFlipX(row.flipX);
    panel->setFlipY(row.flipY);
    // Unflipped, the bottom-left corner takes v1, because v runs opposite to the quad's y.
    EXPECT_EQ(panel->quadTexcoords(), row.texcoords);

    // The texture matrix takes the drawable's unit corners to the same
    // coordinates.
    panel->draw();
    ASSERT_EQ(draws().size(), 1u);
    const std::span<const float, 16> matrix = draws()[0].parameter(GGParameterSlot::TextureMatrix);
    const Corners unit{{{0, 0}, {1, 0}, {0, 1}, {1, 1}}};
    for (size_t corner = 0; corner < 4; ++corner)
        expectNear(transformed(matrix, unit[corner]), row.texcoords[corner], row.name);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, ImageMirroring,
    testing::Values(MirrorCase{"None", false, false, {{{u0, v1}, {u1, v1}, {u0, v0}, {u1, v0}}}},
                    MirrorCase{"FlipX", true, false, {{{u1, v1}, {u0, v1}, {u1, v0}, {u0, v0}}}},
                    MirrorCase{"FlipY", false, true, {{{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}}}},
                    MirrorCase{"Both", true, true, {{{u1, v0}, {u0, v0}, {u1, v1}, {u0, v1}}}}),
    [](const testing::TestParamInfo<MirrorCase>& info) { return info.param.name; });

// The trimmed frame's offset is (4, 2); mirroring a direction takes the
// offset back out of that direction's corner, while bounds ignore mirroring
// and start at minus the offset where there is no anchor.
TEST_F(RenderTree, TrimmedFramesShiftWithMirroringButNotTheirBounds)
{
    GGImage* panel = panelImage();
    ASSERT_NE(panel, nullptr);
    // Centred, the 32 × 16 frame starts at (−16, −8).
    EXPECT_EQ(panel->quadPositions()[0], (GGPoint{-16, -8}));
    EXPECT_EQ(panel->bounds(), (GGRect{-16, -8, 16, 8}));
    panel->setFlipX(true);
    // Flipping x moves the left edge by the trim offset, −16 − 4 = −20; flipping y then moves the
    // bottom by 2, to −10.
    EXPECT_EQ(panel->quadPositions()[0], (GGPoint{-20, -8}));
    panel->setFlipY(true);
    EXPECT_EQ(panel->quadPositions()[0], (GGPoint{-20, -10}));
    EXPECT_EQ(panel->bounds(), (GGRect{-16, -8, 16, 8}));
    panel->setAnchor(0, 0);
    // At anchor 0 the bounds start at minus the trim offset, (−4, −2), and span 32 × 16 to (28,
    // 14).
    EXPECT_EQ(panel->bounds(), (GGRect{-4, -2, 28, 14}));
    panel->setFlipX(false);
    panel->setFlipY(false);
    // Unflipped at anchor 0, the quad itself starts at plus the offset, (4, 2).
    EXPECT_EQ(panel->quadPositions()[0], (GGPoint{4, 2}));
}

struct TransformCase {
    const char* name;
    GGPoint scale;
    float rotation;
    // Where the image's local point (32, 0) lands; the image sits at
    // (100, 50).
    GGPoint expected;
};

class ImageTransform : public RenderTree, public testing::WithParamInterface<TransformCase> {};

TEST_P(ImageTransform, ScalesBeforeItRotates)
{
    const TransformCase& row = GetParam();
    GGImage* picture = image(64, 32);
    ASSERT_NE(picture, nullptr);
    picture->setPosition({100, 50});
    picture->setScaleXY(row.scale.x, row.scale.y);
    picture->setRotation(row.rotation);
    picture->draw();
    ASSERT_EQ(draws().size(), 1u);
    // ScaleThenRotate: (32, 0) scaled by 2 is (64, 0), turned 90° clockwise is (0, −64), plus
    // (100, 50) gives (100, −14). A zero scale on both axes counts as 1, but a zero on x alone
    // collapses the point onto the position.
    expectNear(transformed(draws()[0].parameter(GGParameterSlot::ModelViewProj), {32, 0}), row.expected,
               row.name);
    // Every push the draw made has been popped again.
    EXPECT_EQ(transformStack().depth(), 0);
}

// A positive rotation turns clockwise with y up: (64, 0) goes to (0, -64).
INSTANTIATE_TEST_SUITE_P(Images, ImageTransform,
                         testing::Values(TransformCase{"Plain", {1, 1}, 0, {132, 50}},
                                         TransformCase{"ScaleThenRotate", {2, 1}, 90, {100, -14}},
                                         TransformCase{"ZeroScaleIsNaturalSize", {0, 0}, 0, {132, 50}},
                                         TransformCase{"ZeroHorizontalScaleCollapses", {0, 1}, 0, {100, 50}}),
                         [](const testing::TestParamInfo<TransformCase>& info) { return info.param.name; });

// The base node rotates its children first and scales them after.
TEST_F(RenderTree, GroupsRotateBeforeTheyScaleAndSkipIdentities)
{
    GGRenderNode* holder = group();
    GGImage* picture = image(64, 32);
    ASSERT_NE(picture, nullptr);
    adopt(holder, picture);
    holder->setPosition({100, 50});
    holder->setScaleXY(2, 1);
    holder->draw();
    ASSERT_EQ(draws().size(), 1u);
    // Scaling only: (32, 0) becomes (64, 0), and adding (100, 50) gives (164, 50).
    expectNear(transformed(draws()[0].parameter(GGParameterSlot::ModelViewProj), {32, 0}), {164, 50},
               "scaled horizontally");

    holder->setRotation(90);
    holder->draw();
    ASSERT_EQ(draws().size(), 2u);
    // Rotating first turns (32, 0) into (0, −32), which the horizontal scale leaves alone, giving
    // (100, 18); an image with the same settings gives (100, −14).
    expectNear(transformed(draws()[1].parameter(GGParameterSlot::ModelViewProj), {32, 0}), {100, 18},
               "rotated, then scaled");

    // drawAt puts the group elsewhere but keeps its scale and rotation.
    holder->drawAt({0, 0});
    ASSERT_EQ(draws().size(), 3u);
    expectNear(transformed(draws()[2].parameter(GGParameterSlot::ModelViewProj), {32, 0}), {0, -32},
               "drawn at the origin");
    EXPECT_EQ(transformStack().depth(), 0);
}

TEST_F(RenderTree, ChildrenOfAnImageInheritItsTransformAndDrawAfterIt)
{
    GGImage* parent = image(64, 32, 1);
    GGImage* child = image(8, 8, 2);
    ASSERT_TRUE(parent && child);
    adopt(parent, child);
    parent->setPosition({100, 50});
    parent->setScale(2);
    child->setPosition({10, 0});
    parent->draw();
    ASSERT_EQ(draws().size(), 2u);
    // The parent draws before its child.
    EXPECT_EQ(drawnTextures(), (std::vector<const GGBackendTexture*>{parent->texture()->backendTexture(),
                                                                     child->texture()->backendTexture()}));
    // The child's origin is its position (10, 0) under the parent's scale of 2, (20, 0), plus
    // (100, 50), which gives (120, 50).
    expectNear(transformed(draws()[1].parameter(GGParameterSlot::ModelViewProj), {0, 0}), {120, 50}, "child");
}

TEST_F(RenderTree, DrawsDepthFirstInListOrderAndSkipsHiddenSubtrees)
{
    GGRenderNode* root = group();
    GGRenderNode* middle = group();
    GGImage* first = image(4, 4, 1);
    GGImage* nested = image(4, 4, 2);
    GGImage* last = image(4, 4, 3);
    ASSERT_TRUE(first && nested && last);
    adopt(root, first);
    adopt(root, middle);
    adopt(middle, nested);
    adopt(root, last);
    const GGBackendTexture* a = first->texture()->backendTexture();
    const GGBackendTexture* b = nested->texture()->backendTexture();
    const GGBackendTexture* c = last->texture()->backendTexture();

    root->draw();
    // Depth first: the first image, then the middle group's nested image, then the last one.
    EXPECT_EQ(drawnTextures(), (std::vector<const GGBackendTexture*>{a, b, c}));

    backend().clearRecording();
    // Hiding the middle group drops only its own subtree.
    middle->setHidden(true);
    root->draw();
    EXPECT_EQ(drawnTextures(), (std::vector<const GGBackendTexture*>{a, c}));

    // A hidden parent hides children that are not hidden themselves.
    backend().clearRecording();
    middle->setHidden(false);
    root->setHidden(true);
    root->draw();
    // drawAt of a hidden node draws nothing either, and it leaves the transform stack balanced.
    root->drawAt({1, 1});
    EXPECT_TRUE(draws().empty());
    EXPECT_EQ(transformStack().depth(), 0);
}

TEST_F(RenderTree, ImageColourReachesTheColourParameter)
{
    GGImage* picture = image(4, 4);
    ASSERT_NE(picture, nullptr);
    picture->setColor({0.5f, 0.25f, 1, 0.5f});
    // The premultiplied colour is each channel times alpha: 0.5 × 0.5, 0.25 × 0.5 and 1 × 0.5.
    EXPECT_EQ(picture->premultipliedColor(), (GGColor{0.25f, 0.125f, 0.5f, 0.5f}));
    picture->draw();
    ASSERT_EQ(draws().size(), 1u);
    const std::span<const float, 16> color = draws()[0].parameter(GGParameterSlot::Color);
    // Decoded textures carry straight alpha, so the colour goes as it is.
    EXPECT_EQ((GGColor{color[0], color[1], color[2], color[3]}), (GGColor{0.5f, 0.25f, 1, 0.5f}));
    EXPECT_EQ(draws()[0].pipelineKind, kPipelineTextured);
}

TEST_F(RenderTree, BoundsUniteTheChildrenAroundTheOrigin)
{
    GGRenderNode* holder = group();
    // An empty group's bounds are the origin alone.
    EXPECT_EQ(holder->bounds(), (GGRect{0, 0, 0, 0}));
    GGImage* picture = image(64, 32);
    ASSERT_NE(picture, nullptr);
    adopt(holder, picture);
    picture->setPosition({100, 0});
    // The 64 × 32 image centred at (100, 0) covers 68..132 by −16..16; united with the origin,
    // that gives 0..132.
    EXPECT_EQ(holder->bounds(), (GGRect{0, -16, 132, 16}));
    GGRenderNode* inner = group();
    adopt(holder, inner);
    inner->setPosition({-50, 40});
    GGImage* small = image(4, 4);
    ASSERT_NE(small, nullptr);
    adopt(inner, small);
    // The 4 × 4 image under the inner group at (−50, 40) covers −52..−48 by 38..42, which widens
    // the union to (−52, −16, 132, 42).
    EXPECT_EQ(holder->bounds(), (GGRect{-52, -16, 132, 42}));
    // Bounds come from the children only; the group's own size stays zero.
    EXPECT_EQ(holder->size(), (GGPoint{0, 0}));
    EXPECT_EQ(holder->sourceSize(), (GGPoint{0, 0}));
}

TEST_F(RenderTree, AlphaReachesEveryDescendantOfAnImage)
{
    GGImage* parent = image(4, 4, 3);
    ASSERT_NE(parent, nullptr);
    const auto [child, grandchild] = chainBelow(parent);
    ASSERT_TRUE(child && grandchild);
    grandchild->setColor({1, 0.5f, 0, 1});
    // The alpha goes down the whole image chain and replaces the alpha of the grandchild's colour,
    // so (1, 0.5, 0) at 0.25 premultiplies to (0.25, 0.125, 0, 0.25).
    parent->setAlphaTree(0.25f);
    EXPECT_EQ(parent->getAlpha(), 0.25f);
    EXPECT_EQ(child->getAlpha(), 0.25f);
    EXPECT_EQ(grandchild->getAlpha(), 0.25f);
    EXPECT_EQ(grandchild->premultipliedColor(), (GGColor{0.25f, 0.125f, 0, 0.25f}));
}

TEST_F(RenderTree, ColourTreeSetsTheNodeAndItsChildrenOnly)
{
    GGRenderNode* holder = group();
    const auto [child, grandchild] = chainBelow(holder);
    ASSERT_TRUE(child && grandchild);
    const GGColor red{1, 0, 0, 0.5f};
    // From a group, the colour reaches the node and its direct children; the grandchild keeps
    // white.
    holder->setColorTree(red);
    EXPECT_EQ(holder->getColor(), red);
    EXPECT_EQ(child->getColor(), red);
    // Red at alpha 0.5 premultiplies to (0.5, 0, 0, 0.5).
    EXPECT_EQ(child->premultipliedColor(), (GGColor{0.5f, 0, 0, 0.5f}));
    EXPECT_EQ(grandchild->getColor(), (GGColor{1, 1, 1, 1}));
}

TEST_F(RenderTree, GroupsPassMirroringDownButImagesKeepItToThemselves)
{
    GGRenderNode* holder = group();
    const auto [child, grandchild] = chainBelow(holder);
    ASSERT_TRUE(child && grandchild);
    // The group's flip reaches its child image, whose first texture corner becomes (1, 1), but
    // that image does not pass the flip to its own child, which keeps (0, 1).
    holder->setFlipX(true);
    EXPECT_TRUE(holder->getFlipX());
    EXPECT_TRUE(child->getFlipX());
    EXPECT_EQ(child->quadTexcoords()[0], (GGPoint{1, 1}));
    EXPECT_FALSE(grandchild->getFlipX());
    EXPECT_EQ(grandchild->quadTexcoords()[0], (GGPoint{0, 1}));
    holder->setFlipY(true);
    EXPECT_TRUE(child->getFlipY());
    EXPECT_FALSE(grandchild->getFlipY());
}

TEST_F(RenderTree, FilterTreeSetsEveryTextureBelowAnImage)
{
    GGImage* parent = image(4, 4, 1);
    GGImage* child = image(4, 4, 2);
    ASSERT_TRUE(parent && child);
    adopt(parent, child);
    // The child's texture starts without linear magnification; the filter tree then turns on
    // linear min and mag filtering for both images.
    EXPECT_FALSE(child->texture()->backendTexture()->magLinear());
    parent->setFilterTree(true);
    for (GGImage* picture : {parent, child}) {
        EXPECT_TRUE(picture->texture()->backendTexture()->minLinear());
        EXPECT_TRUE(picture->texture()->backendTexture()->magLinear());
    }
}

TEST_F(RenderTree, WorldPositionAddsTheParents)
{
    GGRenderNode* root = group();
    GGRenderNode* middle = group();
    GGRenderNode* leaf = group();
    adopt(root, middle);
    adopt(middle, leaf);
    root->setPosition({100, 10});
    middle->setPosition({20, 2});
    leaf->setPosition({3, 1});
    // Positions add up the chain: 100 + 20 + 3 and 10 + 2 + 1.
    EXPECT_EQ(leaf->worldPosition(), (GGPoint{123, 13}));
    EXPECT_EQ(root->worldPosition(), (GGPoint{100, 10}));
}

TEST_F(RenderTree, AnchorQueriesAndKind)
{
    GGImage* picture = image(4, 4);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->kind(), 0x109);
    EXPECT_STREQ(picture->className(), "GGImage");
    // A fresh image reports anchored; after setAnchor(0, 1) it does not, and a bare group never
    // does.
    EXPECT_TRUE(picture->isAnchored());
    picture->setAnchor(0, 1);
    EXPECT_FALSE(picture->isAnchored());
    EXPECT_FALSE(group()->isAnchored());
    EXPECT_EQ(picture->getScaleX(), 1.0f);
    EXPECT_EQ(picture->getScaleY(), 1.0f);
}

TEST_F(RenderTree, AddChildRefusesWhatIsNotARenderNode)
{
    LogCapture capture;
    GGRenderNode* holder = group();
    // The string is refused with a warning, and the child list stays empty.
    holder->addChild(stringWithText("not a node"));
    EXPECT_TRUE(holder->children().empty());
    EXPECT_EQ(capture.warnings(),
              std::vector<std::string>{"Non-GGRenderObject GGString added to GGrenderNode."});
    GGRenderNode* child = group();
    holder->addChild(child);
    ASSERT_EQ(holder->children().size(), 1u);
    EXPECT_EQ(holder->children()[0].get(), child);
    // The list does not set the parent; the caller does.
    EXPECT_EQ(child->getParent(), nullptr);
}

// Each test that needs the process-wide event manager makes one; the
// fixture drops it.
GGEventManager& makeEventManager()
{
    setEventManager(GGRef<GGEventManager>::adopt(GGEventManager::make()).get());
    return *eventManager();
}

// The node's teardown asks the manager to forget it, which must leave the
// records of other nodes alone; then the children it alone held go.
TEST_F(RenderTree, DestructionLeavesOtherNodesRecordsAndReleasesChildren)
{
    GGEventManager& manager = makeEventManager();
    GGRef<GGRenderNode> parent = GGRef<GGRenderNode>::adopt(GGRenderNode::make());
    GGRef<GGRenderNode> kept = GGRef<GGRenderNode>::adopt(GGRenderNode::make());
    GGRenderNode* dropped = GGRenderNode::make();
    adopt(parent.get(), kept.get());
    adopt(parent.get(), dropped);
    // After this release the parent is the only holder of dropped, so dropped goes when the parent
    // goes.
    release(dropped);
    manager.addRenderObject(1, kept.get());
    // Three holders: the test, the parent's child list and the manager's record.
    EXPECT_EQ(kept->refCount(), 3);
    // Dropping the last reference to the parent tears it down: the manager keeps kept's record,
    // and kept loses the parent's reference and its parent link.
    parent = nullptr;
    EXPECT_EQ(manager.renderObjectCount(), 1);
    EXPECT_EQ(kept->refCount(), 2);
    EXPECT_EQ(kept->getParent(), nullptr);
}

class RecordingScene final : public GGBaseScene {
  public:
    static RecordingScene* make() { return new RecordingScene(); }
    // Records each request handed to it, in order.
    void handleRequest(int32_t request) override { requests.push_back(request); }
    std::vector<int32_t> requests;
};

TEST_F(RenderTree, SceneHandsAPendingRequestOnOnce)
{
    GGRef<RecordingScene> scene = GGRef<RecordingScene>::adopt(RecordingScene::make());
    // With nothing pending, dispatch calls nothing.
    scene->dispatchPendingRequest();
    EXPECT_TRUE(scene->requests.empty());
    scene->setPendingRequest(7);
    scene->dispatchPendingRequest();
    // The second dispatch finds the request already cleared, so 7 is handed on once and the
    // pending value reads 0 afterwards.
    scene->dispatchPendingRequest();
    EXPECT_EQ(scene->requests, std::vector<int32_t>{7});
    EXPECT_EQ(scene->pendingRequest(), 0);
}

// Logs each draw of it with the number of draws the backend has seen.
class PassObject final : public GGRenderNode {
  public:
    // Each object logs how many draws the backend had recorded when it was drawn, so the test sees
    // where it fell relative to the scene's own draws.
    static GGRef<PassObject> make(const GGNullBackend& backend, std::vector<std::string>& log)
    {
        return GGRef<PassObject>::adopt(new PassObject(backend, log));
    }
    // Logs instead of drawing.
    void draw() override { m_log.push_back("pass object after " + std::to_string(m_backend.draws().size())); }

  private:
    PassObject(const GGNullBackend& backend, std::vector<std::string>& log) : m_backend(backend), m_log(log)
    {
    }
    const GGNullBackend& m_backend;
    std::vector<std::string>& m_log;
};

TEST_F(RenderTree, TheCurrentSceneDrawsUntransformedThenItsPassObjects)
{
    std::vector<std::string> events;
    GGEventManager& manager = makeEventManager();
    // Pass objects on layers 1 and 2; neither should run while the scene is not current.
    manager.addRenderObject(1, PassObject::make(backend(), events).get());
    manager.addRenderObject(2, PassObject::make(backend(), events).get());
    GGRef<GGBaseScene> scene = GGRef<GGBaseScene>::adopt(GGBaseScene::make());
    GGImage* picture = image(4, 4);
    ASSERT_NE(picture, nullptr);
    adopt(scene.get(), picture);
    scene->setPosition({500, 500});
    picture->setPosition({10, 20});

    // Not current: an ordinary node.
    scene->draw();
    ASSERT_EQ(draws().size(), 1u);
    // As an ordinary node the scene applies its position: the image's (10, 20) plus the scene's
    // (500, 500).
    expectNear(transformed(draws()[0].parameter(GGParameterSlot::ModelViewProj), {0, 0}), {510, 520},
               "any node");
    EXPECT_TRUE(events.empty());

    setCurrentScene(scene.get());
    // As the current scene, its own position is not applied, so the image lands at (10, 20); the
    // layer-1 object then logs 2, because the earlier draw and the scene child's draw come before
    // it.
    scene->draw();
    ASSERT_EQ(draws().size(), 2u);
    expectNear(transformed(draws()[1].parameter(GGParameterSlot::ModelViewProj), {0, 0}), {10, 20},
               "scene root");
    // Only the layer-1 object, after the scene's own children.
    EXPECT_EQ(events, std::vector<std::string>{"pass object after 2"});
    EXPECT_EQ(transformStack().depth(), 0);
}

TEST_F(RenderTree, StoppingASceneDropsTheTreeAndResetsTheEventManager)
{
    GGEventManager& manager = makeEventManager();
    GGRef<GGBaseScene> scene = GGRef<GGBaseScene>::adopt(GGBaseScene::make());
    GGRef<GGRenderNode> child = GGRef<GGRenderNode>::adopt(GGRenderNode::make());
    adopt(scene.get(), child.get());
    // A render object and a callback are registered so the stop can be seen to clear both.
    manager.addRenderObject(1, group());
    manager.addCallback(1, [] {});
    // Held by the test and by the scene's child list.
    EXPECT_EQ(child->refCount(), 2);
    // Stopping empties the child list, which returns the child to the test's single reference, and
    // empties the manager's render objects and callbacks.
    scene->stop();
    EXPECT_TRUE(scene->children().empty());
    EXPECT_EQ(child->refCount(), 1);
    EXPECT_EQ(manager.renderObjectCount(), 0);
    EXPECT_EQ(manager.callbackCount(), 0);
}

} // namespace
