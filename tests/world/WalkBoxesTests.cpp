// Walkbox loading, merging into walk areas, and the requests the room
// forwards (paths, clamping, hiding), on small rooms drawn so the expected
// answer can be worked out by hand.
#include "core/GGArray.h"
#include "core/GGDictionary.h"
#include "core/GGGeometryObjects.h"
#include "core/GGNumber.h"
#include "core/GGString.h"
#include "world/WalkBoxes.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// One walkbox element to load; a null field leaves its key out of the element dictionary, so a
// test can build an element that lacks a polygon, a name or a facing.
struct Box {
    const char* polygon;
    const char* name = nullptr;
    const char* facing = nullptr;
};

// Builds the array of dictionaries that loadWalkboxes reads, one per Box and in the same order;
// only the non-null fields become "polygon", "name" and "facing" entries.
GGArray* walkboxArray(const std::vector<Box>& boxes)
{
    GGArray* elements = array();
    for (const Box& box : boxes) {
        GGDictionary* element = dictionary();
        if (box.polygon)
            element->setObject("polygon", stringWithText(box.polygon));
        if (box.name)
            element->setObject("name", stringWithText(box.name));
        if (box.facing)
            element->setObject("facing", stringWithText(box.facing));
        elements->append(element);
    }
    return elements;
}

// Formats an axis-aligned rectangle as loader corner text, going (x0,y0), (x1,y0), (x1,y1),
// (x0,y1); for example rect(0, 0, 10, 10) gives "(0,0);(10,0);(10,10);(0,10)".
std::string rect(int x0, int y0, int x1, int y1)
{
    return "(" + std::to_string(x0) + "," + std::to_string(y0) + ");(" + std::to_string(x1) + "," +
           std::to_string(y0) + ");(" + std::to_string(x1) + "," + std::to_string(y1) + ");(" +
           std::to_string(x0) + "," + std::to_string(y1) + ")";
}

// Owns the collection for one test and loads it as a room named "Yard".
struct Room {
    // Held in a GGRef so the collection lives exactly as long as the Room.
    GGRef<WalkBoxes> walkboxes = GGRef<WalkBoxes>::adopt(WalkBoxes::make());
    // The loader's return value: 0 when every element was kept, and -1 as soon as any element is
    // refused or dropped, as the load cases show.
    int32_t result = 0;

    // Walk graphs are built right after loading, so every test sees areas whose path nodes and
    // links are already in place.
    explicit Room(const std::vector<Box>& boxes, GGWalkboxSetting setting = GGWalkboxSetting::Enabled)
    {
        result = walkboxes->loadWalkboxes(stringWithText("Yard"), walkboxArray(boxes), setting);
        walkboxes->buildWalkGraphs();
    }
    // The Box entries point into the strings of the polygons vector, which stays alive for the
    // whole constructor and so for the whole loadWalkboxes call.
    explicit Room(const std::vector<std::string>& polygons)
    {
        std::vector<Box> boxes;
        for (const std::string& polygon : polygons)
            boxes.push_back({polygon.c_str()});
        result =
            walkboxes->loadWalkboxes(stringWithText("Yard"), walkboxArray(boxes), GGWalkboxSetting::Enabled);
        walkboxes->buildWalkGraphs();
    }

    // Dereferences the i-th area with no check of its own, so tests assert the area count before
    // they call this.
    const JoinedWalkPolygon& area(size_t i = 0) const { return *walkboxes->areas().at(i); }
    std::vector<GGPoint> path(GGPoint from, GGPoint to)
    {
        // A null result becomes an empty vector, so "no path" compares equal to {} in the
        // expectations.
        const GGLineObject* line = walkboxes->findPath(1, from, to);
        return line ? line->points() : std::vector<GGPoint>{};
    }
};

// Orders points by x and then by y, so corner lists compare equal whatever corner or winding the
// merge starts from.
std::vector<GGPoint> sorted(std::vector<GGPoint> points)
{
    std::sort(points.begin(), points.end(),
              [](GGPoint a, GGPoint b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    return points;
}

// Node positions in node-list order; callers sort them before comparing.
std::vector<GGPoint> nodePositions(const JoinedWalkPolygon& area)
{
    std::vector<GGPoint> positions;
    for (const GGRef<PathNode>& node : area.nodes())
        positions.push_back(node->position);
    return positions;
}

// A 300 x 300 square ring around the gap (100, 100)-(200, 200), from four
// overlapping walkboxes.
std::vector<std::string> ring()
{
    // Top band, bottom band, left column and right column; each pair of neighbours overlaps in a
    // 100 x 100 corner square, so the union is the full square minus its centre.
    return {rect(0, 0, 300, 100), rect(0, 200, 300, 300), rect(0, 0, 100, 300), rect(200, 0, 300, 300)};
}

} // namespace

// Lets gtest print GGPoint values as (x,y) in failure messages instead of as raw bytes.
void PrintTo(const GGPoint& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ")"; }

// ---------------------------------------------------------------- loading

struct LoadCase {
    const char* name;
    std::vector<Box> boxes;
    // Expected loader return: 0, or -1 when any element is refused.
    int32_t result;
    // Corners of each kept walkbox, in load order; a refused element leaves no entry.
    std::vector<std::vector<GGPoint>> corners;
    // Expected warning texts, in the order they are logged.
    std::vector<std::string> warnings;
};

class WalkBoxesLoad : public testing::TestWithParam<LoadCase> {};

TEST_P(WalkBoxesLoad, ReadsCornersAndRefusesBadElements)
{
    const LoadCase& c = GetParam();
    // The capture is created before the Room so that warnings logged during loading are recorded.
    const LogCapture log;
    const Room room(c.boxes);
    EXPECT_EQ(room.result, c.result);
    EXPECT_EQ(log.warnings(), c.warnings);
    std::vector<std::vector<GGPoint>> corners;
    for (const GGRef<WalkBox>& walkbox : room.walkboxes->walkboxes())
        corners.push_back(walkbox->polygon()->corners());
    EXPECT_EQ(corners, c.corners);
}

// Rules these cases pin down: fewer than four corners refuses the element; braces work like
// parentheses; repeated or trailing separators add nothing, while a leading one adds an origin
// corner; an unparsable field becomes (0,0); infinite, NaN or huge coordinates refuse the element,
// which is named by its name or else by its 1-based position; a refused element does not stop
// later ones.
const LoadCase kLoadCases[] = {
    {"Square", {{"(0,0);(10,0);(10,10);(0,10)"}}, 0, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, {}},
    {"ThreeCorners",
     {{"(0,0);(10,0);(10,10)"}},
     -1,
     {},
     {"Room 'Yard': Walkbox polygon is less than 4 points."}},
    {"MissingPolygon", {{nullptr}}, -1, {}, {"Room 'Yard': Illegal or missing walkbox polygon."}},
    {"BracedCornersAndRuns",
     {{"{1.5,2};;{10,2};{10,10};;;{1.5,10};"}},
     0,
     {{{1.5, 2}, {10, 2}, {10, 10}, {1.5, 10}}},
     {}},
    {"LeadingSeparatorAddsOrigin",
     {{";(10,10);(20,10);(20,20)"}},
     0,
     {{{0, 0}, {10, 10}, {20, 10}, {20, 20}}},
     {}},
    {"BadFieldIsOrigin", {{"(5,5);junk;(20,20);(5,20)"}}, 0, {{{5, 5}, {0, 0}, {20, 20}, {5, 20}}}, {}},
    {"BadElementKeepsOthers",
     {{"(0,0);(1,0);(1,1)"}, {"(0,0);(10,0);(10,10);(0,10)"}},
     -1,
     {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
     {"Room 'Yard': Walkbox polygon is less than 4 points."}},
    {"InfiniteCornerRefused",
     {{"(inf,0);(10,0);(10,10);(0,10)", "gate"}, {"(0,0);(10,0);(10,10);(0,10)"}},
     -1,
     {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
     {"Room 'Yard': Walkbox 'gate' has a corner outside the allowed range."}},
    {"NanCornerRefused",
     {{"(0,0);(10,nan);(10,10);(0,10)"}},
     -1,
     {},
     {"Room 'Yard': Walkbox 1 has a corner outside the allowed range."}},
    {"HugeCornerRefused",
     {{"(0,0);(10,0);(10,10);(0,10)"}, {"(0,0);(1e19,0);(10,10);(0,10)"}},
     -1,
     {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
     {"Room 'Yard': Walkbox 2 has a corner outside the allowed range."}},
};

// Each case's name field becomes its test name, so names must be unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, WalkBoxesLoad, testing::ValuesIn(kLoadCases),
                         [](const testing::TestParamInfo<LoadCase>& info) { return info.param.name; });

TEST(WalkBoxesLoad, TwentyWalkboxesLoadAndATwentyFirstIsDropped)
{
    // Twenty is the limit, and the 21st walkbox is dropped with a warning and result -1.
    for (const int count : {20, 21}) {
        std::vector<std::string> polygons;
        // Squares 10 wide, placed 20 apart, so none touch; for example, i = 1 gives
        // (20,0)-(30,10). This yields one area per walkbox.
        for (int i = 0; i < count; ++i)
            polygons.push_back(rect(i * 20, 0, i * 20 + 10, 10));
        // A fresh capture for each count, so the 20-box run expects no warnings at all.
        const LogCapture log;
        const Room room(polygons);
        EXPECT_EQ(room.walkboxes->walkboxes().size(), 20u) << count;
        EXPECT_EQ(room.walkboxes->areas().size(), 20u) << count;
        EXPECT_EQ(room.result, count == 20 ? 0 : -1);
        const std::vector<std::string> expected =
            count == 20 ? std::vector<std::string>{}
                        : std::vector<std::string>{"Room 'Yard' contains more than 20 walkboxes."};
        EXPECT_EQ(log.warnings(), expected);
    }
}

TEST(WalkBoxesLoad, NameAndFacingLettersAreKept)
{
    // In "xBRy", the B and R letters set the back and right flags, while x and y add none; with no
    // facing text the flags are 0, and with no name the name is null.
    const Room room(
        std::vector<Box>{{"(0,0);(10,0);(10,10);(0,10)", "porch", "xBRy"}, {"(0,0);(10,0);(10,10);(0,10)"}});
    ASSERT_EQ(room.walkboxes->walkboxes().size(), 2u);
    EXPECT_EQ(room.walkboxes->walkboxes()[0]->name()->view(), "porch");
    EXPECT_EQ(room.walkboxes->walkboxes()[0]->facing(), kFacingBack | kFacingRight);
    EXPECT_EQ(room.walkboxes->walkboxes()[1]->name(), nullptr);
    EXPECT_EQ(room.walkboxes->walkboxes()[1]->facing(), 0);
}

TEST(WalkBoxesLoad, DisabledSettingLoadsNothingAndPathsFindNoStart)
{
    const LogCapture log;
    // With Disabled, loading returns 0 but keeps no walkbox, and no area is built.
    Room room(std::vector<Box>{{"(0,0);(10,0);(10,10);(0,10)"}}, GGWalkboxSetting::Disabled);
    EXPECT_EQ(room.result, 0);
    EXPECT_TRUE(room.walkboxes->walkboxes().empty());
    EXPECT_TRUE(room.walkboxes->areas().empty());
    EXPECT_TRUE(room.path({1, 1}, {5, 5}).empty());
    EXPECT_EQ(log.warnings(), std::vector<std::string>{"Unable to find a good start Pos"});
    // With no walkbox to clamp to, the point comes back unchanged, fraction included.
    EXPECT_EQ(room.walkboxes->clampToWalkboxes(1, {50.5f, 3}), (GGPoint{50.5f, 3}));
}

// ---------------------------------------------------------------- merging

TEST(WalkBoxesMerge, EitherCornerOrderGivesTheSameArea)
{
    const Room forward(std::vector<std::string>{"(0,0);(100,0);(100,50);(0,50)"});
    // The same rectangle wound the other way must merge to the same outline.
    const Room backward(std::vector<std::string>{"(0,50);(100,50);(100,0);(0,0)"});
    ASSERT_EQ(forward.walkboxes->areas().size(), 1u);
    ASSERT_EQ(backward.walkboxes->areas().size(), 1u);
    EXPECT_EQ(sorted(forward.area().outline()->corners()), sorted(backward.area().outline()->corners()));
    EXPECT_EQ(sorted(forward.area().outline()->corners()),
              (std::vector<GGPoint>{{0, 0}, {0, 50}, {100, 0}, {100, 50}}));
}

TEST(WalkBoxesMerge, FractionalCornersAreTruncatedTowardZero)
{
    // Truncation toward zero sends -0.9, 0.9 and 0.2 to 0, and 10.7 and 10.99 to 10, so the
    // outline is (0,0)-(10,10).
    const Room room(std::vector<std::string>{"(-0.9,0.9);(10.7,0.2);(10.7,10.99);(-0.9,10.99)"});
    EXPECT_EQ(sorted(room.area().outline()->corners()),
              (std::vector<GGPoint>{{0, 0}, {0, 10}, {10, 0}, {10, 10}}));
}

TEST(WalkBoxesMerge, OverlappingRectanglesGiveOneAreaWithNodesOnConcaveCorners)
{
    // The union outline has eight corners, and its two concave corners, at (100,50) and (50,100),
    // become the only path nodes.
    Room room(std::vector<Box>{{rect(0, 0, 100, 100).c_str(), "a"}, {rect(50, 50, 150, 150).c_str(), "b"}});
    ASSERT_EQ(room.walkboxes->areas().size(), 1u);
    EXPECT_EQ(room.area().outline()->count(), 8);
    EXPECT_TRUE(room.area().holes().empty());
    EXPECT_EQ(sorted(nodePositions(room.area())), (std::vector<GGPoint>{{50, 100}, {100, 50}}));
    // The two concave corners see each other.
    ASSERT_EQ(room.area().nodes()[0]->links.size(), 1u);
    // The single link joins (100,50) and (50,100), and its cost is their distance: sqrt(50² + 50²)
    // = sqrt(5000), about 70.7.
    EXPECT_FLOAT_EQ(room.area().nodes()[0]->links[0].cost, std::sqrt(5000.0f));

    // Hiding changes one walkbox and so returns 1, and the areas are rebuilt from "a" alone. That
    // convex square has no nodes, and (140,140) clamps to its nearest corner, (100,100).
    EXPECT_EQ(room.walkboxes->setWalkboxHidden(stringWithText("b"), true), 1);
    ASSERT_EQ(room.walkboxes->areas().size(), 1u);
    EXPECT_EQ(sorted(room.area().outline()->corners()),
              (std::vector<GGPoint>{{0, 0}, {0, 100}, {100, 0}, {100, 100}}));
    EXPECT_TRUE(room.area().nodes().empty());
    EXPECT_EQ(room.walkboxes->clampToWalkboxes(1, {140, 140}), (GGPoint{100, 100}));

    // Unhiding rebuilds the eight-corner union, and (140,140) is walkable again, so the clamp
    // leaves it alone.
    EXPECT_EQ(room.walkboxes->setWalkboxHidden(stringWithText("b"), false), 1);
    EXPECT_EQ(room.area().outline()->count(), 8);
    EXPECT_EQ(room.walkboxes->clampToWalkboxes(1, {140, 140}), (GGPoint{140, 140}));
}

// The centre square becomes the area's one hole, and its four corners are exactly the path nodes.
TEST(WalkBoxesMerge, RingGivesOneAreaWithOneHole)
{
    const Room room(ring());
    ASSERT_EQ(room.walkboxes->areas().size(), 1u);
    ASSERT_EQ(room.area().holes().size(), 1u);
    EXPECT_EQ(sorted(room.area().holes()[0].polygon->corners()),
              (std::vector<GGPoint>{{100, 100}, {100, 200}, {200, 100}, {200, 200}}));
    EXPECT_EQ(sorted(nodePositions(room.area())), sorted(room.area().holes()[0].polygon->corners()));
}

// A square inside the ring's gap is logged as a warning, not as an error. It becomes a second
// hole, its inside and its edge stay unwalkable, and it adds no nodes.
TEST(WalkBoxesMerge, IslandInAHoleIsAWarningAndStaysUnwalkable)
{
    std::vector<std::string> polygons = ring();
    polygons.push_back(rect(130, 130, 170, 170));
    const LogCapture log;
    Room room(polygons);
    EXPECT_EQ(log.warnings(),
              std::vector<std::string>{
                  "Room 'Yard': Non Hole in poly at a child level, see Quil, this shouldnt happen!"});
    EXPECT_TRUE(log.errors().empty());
    ASSERT_EQ(room.walkboxes->areas().size(), 1u);
    ASSERT_EQ(room.area().holes().size(), 2u);
    EXPECT_FALSE(room.area().insideArea({150, 150}));
    EXPECT_FALSE(room.area().insideArea({130, 150}));
    EXPECT_EQ(room.area().nodes().size(), 4u);

    // A goal on the island ends on the rim of the gap around it, never on
    // the island's own edge.
    const std::vector<GGPoint> path = room.path({150, 50}, {150, 145});
    ASSERT_GE(path.size(), 2u);
    EXPECT_TRUE(room.area().insideArea(path.back()));
    EXPECT_EQ(path.back(), (GGPoint{150, 100}));
}

TEST(WalkBoxesMerge, ConcaveWalkboxFromAReflexCornerKeepsItsOverlapWalkable)
{
    // An L listed counter-clockwise from its reflex corner's neighbour: its
    // first three corners turn clockwise although the outline does not.
    const Room room(
        std::vector<std::string>{"(100,50);(50,50);(50,100);(0,100);(0,0);(100,0)", rect(20, 20, 40, 40)});
    ASSERT_EQ(room.walkboxes->areas().size(), 1u);
    EXPECT_TRUE(room.area().holes().empty());
    EXPECT_TRUE(room.area().insideArea({30, 30}));
}

// ---------------------------------------------------------------- geometry

TEST(GGPolygonObject, PointsOnAxisEdgesCountInside)
{
    const GGRef<GGPolygonObject> square =
        GGRef<GGPolygonObject>::adopt(GGPolygonObject::make({{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    // containsPoint and containsPointEdge with Inside count edge points as inside; Outside counts
    // them as outside, and only interior points are in.
    const struct {
        GGPoint p;
        bool contains;
        bool edgeInside;
        bool edgeOutside;
    } cases[] = {
        {{50, 0}, true, true, false},    {{50, 100}, true, true, false}, {{0, 50}, true, true, false},
        {{100, 50}, true, true, false},  {{50, 50}, true, true, true},   {{150, 50}, false, false, false},
        {{50, -1}, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(square->containsPoint(c.p), c.contains) << c.p.x << "," << c.p.y;
        EXPECT_EQ(square->containsPointEdge(c.p, GGEdgePoints::Inside), c.edgeInside)
            << c.p.x << "," << c.p.y;
        EXPECT_EQ(square->containsPointEdge(c.p, GGEdgePoints::Outside), c.edgeOutside)
            << c.p.x << "," << c.p.y;
    }
}

TEST(JoinedWalkPolygon, PointsOnOutlineAndHoleEdgesAreWalkable)
{
    // Points on the outer edges and on the hole's edges are walkable; (150,101) is one unit into
    // the hole and (150,301) is one unit past the outline.
    const Room room(ring());
    const struct {
        GGPoint p;
        bool inside;
    } cases[] = {
        {{150, 0}, true},    {{0, 150}, true},    {{300, 150}, true},  {{150, 300}, true},
        {{150, 100}, true},  {{100, 150}, true},  {{200, 150}, true},  {{150, 200}, true},
        {{150, 150}, false}, {{150, 101}, false}, {{150, 301}, false}, {{50, 50}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(room.area().insideArea(c.p), c.inside) << c.p.x << "," << c.p.y;
}

TEST(GGPolygonObject, SegmentClearForgivesCrossingsNearItsEnds)
{
    const GGRef<GGPolygonObject> hole = GGRef<GGPolygonObject>::adopt(
        GGPolygonObject::make({{100, 100}, {100, 200}, {200, 200}, {200, 100}}));
    const GGRef<GGPolygonObject> outline =
        GGRef<GGPolygonObject>::adopt(GGPolygonObject::make({{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    // Both hole cases that touch a corner lie on the line x + y = 200, which only touches the hole
    // at (100,100). From (101,99) that corner is about 1.4 units along the segment and is
    // forgiven; from (103,97) it is about 4.2 units along and is not.
    const struct {
        const char* name;
        const GGPolygonObject* polygon;
        GGPolygonRole role;
        GGPoint a;
        GGPoint b;
        bool clear;
    } cases[] = {
        {"CornerCrossingWithinTwoUnitsOfStart", hole.get(), GGPolygonRole::Hole, {101, 99}, {50, 150}, true},
        {"CornerCrossingThreeUnitsFromStart", hole.get(), GGPolygonRole::Hole, {103, 97}, {50, 150}, false},
        {"AlongTheHoleEdge", hole.get(), GGPolygonRole::Hole, {100, 100}, {100, 200}, true},
        {"ThroughTheHole", hole.get(), GGPolygonRole::Hole, {150, 50}, {150, 250}, false},
        {"EndInsideTheHole", hole.get(), GGPolygonRole::Hole, {150, 50}, {150, 150}, false},
        {"InsideTheOutline", outline.get(), GGPolygonRole::Outline, {10, 10}, {90, 90}, true},
        {"EndOutsideTheOutline", outline.get(), GGPolygonRole::Outline, {10, 10}, {101, 50}, false},
        {"ShortSegmentBetweenEdgePoints", outline.get(), GGPolygonRole::Outline, {100, 99}, {99, 100}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.polygon->segmentClear(c.a, c.b, c.role), c.clear) << c.name;
}

TEST(GGPolygonObject, SegmentHelpers)
{
    // The crossing point is returned; parallel segments give nullopt, and a segment that stops
    // short of the other, like (0,0)-(4,4) against x + y = 10, gives nullopt too.
    EXPECT_EQ(segmentsIntersect({0, 0}, {10, 10}, {0, 10}, {10, 0}), (GGPoint{5, 5}));
    EXPECT_EQ(segmentsIntersect({0, 0}, {10, 0}, {0, 1}, {10, 1}), std::nullopt);
    EXPECT_EQ(segmentsIntersect({0, 0}, {4, 4}, {0, 10}, {10, 0}), std::nullopt);
    // Touching at an endpoint counts as an intersection.
    EXPECT_EQ(segmentsIntersect({0, 0}, {5, 5}, {0, 10}, {10, 0}), (GGPoint{5, 5}));
    // Projections beyond the segment clamp to its nearer end; inside it, the foot of the
    // perpendicular is returned; a zero-length segment returns its one point.
    EXPECT_EQ(closestPointOnSegment({-5, 3}, {0, 0}, {10, 0}), (GGPoint{0, 0}));
    EXPECT_EQ(closestPointOnSegment({15, 3}, {0, 0}, {10, 0}), (GGPoint{10, 0}));
    EXPECT_EQ(closestPointOnSegment({4, 3}, {0, 0}, {10, 0}), (GGPoint{4, 0}));
    EXPECT_EQ(closestPointOnSegment({4, 3}, {2, 2}, {2, 2}), (GGPoint{2, 2}));
}

// ---------------------------------------------------------------- paths

TEST(WalkBoxesPath, PointsThatSeeEachOtherGiveTwoPoints)
{
    Room room(std::vector<std::string>{rect(0, 0, 100, 50)});
    // A start and goal that see each other give just the two points, with the start's fraction
    // kept.
    EXPECT_EQ(room.path({10.5f, 10}, {90, 40}), (std::vector<GGPoint>{{10.5f, 10}, {90, 40}}));
}

TEST(WalkBoxesPath, GoalOutsideEndsAtTheNearestBoundaryPointOfTheStartArea)
{
    // The two rectangles are 100 apart and never merge, so there are two areas.
    Room room(std::vector<std::string>{rect(0, 0, 100, 50), rect(200, 0, 300, 50)});
    ASSERT_EQ(room.walkboxes->areas().size(), 2u);
    // The nearest point of the start area to (150.7, 20.3) lies on its edge x = 100 at y = 20.3,
    // and comes back as (100,20).
    EXPECT_EQ(room.path({10, 10}, {150.7f, 20.3f}), (std::vector<GGPoint>{{10, 10}, {100, 20}}));
    // Even a goal inside the other area ends in the start area, at the nearest point (100,30).
    EXPECT_EQ(room.path({10, 10}, {250, 30}), (std::vector<GGPoint>{{10, 10}, {100, 30}}));
}

TEST(WalkBoxesPath, StartOutsideEveryAreaLeadsWithItselfOnlyWhenASearchRan)
{
    // (-20.5, 10) is outside both squares and snaps to (0,10).
    Room room(std::vector<std::string>{rect(0, 0, 100, 100), rect(50, 50, 150, 150)});
    // The snapped start sees the goal: no lead.
    EXPECT_EQ(room.path({-20.5f, 10}, {140, 140}), (std::vector<GGPoint>{{0, 10}, {140, 140}}));
    // The notch below (150, 50) is in the way: the lead comes first.
    EXPECT_EQ(room.path({-20.5f, 10}, {140, 60}),
              (std::vector<GGPoint>{{-20.5f, 10}, {0, 10}, {100, 50}, {140, 60}}));
}

TEST(WalkBoxesPath, AroundASquareHoleOnTheShorterSide)
{
    Room room(ring());
    // The left route costs about 53.9 + 100 + 53.9 = 207.7, and the right one about 94.3 + 100 +
    // 94.3 = 288.7, so the path goes left.
    EXPECT_EQ(room.path({120, 50}, {120, 250}),
              (std::vector<GGPoint>{{120, 50}, {100, 100}, {100, 200}, {120, 250}}));
    EXPECT_EQ(room.path({180, 250}, {180, 50}),
              (std::vector<GGPoint>{{180, 250}, {200, 200}, {200, 100}, {180, 50}}));
    // The temporary nodes are gone, and so are the links to them.
    for (const GGRef<PathNode>& node : room.area().nodes()) {
        EXPECT_EQ(node->links.size(), 2u);
        for (const PathLink& link : node->links)
            EXPECT_NE(std::find_if(room.area().nodes().begin(), room.area().nodes().end(),
                                   [&](const GGRef<PathNode>& n) { return n.get() == link.target; }),
                      room.area().nodes().end());
    }
    EXPECT_EQ(room.area().nodes().size(), 4u);
}

// Both sides of the hole are equally long: the corner that entered the open
// list first is expanded first, and that follows the node list's order.
TEST(WalkBoxesPath, EqualCostsFollowTheNodeOrder)
{
    const struct {
        const char* name;
        std::vector<GGPoint> hole;
        float side;
    } cases[] = {
        {"LeftFirst", {{100, 100}, {100, 200}, {200, 200}, {200, 100}}, 100},
        {"RightFirst", {{200, 100}, {100, 100}, {100, 200}, {200, 200}}, 200},
    };
    // Each route costs about 70.7 + 100 + 70.7, so only the hole's corner order decides which side
    // wins.
    for (const auto& c : cases) {
        const GGRef<GGPolygonObject> outline =
            GGRef<GGPolygonObject>::adopt(GGPolygonObject::make({{0, 0}, {300, 0}, {300, 300}, {0, 300}}));
        const GGRef<GGPolygonObject> hole = GGRef<GGPolygonObject>::adopt(GGPolygonObject::make(c.hole));
        const GGRef<JoinedWalkPolygon> area =
            GGRef<JoinedWalkPolygon>::adopt(JoinedWalkPolygon::make(outline.get()));
        // The hole is added and the graph is built before the search, since findPathInArea works
        // on the built nodes.
        area->addHole(hole.get(), GGHoleKind::Gap);
        area->buildWalkGraph();
        const GGLineObject* path = area->findPathInArea({150, 50}, {150, 250}, nullptr);
        ASSERT_NE(path, nullptr) << c.name;
        EXPECT_EQ(path->points(), (std::vector<GGPoint>{{150, 50}, {c.side, 100}, {c.side, 200}, {150, 250}}))
            << c.name;
    }
}

TEST(WalkBoxesPath, StartOnTwoAreasThatTouchWarnsAndUsesTheLaterOne)
{
    const LogCapture log;
    Room room(std::vector<std::string>{rect(0, 0, 10, 10), rect(10, 10, 20, 20)});
    // The test is skipped when the merge joins the two squares at their shared corner, because
    // then there is no start on two areas.
    if (room.walkboxes->areas().size() < 2)
        GTEST_SKIP() << "the union joined the corner";
    const std::vector<GGPoint> path = room.path({10, 10}, {15, 15});
    EXPECT_EQ(log.warnings(),
              std::vector<std::string>{
                  "Room 'Yard': Internal error! Somehow I am inside two glued walk polys at once?"});
    EXPECT_TRUE(log.errors().empty());
    // The later area serves: a goal in the other one ends at the shared corner.
    const GGPoint end = room.area(1).insideArea({15, 15}) ? GGPoint{15, 15} : GGPoint{10, 10};
    EXPECT_EQ(path, (std::vector<GGPoint>{{10, 10}, end}));
}

// A band between y = 0.2 and 0.7 holds no whole-numbered point, so a point
// snapped onto it (truncated, then nudged) stays off the ground.
TEST(WalkBoxesPath, PointsThatCannotBeSnappedWarnAndTheSearchGoesOn)
{
    const struct {
        const char* name;
        GGPoint from;
        GGPoint to;
        std::vector<std::string> warnings;
    } cases[] = {
        {"Goal",
         {10, 0.5f},
         {50, 10},
         {"Couldnt find a valid end point inside of the polygon", "Can't find a valid walkbox path"}},
        {"Start",
         {50, 10},
         {10, 0.5f},
         {"Couldnt find a valid start point inside of the polygon", "Can't find a valid walkbox path"}},
    };
    for (const auto& c : cases) {
        // Truncating 0.5 gives 0, which is below the band, so neither a start nor a goal at y =
        // 0.5 finds a snapped point.
        const GGRef<GGPolygonObject> band = GGRef<GGPolygonObject>::adopt(
            GGPolygonObject::make({{0, 0.2f}, {100, 0.2f}, {100, 0.7f}, {0, 0.7f}}));
        const GGRef<JoinedWalkPolygon> area =
            GGRef<JoinedWalkPolygon>::adopt(JoinedWalkPolygon::make(band.get()));
        // The graph is built before the capture, so only the search's warnings are compared.
        area->buildWalkGraph();
        const LogCapture log;
        EXPECT_EQ(area->findPathInArea(c.from, c.to, nullptr), nullptr) << c.name;
        EXPECT_EQ(log.warnings(), c.warnings) << c.name;
        // A failed search still leaves no temporary nodes behind.
        EXPECT_TRUE(area->nodes().empty()) << c.name;
    }
}

// ---------------------------------------------------------------- clamping and hiding

TEST(WalkBoxesClamp, InsideTruncatesAndTheBestDistanceIsAWholeNumber)
{
    // The two boxes are 11 apart, with a gap from x = 10 to x = 21.
    const Room room(std::vector<Box>{{rect(0, 0, 10, 10).c_str()}, {rect(21, 0, 31, 10).c_str()}});
    const struct {
        GGPoint p;
        GGPoint clamped;
    } cases[] = {
        {{5.7f, 3.9f}, {5, 3}},
        {{-3.5f, 4}, {0, 4}},
        // 5.6 from the first walkbox, 5.4 from the second: the second is not
        // below the first's whole 5.
        {{15.6f, 5}, {10, 5}},
        {{16.5f, 5}, {21, 5}},
    };
    // For (16.5, 5), the first box is 6.5 away, truncated to a whole 6, and the second is 4.5
    // away, so the second box wins with (21,5).
    for (const auto& c : cases)
        EXPECT_EQ(room.walkboxes->clampToWalkboxes(1, c.p), c.clamped) << c.p.x << "," << c.p.y;
}

TEST(WalkBoxesHide, UnknownNamesAndUnchangedStatesReturnZero)
{
    // Both "door" boxes overlap the unnamed strip, so hiding them leaves one area: the strip
    // (0,0)-(30,5).
    Room room(std::vector<Box>{{rect(0, 0, 10, 10).c_str(), "door"},
                               {rect(5, 0, 20, 10).c_str(), "door"},
                               {rect(0, 0, 30, 5).c_str()}});
    // A name no walkbox has, showing an already visible box, and hiding boxes that are already
    // hidden all change nothing and return 0; hiding both doors returns 2.
    EXPECT_EQ(room.walkboxes->setWalkboxHidden(stringWithText("gate"), true), 0);
    EXPECT_EQ(room.walkboxes->setWalkboxHidden(stringWithText("door"), false), 0);
    EXPECT_EQ(room.walkboxes->setWalkboxHidden(stringWithText(""), true), 0);
    EXPECT_EQ(room.walkboxes->setWalkboxHidden(stringWithText("door"), true), 2);
    ASSERT_EQ(room.walkboxes->areas().size(), 1u);
    EXPECT_EQ(sorted(room.area().outline()->corners()),
              (std::vector<GGPoint>{{0, 0}, {0, 5}, {30, 0}, {30, 5}}));
    EXPECT_EQ(room.walkboxes->setWalkboxHidden(stringWithText("door"), true), 0);
}

// ---------------------------------------------------------------- the edge grid

namespace {

// Reference answer built straight from the polygons: a point on the outline counts as inside, and
// a point on a hole's edge counts as walkable because Outside mode excludes the edge.
bool insideByPolygons(const JoinedWalkPolygon& area, GGPoint p)
{
    if (!area.outline()->containsPointEdge(p, GGEdgePoints::Inside))
        return false;
    for (const JoinedWalkPolygon::Hole& hole : area.holes()) {
        if (hole.polygon->containsPointEdge(p, GGEdgePoints::Outside))
            return false;
    }
    return true;
}

// Reference answer: a segment is clear when the outline and each hole, taken one at a time, each
// allow it.
bool clearByPolygons(const JoinedWalkPolygon& area, GGPoint a, GGPoint b)
{
    if (!area.outline()->segmentClear(a, b, GGPolygonRole::Outline))
        return false;
    for (const JoinedWalkPolygon::Hole& hole : area.holes()) {
        if (!hole.polygon->segmentClear(a, b, GGPolygonRole::Hole))
            return false;
    }
    return true;
}

// Corners, points on and beside every edge, and a sprinkling of points
// across the area: where the grid's cells and margins could go wrong.
std::vector<GGPoint> probePoints(const JoinedWalkPolygon& area)
{
    std::vector<GGPoint> points;
    std::vector<const GGPolygonObject*> polygons{area.outline()};
    for (const JoinedWalkPolygon::Hole& hole : area.holes())
        polygons.push_back(hole.polygon.get());
    for (const GGPolygonObject* polygon : polygons) {
        const std::vector<GGPoint>& corners = polygon->corners();
        for (size_t i = 0; i < corners.size(); ++i) {
            const GGPoint a = corners[i];
            const GGPoint b = corners[(i + 1) % corners.size()];
            const GGPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
            // For each edge this adds its first corner, its midpoint, points half a unit right of
            // and above the midpoint, and a point offset (3,2) from the corner.
            points.insert(points.end(),
                          {a, mid, {mid.x + 0.5f, mid.y}, {mid.x, mid.y - 0.5f}, {a.x + 3, a.y + 2}});
        }
    }
    // A 22 x 24 grid, starting at (-13.3, -9.1) in steps of 61.7 and 47.3, reaches past the
    // lattice's far corner at (920,720).
    for (float x = -13.3f; x < 1300; x += 61.7f) {
        for (float y = -9.1f; y < 1100; y += 47.3f)
            points.push_back({x, y});
    }
    return points;
}

} // namespace

TEST(WalkEdgeGrid, AnswersExactlyWhatThePolygonsAnswer)
{
    std::vector<std::string> lattice;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            const int x = 200 + column * 200;
            const int y = 200 + row * 200;
            // Each lattice point gets a horizontal and a vertical bar, 240 long and 50 wide. Bars
            // of neighbouring crosses, 200 apart, overlap by 40, so the crosses join and leave
            // holes between them.
            lattice.push_back(rect(x - 120, y - 25, x + 120, y + 25));
            lattice.push_back(rect(x - 25, y - 120, x + 25, y + 120));
        }
    }
    // Only the first 20 bars are kept, the walkbox limit: both full rows, plus the first two
    // crosses of the third row.
    lattice.resize(20);
    std::vector<std::string> island = ring();
    island.push_back(rect(130, 130, 170, 170));
    // A skewed quadrilateral inside the ring's top-left band, so the probes also meet edges that
    // are not axis-aligned.
    island.push_back("(20,20);(80,30);(60,90);(25,60)");
    for (const auto& polygons : {lattice, island}) {
        const LogCapture log;
        Room room(polygons);
        for (const GGRef<JoinedWalkPolygon>& area : room.walkboxes->areas()) {
            const std::vector<GGPoint> points = probePoints(*area);
            for (const GGPoint p : points)
                ASSERT_EQ(area->insideArea(p), insideByPolygons(*area, p)) << p.x << "," << p.y;
            // Every third point is paired with every seventh point after it, which keeps the
            // number of segment checks bounded while still crossing the whole area.
            for (size_t i = 0; i < points.size(); i += 3) {
                for (size_t j = i + 1; j < points.size(); j += 7) {
                    ASSERT_EQ(area->segmentClearInArea(points[i], points[j]),
                              clearByPolygons(*area, points[i], points[j]))
                        << points[i].x << "," << points[i].y << " to " << points[j].x << "," << points[j].y;
                }
            }
        }
    }
}
