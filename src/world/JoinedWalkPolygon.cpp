// Walk areas: point and segment tests against an outline with holes,
// snapping stray points onto the ground, the visibility graph on walk
// corners, and the A* search with temporary start and goal nodes.
#include "world/JoinedWalkPolygon.h"

#include "core/GGGeometryObjects.h"
#include "core/GGLog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

PathNode* PathNode::make(GGPoint position, GGPoint corner) { return new PathNode(position, corner); }

bool PathNode::linksTo(const PathNode* node) const
{
    return std::any_of(links.begin(), links.end(),
                       [node](const PathLink& link) { return link.target == node; });
}

JoinedWalkPolygon* JoinedWalkPolygon::make(GGPolygonObject* outline)
{
    return new JoinedWalkPolygon(outline);
}

void JoinedWalkPolygon::addHole(GGPolygonObject* hole, GGHoleKind kind)
{
    m_holes.push_back({GGRef<GGPolygonObject>::retain(hole), kind});
    m_grid.clear();
}

bool JoinedWalkPolygon::insideArea(GGPoint p) const
{
    if (!m_grid.empty())
        return m_grid.insideArea(p);
    if (!m_outline->containsPointEdge(p, GGEdgePoints::Inside))
        return false;
    return std::none_of(m_holes.begin(), m_holes.end(), [p](const Hole& hole) {
        return hole.polygon->containsPointEdge(p, GGEdgePoints::Outside);
    });
}

bool JoinedWalkPolygon::segmentClearInArea(GGPoint a, GGPoint b) const
{
    return insideArea(a) && insideArea(b) && segmentClearBetweenWalkableEnds(a, b);
}

bool JoinedWalkPolygon::segmentClearBetweenWalkableEnds(GGPoint a, GGPoint b) const
{
    if (!m_grid.empty())
        return m_grid.segmentClearBetweenWalkableEnds(a, b);
    if (!m_outline->segmentClearBetweenWalkableEnds(a, b, GGPolygonRole::Outline))
        return false;
    return std::all_of(m_holes.begin(), m_holes.end(), [a, b](const Hole& hole) {
        return hole.polygon->segmentClearBetweenWalkableEnds(a, b, GGPolygonRole::Hole);
    });
}

PathNode* JoinedWalkPolygon::makeNode(GGPoint position, GGPoint corner) const
{
    PathNode* node = PathNode::make(position, corner);
    node->walkable = insideArea(position);
    return node;
}

bool JoinedWalkPolygon::nodesSeeEachOther(const PathNode* from, const PathNode* to) const
{
    return from->walkable && to->walkable && segmentClearBetweenWalkableEnds(from->position, to->position);
}

namespace {

// The two best candidates of the boundary search: one below the point and
// one level with or above it. The lower one wins only when strictly nearer,
// so an actor standing between two edges prefers the one above.
struct BoundarySearch {
    GGPoint p;
    JoinedWalkPolygon::BoundaryPoint below{p, p, p};
    JoinedWalkPolygon::BoundaryPoint other{p, p, p};
    float belowDistance = 0x1p31f;
    float otherDistance = 0x1p31f;

    void addEdges(const GGPolygonObject& polygon)
    {
        const std::vector<GGPoint>& corners = polygon.corners();
        const size_t n = corners.size();
        for (size_t i = 0; i < n; ++i) {
            const GGPoint start = corners[i];
            const GGPoint end = corners[(i + 1) % n];
            const GGPoint c = closestPointOnSegment(p, start, end);
            const float distance = std::sqrt(squaredDistance(p, c));
            if (c.y < p.y) {
                if (distance < belowDistance) {
                    belowDistance = distance;
                    below = {c, start, end};
                }
            } else if (distance < otherDistance) {
                otherDistance = distance;
                other = {c, start, end};
            }
        }
    }
};

} // namespace

JoinedWalkPolygon::BoundaryPoint JoinedWalkPolygon::nearestBoundaryPoint(GGPoint p) const
{
    BoundarySearch search{.p = p};
    for (const Hole& hole : m_holes) {
        if (hole.kind == GGHoleKind::Gap)
            search.addEdges(*hole.polygon);
    }
    search.addEdges(*m_outline);
    return search.belowDistance < search.otherDistance ? search.below : search.other;
}

GGPoint JoinedWalkPolygon::snapIntoArea(GGPoint p) const
{
    const BoundaryPoint nearest = nearestBoundaryPoint(p);
    const GGPoint q{std::trunc(nearest.point.x), std::trunc(nearest.point.y)};
    const GGPoint s = nearest.edgeStart;
    const GGPoint e = nearest.edgeEnd;
    if (q == s || q == e || insideArea(q))
        return q;
    for (int i = -2; i <= 2; ++i) {
        for (int j = -2; j <= 2; ++j) {
            const GGPoint candidate{q.x + static_cast<float>(i), q.y + static_cast<float>(j)};
            if (insideArea(candidate))
                return candidate;
        }
    }
    const float length = std::sqrt(squaredDistance(s, e));
    if (!(length > 0))
        return q;
    return {q.x - (e.y - s.y) / length, q.y + (e.x - s.x) / length};
}

void JoinedWalkPolygon::buildWalkGraph()
{
    m_nodes.clear();
    std::vector<const GGPolygonObject*> polygons{m_outline.get()};
    for (const Hole& hole : m_holes)
        polygons.push_back(hole.polygon.get());
    m_grid.build(polygons);
    const auto addCorners = [this](const GGPolygonObject& polygon) {
        for (int32_t i = 0; i < polygon.count(); ++i) {
            if (!polygon.isWalkCorner(i))
                continue;
            const GGPoint corner = polygon.corners()[static_cast<size_t>(i)];
            m_nodes.push_back(GGRef<PathNode>::adopt(makeNode(snapIntoArea(corner), corner)));
        }
    };
    addCorners(*m_outline);
    // Corners inside a gap can never be reached, so they get no nodes.
    for (const Hole& hole : m_holes) {
        if (hole.kind == GGHoleKind::Gap)
            addCorners(*hole.polygon);
    }
    for (size_t i = 0; i < m_nodes.size(); ++i)
        linkNode(m_nodes[i].get());
}

void JoinedWalkPolygon::linkNode(PathNode* node)
{
    for (const GGRef<PathNode>& ref : m_nodes) {
        PathNode* other = ref.get();
        // Links come in pairs, so a node without links (a new one) is
        // linked from nowhere.
        if (other == node || (!node->links.empty() && other->linksTo(node)))
            continue;
        if (!nodesSeeEachOther(node, other))
            continue;
        const float cost = std::sqrt(squaredDistance(node->position, other->position));
        node->links.push_back({other, cost});
        other->links.push_back({node, cost});
    }
}

GGLineObject* JoinedWalkPolygon::findPathInArea(GGPoint from, GGPoint to, const GGPoint* lead)
{
    if (!insideArea(from)) {
        from = snapIntoArea(from);
        if (!insideArea(from))
            logWarning("Couldnt find a valid start point inside of the polygon");
    }
    if (!insideArea(to)) {
        to = snapIntoArea(to);
        if (!insideArea(to))
            logWarning("Couldnt find a valid end point inside of the polygon");
    }
    if (segmentClearInArea(from, to)) {
        GGLineObject* path = lineObject();
        path->points() = {from, to};
        return path;
    }
    // The goal's links are made when the search reaches a node instead of
    // all at once: a node's link to the goal would come last in its list,
    // after the start's (closed by then), so testing it on expansion finds
    // the same route with far fewer clearance tests. The start sees the
    // goal only the other way round (the straight test failed), and that
    // link comes last in the start's list.
    PathNode* start = makeNode(from, from);
    const GGRef<PathNode> goal = GGRef<PathNode>::adopt(makeNode(to, to));
    m_nodes.push_back(GGRef<PathNode>::adopt(start));
    for (const GGRef<PathNode>& node : m_nodes) {
        node->g = FLT_MAX;
        node->f = FLT_MAX;
        node->open = false;
        node->closed = false;
    }
    goal->g = FLT_MAX;
    goal->f = FLT_MAX;
    linkNode(start);
    if (nodesSeeEachOther(goal.get(), start))
        start->links.push_back({goal.get(), std::sqrt(squaredDistance(to, from))});
    GGLineObject* path = searchGraph(start, goal.get(), lead);
    removeStartNode(start);
    if (!path)
        logWarning("Can't find a valid walkbox path");
    return path;
}

// A* over the area's graph. The open list keeps insertion order and the
// first node with the smallest f is expanded, so equal costs resolve the
// same way on every run; the heuristic (straight distance) never
// overestimates, so the route found is the graph's shortest.
GGLineObject* JoinedWalkPolygon::searchGraph(PathNode* start, PathNode* goal, const GGPoint* lead)
{
    std::vector<PathNode*> open{start};
    start->open = true;
    start->parent = nullptr;
    start->g = 0;
    start->f = std::sqrt(squaredDistance(start->position, goal->position));
    while (!open.empty()) {
        size_t bestIndex = 0;
        for (size_t i = 1; i < open.size(); ++i) {
            if (open[i]->f < open[bestIndex]->f)
                bestIndex = i;
        }
        PathNode* node = open[bestIndex];
        if (node == goal) {
            GGLineObject* path = lineObject();
            std::vector<GGPoint>& points = path->points();
            for (const PathNode* step = goal; step; step = step == start ? nullptr : step->parent)
                points.push_back(step->position);
            if (lead)
                points.push_back(*lead);
            std::reverse(points.begin(), points.end());
            return path;
        }
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(bestIndex));
        node->open = false;
        node->closed = true;
        const auto reach = [&](PathNode* target, float linkCost) {
            if (target->closed)
                return;
            const float cost = linkCost + node->g;
            if (target->open && target->g <= cost)
                return;
            target->parent = node;
            target->g = cost;
            target->f = cost + std::sqrt(squaredDistance(target->position, goal->position));
            if (!target->open) {
                target->open = true;
                open.push_back(target);
            }
        };
        for (const PathLink& link : node->links)
            reach(link.target, link.cost);
        if (node != start && nodesSeeEachOther(goal, node))
            reach(goal, std::sqrt(squaredDistance(goal->position, node->position)));
    }
    return nullptr;
}

// Only the nodes the start links to hold links back to it.
void JoinedWalkPolygon::removeStartNode(PathNode* start)
{
    for (const PathLink& link : start->links)
        std::erase_if(link.target->links, [start](const PathLink& back) { return back.target == start; });
    start->links.clear();
    std::erase_if(m_nodes, [start](const GGRef<PathNode>& node) { return node == start; });
}
