// libFuzzer target for walkboxes and the path search. Each input becomes a
// room's walkbox list (polygon texts, now and then with a corner Clipper
// cannot take), a few hide/show changes and path and clamp queries. Beyond
// not crashing, every path found must be walkable (each segment after the
// lead clear in its area), never shorter than the straight line, and as
// short as an independent Dijkstra search over the same walk graph; the
// edge grid behind the area tests must agree with the polygons' own loops.
#include "FuzzRuntime.h"

#include "core/GGArray.h"
#include "core/GGDictionary.h"
#include "core/GGGeometryObjects.h"
#include "core/GGString.h"
#include "world/WalkBoxes.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// One room's scale: small rooms hit corners and shared edges often, large
// ones stress the rounding margins of the edge grid.
float g_scale = 1;

float coordinate(FuzzedDataProvider& input)
{
    return (static_cast<float>(input.ConsumeIntegralInRange<int>(-40, 400)) +
            static_cast<float>(input.ConsumeIntegralInRange<int>(0, 3)) * 0.25f) *
           g_scale;
}

std::string cornerText(FuzzedDataProvider& input)
{
    switch (input.ConsumeIntegralInRange<int>(0, 40)) {
    case 0: return "(nan,1)";
    case 1: return "(1e30,5)";
    case 2: return "junk";
    default: break;
    }
    const float x = coordinate(input);
    const float y = coordinate(input);
    return "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

GGArray* walkboxElements(FuzzedDataProvider& input)
{
    GGArray* elements = array();
    const int count = input.ConsumeIntegralInRange<int>(1, 22);
    for (int i = 0; i < count; ++i) {
        std::string text;
        const int corners = input.ConsumeIntegralInRange<int>(3, 9);
        for (int c = 0; c < corners; ++c)
            text += (c ? ";" : "") + cornerText(input);
        GGDictionary* element = dictionary();
        element->setObject("polygon", stringWithText(text.c_str()));
        element->setObject("name", stringWithText(i % 2 ? "odd" : "even"));
        elements->append(element);
    }
    return elements;
}

// The area findPath searches in, chosen as it chooses.
JoinedWalkPolygon* searchArea(const WalkBoxes& walkboxes, GGPoint from)
{
    JoinedWalkPolygon* chosen = nullptr;
    for (const GGRef<JoinedWalkPolygon>& area : walkboxes.areas()) {
        if (area->insideArea(from))
            chosen = area.get();
    }
    if (chosen)
        return chosen;
    float nearest = 0;
    for (const GGRef<JoinedWalkPolygon>& area : walkboxes.areas()) {
        const float distance = squaredDistance(from, area->snapIntoArea(from));
        if (!chosen || distance < nearest) {
            chosen = area.get();
            nearest = distance;
        }
    }
    return chosen;
}

double length(GGPoint a, GGPoint b) { return std::hypot(double(b.x) - a.x, double(b.y) - a.y); }

// Dijkstra over the area's graph plus a start and a goal node linked the way
// the search links them; infinity when the goal cannot be reached.
double dijkstra(const JoinedWalkPolygon& area, GGPoint start, GGPoint goal)
{
    const std::vector<GGRef<PathNode>>& nodes = area.nodes();
    const size_t n = nodes.size();
    const size_t s = n;
    const size_t g = n + 1;
    std::vector<std::vector<std::pair<size_t, double>>> edges(n + 2);
    for (size_t i = 0; i < n; ++i) {
        for (const PathLink& link : nodes[i]->links) {
            for (size_t j = 0; j < n; ++j) {
                if (nodes[j].get() == link.target)
                    edges[i].push_back({j, link.cost});
            }
        }
    }
    const auto linkTemporary = [&](size_t index, GGPoint position) {
        for (size_t j = 0; j < n; ++j) {
            if (area.segmentClearInArea(position, nodes[j]->position)) {
                const double cost = length(position, nodes[j]->position);
                edges[index].push_back({j, cost});
                edges[j].push_back({index, cost});
            }
        }
    };
    linkTemporary(s, start);
    linkTemporary(g, goal);
    if (area.segmentClearInArea(start, goal) || area.segmentClearInArea(goal, start)) {
        edges[s].push_back({g, length(start, goal)});
        edges[g].push_back({s, length(start, goal)});
    }
    std::vector<double> distance(n + 2, std::numeric_limits<double>::infinity());
    std::vector<bool> done(n + 2, false);
    distance[s] = 0;
    for (;;) {
        size_t best = n + 2;
        for (size_t i = 0; i < n + 2; ++i) {
            if (!done[i] && std::isfinite(distance[i]) && (best == n + 2 || distance[i] < distance[best]))
                best = i;
        }
        if (best == n + 2)
            return distance[g];
        done[best] = true;
        for (const auto& [target, cost] : edges[best])
            distance[target] = std::min(distance[target], distance[best] + cost);
    }
}

// The edge grid behind the area's tests answers what the polygons answer.
void checkGrid(const WalkBoxes& walkboxes, GGPoint a, GGPoint b)
{
    for (const GGRef<JoinedWalkPolygon>& area : walkboxes.areas()) {
        bool inside = area->outline()->containsPointEdge(a, GGEdgePoints::Inside);
        bool clear = area->outline()->segmentClear(a, b, GGPolygonRole::Outline);
        for (const JoinedWalkPolygon::Hole& hole : area->holes()) {
            inside = inside && !hole.polygon->containsPointEdge(a, GGEdgePoints::Outside);
            clear = clear && hole.polygon->segmentClear(a, b, GGPolygonRole::Hole);
        }
        check(area->insideArea(a) == inside);
        check(area->segmentClearInArea(a, b) == clear);
    }
}

void checkPath(WalkBoxes& walkboxes, GGPoint from, GGPoint to)
{
    JoinedWalkPolygon* area = searchArea(walkboxes, from);
    const GGLineObject* path = walkboxes.findPath(1, from, to);
    if (!area) {
        check(!path);
        return;
    }
    const bool started = area->insideArea(from);
    GGPoint start = started ? from : area->snapIntoArea(from);
    if (!area->insideArea(start))
        start = area->snapIntoArea(start);
    const GGPoint goal = area->insideArea(to) ? to : area->snapIntoArea(to);
    const double shortest = dijkstra(*area, start, goal);
    if (!path) {
        check(!std::isfinite(shortest));
        return;
    }
    std::vector<GGPoint> points = path->points();
    check(points.size() >= 2);
    if (!started && points.size() > 2) {
        check(points.front() == from);
        points.erase(points.begin());
    }
    check(points.front() == start && points.back() == goal);
    double walked = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        check(area->segmentClearInArea(points[i], points[i + 1]) ||
              area->segmentClearInArea(points[i + 1], points[i]));
        walked += length(points[i], points[i + 1]);
    }
    const double tolerance = 1e-3 * std::max(1.0, walked);
    check(walked + tolerance >= length(start, goal));
    check(std::isfinite(shortest) && std::fabs(walked - shortest) <= tolerance);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startQuietFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GGPoolScope pool;
    FuzzedDataProvider input(data, size);
    constexpr float kScales[] = {1, 1, 1, 7.5f, 313.7f};
    g_scale = kScales[input.ConsumeIntegralInRange<size_t>(0, std::size(kScales) - 1)];
    const GGRef<WalkBoxes> walkboxes = GGRef<WalkBoxes>::adopt(WalkBoxes::make());
    (void)walkboxes->loadWalkboxes(stringWithText("Fuzz"), walkboxElements(input), GGWalkboxSetting::Enabled);
    walkboxes->buildWalkGraphs();
    while (input.remaining_bytes() > 0) {
        const GGPoint from{coordinate(input), coordinate(input)};
        const GGPoint to{coordinate(input), coordinate(input)};
        switch (input.ConsumeIntegralInRange<int>(0, 6)) {
        case 0:
            (void)walkboxes->setWalkboxHidden(stringWithText(from.x < to.x ? "odd" : "even"), from.y < to.y);
            break;
        case 1: (void)walkboxes->clampToWalkboxes(1, from); break;
        case 2:
            checkGrid(*walkboxes, from, to);
            for (const GGRef<JoinedWalkPolygon>& area : walkboxes->areas()) {
                for (const GGRef<PathNode>& node : area->nodes())
                    checkGrid(*walkboxes, node->position, from);
            }
            break;
        default: checkPath(*walkboxes, from, to); break;
        }
    }
    return 0;
}
