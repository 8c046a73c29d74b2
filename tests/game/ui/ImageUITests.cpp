// The UI list on its own: id ranges, the sort rule, where an image tree
// draws (read from the transform stack by probe nodes), the scissor, the
// button hit test, parenting and deleting.
#include "game/ui/ImageUI.h"

#include "core/GGAutoreleasePool.h"
#include "render/GGGraphicsContext.h"
#include "render/GGRenderState.h"
#include "render/TransformStack.h"
#include "render/backend/null/GGNullBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A node with fixed bounds that records, each time it draws, the transform
// it was drawn with and the scissor that was set.
class ProbeNode final : public GGRenderNode {
  public:
    // The default box is the one the ButtonHits cases rely on; a test that needs other bounds
    // passes its own.
    static GGRef<ProbeNode> make(GGRect box = {-5, -5, 5, 5})
    {
        // adopt pairs with the fresh new here, while an object the list already holds is taken
        // with retain instead.
        return GGRef<ProbeNode>::adopt(new ProbeNode(box));
    }

    // Runs once per draw of the node, so the size of tops counts how many times it was drawn; the
    // tests use this to tell whether the list or a parent drew it.
    void draw() override
    {
        tops.push_back(transformStack().top());
        // Without a graphics context nothing goes into scissors, so scissors can be shorter than
        // tops.
        if (hasGraphicsContext()) {
            const GGGraphicsRenderer& renderer = graphicsContext().renderer();
            // A disabled scissor is stored as all -1, so it can never equal a real rectangle such
            // as the viewport {0, 0, 1280, 720}.
            scissors.push_back(renderer.isScissorEnabled() ? renderer.scissor() : GGIntRect{-1, -1, -1, -1});
        }
    }
    GGRect bounds() const override { return m_box; }

    // Where the local point lands with the transform of the n-th draw.
    GGPoint mapped(GGPoint local, size_t n = 0) const
    {
        // The point is a row vector with w = 1 multiplied by the recorded matrix; tops.at throws
        // if the node was drawn fewer than n + 1 times. With only a move to (10, 20), the local
        // (1, 1) comes out at (11, 21).
        const GGVector4 out = transformRow({local.x, local.y, 0, 1}, tops.at(n));
        return {out.x, out.y};
    }

    std::vector<GGMatrix4> tops;
    std::vector<GGIntRect> scissors;

  private:
    explicit ProbeNode(GGRect box) : m_box(box) {}
    GGRect m_box;
};

// Members are initialised in declaration order, so both nodes exist before addImage and the parent
// is added first, giving the list order parent, child. The two are not linked here; a case that
// wants them linked calls parentChild.
struct Tree {
    ImageUI ui;
    GGRef<ProbeNode> parentNode = ProbeNode::make();
    GGRef<ProbeNode> childNode = ProbeNode::make();
    int32_t parent = ui.addImage(parentNode.get(), {});
    int32_t child = ui.addImage(childNode.get(), {});
    // find's pointer is dereferenced unchecked, so these accessors hold only while both ids stay
    // in the list.
    GameImage& parentImage() { return *ui.find(parent); }
    GameImage& childImage() { return *ui.find(child); }
};

class ImageList : public testing::Test {
  protected:
    void SetUp() override
    {
        // The null backend gives draw a graphics context with no real device, which ProbeNode
        // needs in order to record scissors.
        createGraphicsContext(GGBackendKind::Null);
        // Starting from an empty stack is what lets the transform cases check that draw leaves the
        // depth at 0.
        transformStack().reset();
    }
    void TearDown() override
    {
        // The pool is drained first and render state reset after, so each test starts with neither
        // left over.
        drainPool();
        resetRenderState();
    }
};

TEST(IdRange, HandsOutIdsInOrderWrapsAndSkipsIdsInUse)
{
    // Each case copies a range, takes as many ids as expected lists, and treats the ids in inUse
    // as taken; ids handed out earlier are not added to inUse. The range fields read as first,
    // last and next, as the wrap case shows.
    struct Case {
        const char* name;
        IdRange range;
        std::vector<int32_t> inUse;
        std::vector<int32_t> expected;
    };
    // SkipsIdsInUse traced: from next 4, 4 is free; then 5 is in use, the range wraps to 1, also
    // in use, and returns 2; then 3. In NoneLeft both 1 and 2 are in use, so every take returns 0.
    const Case cases[] = {
        {"FromTheFirst", kImageIds, {}, {1000000, 1000001, 1000002}},
        {"ButtonsFromTheirOwnFirst", kButtonIds, {}, {2000000, 2000001}},
        {"WrapsAfterTheLast", {1000000, 2147483647, 2147483646}, {}, {2147483646, 2147483647, 1000000}},
        {"SkipsIdsInUse", {1, 5, 4}, {5, 1}, {4, 2, 3}},
        {"NoneLeft", {1, 2, 1}, {1, 2}, {0, 0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A copy, because take changes the range and the cases are const.
        IdRange range = test.range;
        std::vector<int32_t> got;
        for (size_t i = 0; i < test.expected.size(); ++i) {
            got.push_back(range.take([&test](int32_t id) {
                return std::find(test.inUse.begin(), test.inUse.end(), id) != test.inUse.end();
            }));
        }
        EXPECT_EQ(got, test.expected);
    }
}

TEST_F(ImageList, SortPlacesAnImageBeforeTheFirstLowerKey)
{
    struct Sort {
        char image;
        int32_t key;
    };
    struct Case {
        const char* name;
        std::vector<Sort> sorts;
        // Images created after the sorts.
        std::string later;
        std::string expected;
    };
    // The expected orders fit a rule where an image not yet sorted counts as key 0 and a sorted
    // one is taken out and put before the first image with a lower key, or last if none is lower.
    // EqualKeysLastSortedComesLast: b with 1 goes before a, giving bac; a with 1 is then taken out
    // of b, c and put before c, the first key under 1, giving bac again. NegativeKeyGoesToTheEnd:
    // no key is under -1, so a goes last.
    const Case cases[] = {
        {"CreationOrderWithoutSorting", {}, "", "abc"},
        {"HigherKeyGoesFront", {{'c', 2}}, "", "cab"},
        {"LowerKeyDrawsOnTop", {{'a', 5}, {'b', 1}}, "", "abc"},
        {"NewImagesGoLastWhateverTheKeys", {{'a', 5}, {'b', 1}}, "d", "abcd"},
        {"EqualKeysLastSortedComesLast", {{'b', 1}, {'a', 1}}, "", "bac"},
        {"EqualKeysOtherOrder", {{'a', 1}, {'b', 1}}, "", "abc"},
        {"NegativeKeyGoesToTheEnd", {{'a', -1}}, "", "bca"},
        {"ResortingMovesAgain", {{'a', 5}, {'a', 0}}, "", "bca"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ImageUI ui;
        std::vector<std::pair<char, int32_t>> names;
        // Each image gets a fresh node, and its letter is stored with the returned id so the final
        // order can be mapped back to letters.
        const auto create = [&](char name) {
            const GGRef<GGRenderNode> node = GGRef<GGRenderNode>::adopt(GGRenderNode::make());
            names.emplace_back(name, ui.addImage(node.get(), {}));
        };
        for (const char name : std::string("abc"))
            create(name);
        for (const Sort& sort : test.sorts) {
            // Every image with the case's letter is sorted, and each sortImage call must report
            // success.
            for (const auto& [name, id] : names) {
                if (name == sort.image)
                    EXPECT_TRUE(ui.sortImage(id, sort.key));
            }
        }
        for (const char name : test.later)
            create(name);
        std::string order;
        // images() is walked front to back, which is the order under test.
        for (const GGRef<GameImage>& image : ui.images()) {
            for (const auto& [name, id] : names) {
                if (id == image->id)
                    order += name;
            }
        }
        EXPECT_EQ(order, test.expected);
    }
    // An id the list never handed out is not sorted and gives false.
    ImageUI ui;
    EXPECT_FALSE(ui.sortImage(1234, 1));
}

TEST_F(ImageList, ImageTreeDrawsWhereItsTransformsPutIt)
{
    struct Case {
        const char* name;
        void (*arrange)(Tree&);
        // A point of the child's node and where it must land.
        GGPoint local;
        GGPoint expected;
    };
    // The cases fit a point path of rotate, then scale, then move, with each parent applied the
    // same way after its child. ChildInsideItsParent: the local (1, 1) moves to (11, 1), the
    // parent's scale 2 makes it (22, 2), and the parent's move gives (122, 52).
    const Case cases[] = {
        {"Position",
         [](Tree& t) {
             t.childImage().position = {10, 20};
         },
         {1, 1},
         {11, 21}},
        {"ScaleAfterPosition",
         [](Tree& t) {
             t.childImage().position = {10, 20};
             t.childImage().scaleX = 2;
             t.childImage().scaleY = 3;
         },
         {1, 1},
         {12, 23}},
        {"PopScaleMultipliesBothScales",
         [](Tree& t) {
             // Both scales are multiplied by popScale: x becomes 2 x 1.5 = 3 and y 1 x 1.5 = 1.5,
             // so (2, 2) lands at (6, 3).
             t.childImage().scaleX = 2;
             t.childImage().popScale = 1.5f;
         },
         {2, 2},
         {6, 3}},
        {"EffectOffsetMovesThePosition",
         [](Tree& t) {
             t.childImage().position = {10, 20};
             t.childImage().effectOffset = {3, -4};
         },
         {0, 0},
         {13, 16}},
        {"PositiveRotationTurnsClockwise", [](Tree& t) { t.childImage().rotation = 90; }, {10, 0}, {0, -10}},
        {"RotationBeforeScale",
         [](Tree& t) {
             // (0, 10) turned clockwise becomes (10, 0) and only then is doubled across to (20,
             // 0); scaling first would leave (0, 10) unchanged and turn it to (10, 0).
             t.childImage().rotation = 90;
             t.childImage().scaleX = 2;
         },
         {0, 10},
         {20, 0}},
        {"ChildInsideItsParent",
         [](Tree& t) {
             ASSERT_EQ(t.ui.parentChild(t.parent, t.child), ParentResult::Done);
             t.parentImage().position = {100, 50};
             t.parentImage().scaleX = 2;
             t.parentImage().scaleY = 2;
             t.childImage().position = {10, 0};
         },
         {1, 1},
         {122, 52}},
        {"ChildOfARotatedParent",
         [](Tree& t) {
             ASSERT_EQ(t.ui.parentChild(t.parent, t.child), ParentResult::Done);
             t.parentImage().position = {100, 100};
             t.parentImage().rotation = 90;
             // The child's (10, 0), turned clockwise by its parent, becomes (0, -10) before the
             // parent's move to (100, 100), landing at (100, 90).
             t.childImage().position = {10, 0};
         },
         {0, 0},
         {100, 90}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Tree tree;
        test.arrange(tree);
        tree.ui.draw();
        // A parented child must be drawn through its parent only; a second draw by the list would
        // make this 2.
        ASSERT_EQ(tree.childNode->tops.size(), 1u) << "drawn once";
        const GGPoint got = tree.childNode->mapped(test.local);
        EXPECT_NEAR(got.x, test.expected.x, 0.05);
        EXPECT_NEAR(got.y, test.expected.y, 0.05);
        // Every push made while drawing must be popped again.
        EXPECT_EQ(transformStack().depth(), 0);
    }
}

TEST_F(ImageList, HiddenImagesAndChildrenAreNotDrawnByTheList)
{
    Tree tree;
    ASSERT_EQ(tree.ui.parentChild(tree.parent, tree.child), ParentResult::Done);
    tree.ui.draw();
    EXPECT_EQ(tree.parentNode->tops.size(), 1u);
    EXPECT_EQ(tree.childNode->tops.size(), 1u) << "drawn by its parent only";
    // Hiding the child stops only its own draw; the parent is still drawn.
    tree.childImage().hidden = true;
    tree.ui.draw();
    EXPECT_EQ(tree.parentNode->tops.size(), 2u);
    EXPECT_EQ(tree.childNode->tops.size(), 1u);
    tree.childImage().hidden = false;
    tree.parentImage().hidden = true;
    tree.ui.draw();
    EXPECT_EQ(tree.parentNode->tops.size(), 2u);
    EXPECT_EQ(tree.childNode->tops.size(), 1u) << "a hidden parent hides its children";
}

TEST_F(ImageList, ScissorCoversTheImageTreeAndIsResetToTheWholeScreen)
{
    GGGraphicsRenderer& renderer = graphicsContext().renderer();
    // The scissor is reset to this viewport after the tree, so whole below must match it.
    renderer.setViewport(0, 0, 1280, 720);
    Tree tree;
    ASSERT_EQ(tree.ui.parentChild(tree.parent, tree.child), ParentResult::Done);
    // Added after the tree, so its draw shows the scissor state the tree left behind.
    const GGRef<ProbeNode> after = ProbeNode::make();
    tree.ui.addImage(after.get(), {});
    tree.parentImage().scissor = {10, 20, 30, 40};
    tree.parentImage().scissorOn = true;
    tree.ui.draw();
    const GGIntRect box{10, 20, 30, 40};
    const GGIntRect whole{0, 0, 1280, 720};
    ASSERT_EQ(tree.parentNode->scissors.size(), 1u);
    EXPECT_EQ(tree.parentNode->scissors[0], box);
    // The child, drawn inside its parent, gets the same box. The later image sees the whole
    // viewport, not a disabled scissor, which ProbeNode would record as -1s.
    EXPECT_EQ(tree.childNode->scissors[0], box);
    EXPECT_EQ(after->scissors.at(0), whole);
}

// Buttons on images whose nodes cover -5..5 on both axes.
class ButtonHits : public ImageList {
  protected:
    // Adds an image with a fresh probe node at the given position and returns its id.
    int32_t image(GGPoint position)
    {
        const GGRef<ProbeNode> node = ProbeNode::make();
        return m_ui.addImage(node.get(), position);
    }
    int32_t button(int32_t image, int32_t parent)
    {
        // The empty values fill createButton's other two arguments; only the image and the parent
        // take part in the hit test.
        return m_ui.createButton(Mossy::Value(), image, parent, Mossy::Value());
    }
    ImageUI m_ui;
};

TEST_F(ButtonHits, HitTestFollowsParentScaleAndBlockingAncestors)
{
    struct Case {
        const char* name;
        void (*arrange)(GameImage& image, GameImage& parent, GameImage& grandparent);
        GGPoint point;
        bool hit;
    };
    // The parent at (100, 100) with scale 2 places the image at (10, 0):
    // it covers 110..130 across and 90..110 up.
    const Case cases[] = {
        {"InsideThePlacedArea", [](GameImage&, GameImage&, GameImage&) {}, {125, 105}, true},
        {"OnTheEdge", [](GameImage&, GameImage&, GameImage&) {}, {110, 90}, true},
        {"WithoutTheParentScaleItWouldBeInside",
         [](GameImage&, GameImage&, GameImage&) {},
         {106, 100},
         false},
        {"OnlyTheParentsXScaleCounts",
         [](GameImage&, GameImage& p, GameImage&) { p.scaleY = 10; },
         {125, 105},
         true},
        {"ImageHidden", [](GameImage& i, GameImage&, GameImage&) { i.hidden = true; }, {125, 105}, false},
        {"ImageUntouchable",
         [](GameImage& i, GameImage&, GameImage&) { i.untouchable = true; },
         {125, 105},
         false},
        {"ImageFrozen", [](GameImage& i, GameImage&, GameImage&) { i.frozen = 1; }, {125, 105}, false},
        {"ParentHidden", [](GameImage&, GameImage& p, GameImage&) { p.hidden = true; }, {125, 105}, false},
        {"ParentFrozen", [](GameImage&, GameImage& p, GameImage&) { p.frozen = 2; }, {125, 105}, false},
        {"GrandparentHidden",
         [](GameImage&, GameImage&, GameImage& g) { g.hidden = true; },
         {125, 105},
         false},
        {"GrandparentUntouchable",
         [](GameImage&, GameImage&, GameImage& g) { g.untouchable = true; },
         {125, 105},
         false},
        {"AStrayPopDoesNotFreeze",
         [](GameImage& i, GameImage&, GameImage&) { i.frozen = -1; },
         {125, 105},
         true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Cleared first so each case builds the same three images afresh.
        m_ui.clear();
        const int32_t grandparent = image({});
        const int32_t parent = image({100, 100});
        const int32_t shown = image({10, 0});
        // Only grandparent and parent are linked with parentChild; shown is tied to parent solely
        // through the button's parent argument, which is what brings the parent's position and
        // scale into the hit area. Unscaled, shown would cover 105..115 across and 106 would hit;
        // scaled, the area is 110..130 and 106 misses.
        ASSERT_EQ(m_ui.parentChild(grandparent, parent), ParentResult::Done);
        m_ui.find(parent)->scaleX = 2;
        const int32_t id = button(shown, parent);
        test.arrange(*m_ui.find(shown), *m_ui.find(parent), *m_ui.find(grandparent));
        // buttonAt gives 0 when nothing is hit. In the frozen cases, positive counts block the hit
        // and -1 does not.
        EXPECT_EQ(m_ui.buttonAt(test.point), test.hit ? id : 0);
    }
}

TEST_F(ButtonHits, NewerButtonWinsAndMissingImagesAreSkipped)
{
    // first covers 45..55 across and second 47..57, so (51, 50) is inside both and (46, 50) only
    // inside first.
    const int32_t first = image({50, 50});
    const int32_t second = image({52, 50});
    const int32_t older = button(first, 0);
    const int32_t newer = button(second, 0);
    EXPECT_EQ(m_ui.buttonAt({51, 50}), newer);
    EXPECT_EQ(m_ui.buttonAt({46, 50}), older);
    // With second gone, the overlap point falls through to older, and (500, 500) is inside
    // neither.
    m_ui.deleteImage(second);
    EXPECT_EQ(m_ui.findButton(newer), nullptr) << "deleting the image removes its button";
    EXPECT_EQ(m_ui.buttonAt({51, 50}), older);
    EXPECT_EQ(m_ui.buttonAt({500, 500}), 0);
}

TEST_F(ImageList, ParentingRefusesCyclesAndMovesAChildFromItsOldParent)
{
    ImageUI ui;
    std::vector<GGRef<ProbeNode>> nodes;
    std::vector<int32_t> ids;
    for (int i = 0; i < 4; ++i) {
        nodes.push_back(ProbeNode::make());
        ids.push_back(ui.addImage(nodes.back().get(), {}));
    }
    const int32_t a = ids[0], b = ids[1], c = ids[2], d = ids[3];
    // Parenting an image to itself and naming an unknown id are refused, and neither counts as a
    // cycle.
    EXPECT_EQ(ui.parentChild(a, a), ParentResult::Refused);
    EXPECT_EQ(ui.parentChild(a, 999), ParentResult::Refused);
    ASSERT_EQ(ui.parentChild(a, b), ParentResult::Done);
    ASSERT_EQ(ui.parentChild(b, c), ParentResult::Done);
    // a is b's parent and c's grandparent, so making either of them a's parent would close a loop;
    // the refused calls must leave a with parentId 0, as an unparented image.
    EXPECT_EQ(ui.parentChild(c, a), ParentResult::Cycle) << "a grandchild cannot become the parent";
    EXPECT_EQ(ui.parentChild(b, a), ParentResult::Cycle);
    EXPECT_EQ(ui.find(a)->parentId, 0);

    // c moves from b to d: b no longer draws it, so it draws once.
    ASSERT_EQ(ui.parentChild(d, c), ParentResult::Done);
    // The move takes c out of b's children, so c has just one parent.
    EXPECT_TRUE(ui.find(b)->children.empty());
    EXPECT_EQ(ui.find(c)->parentId, d);
    ui.draw();
    EXPECT_EQ(nodes[2]->tops.size(), 1u);
    // Every node, roots and children alike, is drawn exactly once.
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(nodes[i]->tops.size(), 1u) << i;

    // Deleting a goes down through b only.
    ui.deleteImage(a);
    // Deleting a takes b, its child, but c had already left b for d and stays.
    EXPECT_FALSE(ui.imageExists(a));
    EXPECT_FALSE(ui.imageExists(b));
    EXPECT_TRUE(ui.imageExists(c));
    EXPECT_TRUE(ui.imageExists(d));
}

TEST_F(ImageList, DeletingAParentTakesItsChildrenAndTheirButtons)
{
    ImageUI ui;
    const GGRef<ProbeNode> node = ProbeNode::make();
    // The same node backs all four images.
    const int32_t top = ui.addImage(node.get(), {});
    const int32_t middle = ui.addImage(node.get(), {});
    const int32_t leaf = ui.addImage(node.get(), {});
    const int32_t other = ui.addImage(node.get(), {});
    ASSERT_EQ(ui.parentChild(top, middle), ParentResult::Done);
    ASSERT_EQ(ui.parentChild(middle, leaf), ParentResult::Done);
    // This button sits on leaf, and the next sits on other but names leaf as its parent; both are
    // expected to go with top's subtree, while the last, on other with no parent, stays.
    ui.createButton(Mossy::Value(), leaf, middle, Mossy::Value());
    ui.createButton(Mossy::Value(), other, leaf, Mossy::Value());
    const int32_t kept = ui.createButton(Mossy::Value(), other, 0, Mossy::Value());
    ui.deleteImage(top);
    ASSERT_EQ(ui.images().size(), 1u);
    EXPECT_EQ(ui.images()[0]->id, other);
    ASSERT_EQ(ui.buttons().size(), 1u);
    EXPECT_EQ(ui.buttons()[0]->id, kept);
}

TEST_F(ImageList, DeletingAChildPutsItsScaleAndAlphaBackAndLeavesItsParent)
{
    ImageUI ui;
    const GGRef<ProbeNode> parentNode = ProbeNode::make();
    const GGRef<ProbeNode> childNode = ProbeNode::make();
    const int32_t parent = ui.addImage(parentNode.get(), {});
    // retain gives the test its own reference, so the image can still be inspected after the list
    // deletes it.
    const GGRef<GameImage> child = GGRef<GameImage>::retain(ui.find(ui.addImage(childNode.get(), {})));
    ASSERT_EQ(ui.parentChild(parent, child->id), ParentResult::Done);
    child->scaleX = 3;
    childNode->setAlphaTree(0.25f);
    ui.deleteImage(child->id);
    // Deleting also puts the node's alpha back to 1 and removes the child from its parent's
    // children.
    EXPECT_EQ(child->scaleX, 1);
    EXPECT_EQ(childNode->getAlpha(), 1);
    EXPECT_TRUE(ui.find(parent)->children.empty());
}

TEST_F(ImageList, PopAndWiggleRunOnTheImageAndPutTheirValuesBack)
{
    ImageUI ui;
    const GGRef<ProbeNode> node = ProbeNode::make();
    GameImage& image = *ui.find(ui.addImage(node.get(), {}));
    // With arguments 1 and 2, a further second after the first step ends the pop, restores
    // popScale to 1 and clears effectMotor.
    image.startPop(1, 2);
    ui.update(0.125f);
    EXPECT_FLOAT_EQ(image.popScale, 1.5f) << "half way up the quick rise";
    ui.update(1);
    EXPECT_EQ(image.popScale, 1);
    EXPECT_FALSE(image.effectMotor);

    // With arguments 1, 10 and 2, a 0.25 s step reaches an x offset of 10; at 1.5 s in all the
    // effect is still running, and at 2.1 s it has ended with the offset back at 0.
    image.startWiggle(1, 10, 2);
    ui.update(0.25f);
    EXPECT_NEAR(image.effectOffset.x, 10, 0.01);
    ui.update(0.75f);
    ui.update(0.5f);
    ASSERT_TRUE(image.effectMotor) << "the second loop is running";
    ui.update(0.6f);
    EXPECT_FALSE(image.effectMotor);
    EXPECT_EQ(image.effectOffset, (GGPoint{0, 0}));

    image.startWiggle(1, 10, 0);
    ui.update(0.25f);
    // Starting a pop ends the running wiggle and clears its offset.
    image.startPop(1, 2);
    EXPECT_EQ(image.effectOffset, (GGPoint{0, 0})) << "a pop replaces the wiggle";
    // A zero time also stops the pop that was running, leaving popScale at 1.
    image.startWiggle(0, 10, 0);
    EXPECT_FALSE(image.effectMotor) << "no time stops the effect";
    EXPECT_EQ(image.popScale, 1);
}

} // namespace
