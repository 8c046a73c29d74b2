// One walk area: the outline of a merged group of walkboxes, its holes, and
// the visibility graph over its walk corners that the path search runs on.
// Search nodes for the start and the goal live only inside one search.
#pragma once

#include "core/GGRef.h"
#include "world/GGPolygonObject.h"
#include "world/WalkEdgeGrid.h"

#include <vector>

class GGLineObject;
class PathNode;

// One direction of a graph edge; every connection is a pair of these, one
// held by each end, with the same cost.
struct PathLink {
    PathNode* target = nullptr; // not retained: both ends belong to one area
    float cost = 0;
};

class PathNode final : public GGObject {
  public:
    static PathNode* make(GGPoint position, GGPoint corner);

    const char* className() const override { return "PathNode"; }

    GGPoint position;
    GGPoint corner;
    std::vector<PathLink> links;
    // Search state: set afresh by every search before it is read.
    PathNode* parent = nullptr;
    float g = 0;
    float f = 0;
    bool open = false;
    bool closed = false;
    // insideArea(position), so segment tests check each end once.
    bool walkable = false;

    bool linksTo(const PathNode* node) const;

  private:
    PathNode(GGPoint position, GGPoint corner) : position(position), corner(corner) {}
};

// Whether a hole of an area is the rim of a gap in the ground, or an outline
// nested inside such a gap (an island, or a gap inside an island). Nested
// ones stay unwalkable and block segments, but no point is ever snapped
// onto them.
enum class GGHoleKind { Gap, Nested };

class JoinedWalkPolygon final : public GGObject {
  public:
    static JoinedWalkPolygon* make(GGPolygonObject* outline);

    const char* className() const override { return "JoinedWalkPolygon"; }

    struct Hole {
        GGRef<GGPolygonObject> polygon;
        GGHoleKind kind = GGHoleKind::Gap;
    };

    const GGPolygonObject* outline() const { return m_outline.get(); }
    const std::vector<Hole>& holes() const { return m_holes; }
    const std::vector<GGRef<PathNode>>& nodes() const { return m_nodes; }
    void addHole(GGPolygonObject* hole, GGHoleKind kind);

    // On the outline counts as inside; on a hole's edge counts as walkable.
    bool insideArea(GGPoint p) const;
    bool segmentClearInArea(GGPoint a, GGPoint b) const;
    // segmentClearInArea for ends already known to be insideArea.
    bool segmentClearBetweenWalkableEnds(GGPoint a, GGPoint b) const;

    struct BoundaryPoint {
        GGPoint point;
        GGPoint edgeStart;
        GGPoint edgeEnd;
    };
    BoundaryPoint nearestBoundaryPoint(GGPoint p) const;
    GGPoint snapIntoArea(GGPoint p) const;

    void buildWalkGraph();
    void linkNode(PathNode* node);
    // Autoreleased path (lead,) from, ..., to; null with a warning when the
    // graph has no route. A lead is added only when a search ran.
    GGLineObject* findPathInArea(GGPoint from, GGPoint to, const GGPoint* lead);

  private:
    explicit JoinedWalkPolygon(GGPolygonObject* outline) : m_outline(GGRef<GGPolygonObject>::retain(outline))
    {
    }

    PathNode* makeNode(GGPoint position, GGPoint corner) const;
    bool nodesSeeEachOther(const PathNode* from, const PathNode* to) const;
    GGLineObject* searchGraph(PathNode* start, PathNode* goal, const GGPoint* lead);
    void removeStartNode(PathNode* start);

    GGRef<GGPolygonObject> m_outline;
    std::vector<Hole> m_holes;
    std::vector<GGRef<PathNode>> m_nodes;
    // Built with the graph; until then the tests walk the polygons.
    WalkEdgeGrid m_grid;
};
