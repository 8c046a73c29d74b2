// A closed polygon of room coordinates and the geometry the walk code asks
// of it: point-in-polygon tests (two flavours with different edge rules),
// concave corners, segment clearance and nearest points. Corner i - 1 of
// corner 0 is the last corner; corner i + 1 of the last corner is corner 0.
#pragma once

#include "core/GGObject.h"

#include <cmath>
#include <optional>
#include <vector>

class GGString;

inline float squaredDistance(GGPoint a, GGPoint b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return dx * dx + dy * dy;
}

// The per-edge steps of the point and segment tests, shared with the edge
// grid of walk areas so both give bit-for-bit the same answers. An edge runs
// from its previous corner a to its corner b.

// p lies on the edge a-b (lengthSquared = squaredDistance(a, b)). The sum is
// never below dA + dB - e (rounding is monotonic), so the square root is
// needed only where that is already tiny: for edges that p sees at a right
// or obtuse angle.
inline bool edgeHasPoint(GGPoint p, GGPoint a, GGPoint b, float lengthSquared)
{
    const float dA = squaredDistance(p, a);
    const float dB = squaredDistance(p, b);
    return dA + dB - lengthSquared < 1e-10 && 2 * std::sqrt(dA * dB) + dA + dB - lengthSquared < 1e-10;
}

// The edge a-b passes above p within its half-open x-range (the crossing
// count's toggle).
inline bool edgePassesAbove(GGPoint p, GGPoint a, GGPoint b)
{
    const bool leftIsB = b.x <= a.x;
    const GGPoint l = leftIsB ? b : a;
    const GGPoint r = leftIsB ? a : b;
    return l.x < p.x && p.x <= r.x && (p.y - l.y) * (r.x - l.x) < (p.x - l.x) * (r.y - l.y);
}

// What a point lying exactly on an edge counts as.
enum class GGEdgePoints { Outside, Inside };

// Which side of a polygon is walkable ground: inside an outline, outside a
// hole.
enum class GGPolygonRole { Outline, Hole };

class GGPolygonObject final : public GGObject {
  public:
    static GGPolygonObject* make(std::vector<GGPoint> corners);

    const char* className() const override { return "GGPolygonObject"; }

    const std::vector<GGPoint>& corners() const { return m_corners; }
    int32_t count() const { return static_cast<int32_t>(m_corners.size()); }

    // Even-odd rule; points on horizontal and vertical edges count inside.
    bool containsPoint(GGPoint p) const;
    // Crossing count; a point on any edge gives onEdge.
    bool containsPointEdge(GGPoint p, GGEdgePoints onEdge) const;
    // The outline turns clockwise at corner i (y up): a concave corner of a
    // counter-clockwise outline, a corner of a clockwise hole that points
    // into the ground around it.
    bool isWalkCorner(int32_t i) const;
    // The segment a-b stays on the walkable side. Crossings within 2 units
    // of either end are forgiven, so a segment may start or end on a corner.
    bool segmentClear(GGPoint a, GGPoint b, GGPolygonRole role) const;
    // The end test of segmentClear for one end: on the walkable side.
    bool onWalkableSide(GGPoint p, GGPolygonRole role) const;
    // segmentClear for ends already known to pass onWalkableSide: the path
    // search tests every node against many segments and checks each end once.
    bool segmentClearBetweenWalkableEnds(GGPoint a, GGPoint b, GGPolygonRole role) const;
    // p when containsPoint(p), else the nearest point on an edge.
    GGPoint closestPointOnPolygon(GGPoint p) const;

  private:
    explicit GGPolygonObject(std::vector<GGPoint> corners) : m_corners(std::move(corners)) {}

    std::vector<GGPoint> m_corners;
};

// Corners from walkbox text: fields split at runs of ";", each read as point
// text ("(x,y)" or "{x,y}"); a field that is no point is the corner (0, 0).
std::vector<GGPoint> polygonCornersFromText(const GGString* text);

// The meeting point of segments a-b and c-d, ends included; parallel
// segments never meet.
inline std::optional<GGPoint> segmentsIntersect(GGPoint a, GGPoint b, GGPoint c, GGPoint d)
{
    const GGPoint r{b.x - a.x, b.y - a.y};
    const GGPoint s{d.x - c.x, d.y - c.y};
    const float den = s.y * r.x - s.x * r.y;
    if (den == 0)
        return std::nullopt;
    const float u = ((a.y - c.y) * r.x - (a.x - c.x) * r.y) / den;
    const float t = ((a.y - c.y) * s.x - (a.x - c.x) * s.y) / den;
    if (t < 0 || t > 1 || u < 0 || u > 1)
        return std::nullopt;
    return GGPoint{a.x + t * r.x, a.y + t * r.y};
}
GGPoint closestPointOnSegment(GGPoint p, GGPoint a, GGPoint b);

// The segment a-b crosses the edge c-d farther than 2 units from both of
// its ends.
inline bool edgeBlocksSegment(GGPoint a, GGPoint b, GGPoint c, GGPoint d)
{
    const std::optional<GGPoint> meet = segmentsIntersect(a, b, c, d);
    return meet && squaredDistance(*meet, a) > 4 && squaredDistance(*meet, b) > 4;
}
