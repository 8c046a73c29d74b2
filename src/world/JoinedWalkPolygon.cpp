// Walk areas: point and segment tests against an outline with holes,
// snapping stray points onto the ground, the visibility graph on walk
// corners, and the A* search with temporary start and goal nodes.
#include "world/JoinedWalkPolygon.h"

#include "core/GGGeometryObjects.h"
#include "core/GGLog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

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
    // The temporary nodes never join the area's list: no graph node keeps a
    // link to them, so nothing needs undoing after the search.
    const GGRef<PathNode> start = GGRef<PathNode>::adopt(makeNode(from, from));
    const GGRef<PathNode> goal = GGRef<PathNode>::adopt(makeNode(to, to));
    for (const GGRef<PathNode>& node : m_nodes) {
        node->g = FLT_MAX;
        node->f = FLT_MAX;
        node->search = PathNode::Search::Unseen;
    }
    goal->g = FLT_MAX;
    goal->f = FLT_MAX;
    // The straight test failed, so the start does not see the goal; the
    // goal may still see the start (the test the other way round).
    const bool goalSeesStart = nodesSeeEachOther(goal.get(), start.get());
    GGLineObject* path = searchGraph(start.get(), goal.get(), goalSeesStart, lead);
    if (!path)
        logWarning("Can't find a valid walkbox path");
    return path;
}

// A* over the area's graph plus the start and the goal. The open list
// keeps insertion order and the first node with the smallest f is
// expanded, so equal costs resolve the same way on every run; the
// heuristic (straight distance) never overestimates, so the route found is
// the graph's shortest.
//
// Linking the start and the goal to every node would cost a clearance test
// per node while the search looks at few of them, so both are linked
// lazily with the same outcome:
// - Expanding the start puts every node it may see on the open list, in
//   node order, as a candidate carrying the cost of that link; a candidate
//   is tested when it is picked or reached from another node, and dropped
//   from the list when the start does not see it (it then joins at the end
//   when reached, as it would have).
// - A node's link to the goal would come last in its list (after its link
//   to the start, closed by then), so it is tested when the node is
//   expanded.
namespace {

// The open list in insertion order. A node leaves it by leaving a hole, so
// the others keep their places and each node keeps its index; f values sit
// side by side for the scan.
class OpenList {
  public:
    bool empty() const { return m_live == 0; }
    void push(PathNode* node)
    {
        node->openIndex = static_cast<uint32_t>(m_nodes.size());
        m_nodes.push_back(node);
        m_f.push_back(node->f);
        ++m_live;
    }
    void remove(const PathNode* node)
    {
        m_nodes[node->openIndex] = nullptr;
        --m_live;
    }
    void updated(const PathNode* node) { m_f[node->openIndex] = node->f; }
    // The first node with the smallest f.
    PathNode* best() const
    {
        size_t best = SIZE_MAX;
        for (size_t i = 0; i < m_nodes.size(); ++i) {
            if (m_nodes[i] && (best == SIZE_MAX || m_f[i] < m_f[best]))
                best = i;
        }
        return m_nodes[best];
    }

  private:
    std::vector<PathNode*> m_nodes;
    std::vector<float> m_f;
    size_t m_live = 0;
};

} // namespace

GGLineObject* JoinedWalkPolygon::searchGraph(PathNode* start, PathNode* goal, bool goalSeesStart,
                                             const GGPoint* lead)
{
    using Search = PathNode::Search;
    OpenList open;
    const auto heuristic = [goal](const PathNode* node) {
        return std::sqrt(squaredDistance(node->position, goal->position));
    };
    start->search = Search::Closed;
    start->parent = nullptr;
    start->g = 0;
    start->f = heuristic(start);
    const auto addFromStart = [&](PathNode* node, Search search) {
        node->parent = start;
        node->g = std::sqrt(squaredDistance(start->position, node->position)) + start->g;
        node->f = node->g + heuristic(node);
        node->search = search;
        open.push(node);
    };
    if (start->walkable) {
        for (const GGRef<PathNode>& node : m_nodes) {
            if (node->walkable)
                addFromStart(node.get(), Search::Candidate);
        }
    }
    if (goalSeesStart)
        addFromStart(goal, Search::Open);
    // A candidate the start sees becomes open; any other leaves the list.
    const auto confirm = [&](PathNode* node) {
        if (nodesSeeEachOther(start, node)) {
            node->search = Search::Open;
            return true;
        }
        open.remove(node);
        node->search = Search::Unseen;
        return false;
    };
    while (!open.empty()) {
        PathNode* node = open.best();
        if (node->search == Search::Candidate && !confirm(node))
            continue;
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
        open.remove(node);
        node->search = Search::Closed;
        const auto reach = [&](PathNode* target, float linkCost) {
            if (target->search == Search::Closed)
                return;
            if (target->search == Search::Candidate)
                confirm(target);
            const float cost = linkCost + node->g;
            if (target->search == Search::Open && target->g <= cost)
                return;
            target->parent = node;
            target->g = cost;
            target->f = cost + heuristic(target);
            if (target->search == Search::Open) {
                open.updated(target);
            } else {
                target->search = Search::Open;
                open.push(target);
            }
        };
        for (const PathLink& link : node->links)
            reach(link.target, link.cost);
        if (nodesSeeEachOther(goal, node))
            reach(goal, std::sqrt(squaredDistance(goal->position, node->position)));
    }
    return nullptr;
}
