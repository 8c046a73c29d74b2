// Polygon geometry for walk areas. Everything works on floats in room
// coordinates; the tolerances (the 1e-10 on-edge test, the 2-unit end
// forgiveness of segmentClear) are what paths along corners rely on.
#include "world/GGPolygonObject.h"

#include "core/GGArray.h"
#include "core/GGString.h"
#include "core/GGValueText.h"

#include <algorithm>
#include <cmath>

GGPolygonObject* GGPolygonObject::make(std::vector<GGPoint> corners)
{
    return new GGPolygonObject(std::move(corners));
}

std::vector<GGPoint> polygonCornersFromText(const GGString* text)
{
    std::vector<GGPoint> corners;
    if (!text)
        return corners;
    const GGArray* fields = text->splitAtAny(";");
    corners.reserve(static_cast<size_t>(fields->count()));
    for (GGObject* field : *fields) {
        GGPoint corner;
        // A field that scanPoint cannot read becomes the corner (0,0) rather than being dropped,
        // so the corner count always equals the number of ";"-separated fields.
        if (!scanPoint(static_cast<const GGString*>(field)->text(), &corner))
            corner = {};
        corners.push_back(corner);
    }
    return corners;
}

// Even-odd test with a horizontal ray from P. A point lying on a horizontal or vertical edge
// counts as inside; a point on a slanted edge falls to the ray test. With no corners the loop
// never runs, so the result is false.
bool GGPolygonObject::containsPoint(GGPoint p) const
{
    const size_t n = m_corners.size();
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const GGPoint vi = m_corners[i];
        const GGPoint vj = m_corners[j];
        // Axis-aligned edges are checked for P exactly on them first, because the crossing test
        // below would treat them inconsistently.
        if (vi.y == vj.y) {
            if (p.y == vi.y && p.x >= std::fmin(vi.x, vj.x) && p.x <= std::fmax(vi.x, vj.x))
                return true;
        } else if (vi.x == vj.x) {
            if (p.x == vi.x && p.y >= std::fmin(vi.y, vj.y) && p.y <= std::fmax(vi.y, vj.y))
                return true;
        }
        if (vi.y == vj.y)
            continue;
        // Toggles when the edge straddles P's height and meets the ray to P's right. For the
        // square (0,0),(10,0),(10,10),(0,10) and P (5,5), only the edge at x=10 lies right of P,
        // so P is inside.
        if ((p.y < vi.y) != (p.y < vj.y) && p.x < (vj.x - vi.x) * (p.y - vi.y) / (vj.y - vi.y) + vi.x)
            inside = !inside;
    }
    return inside;
}

bool GGPolygonObject::containsPointEdge(GGPoint p, GGEdgePoints onEdge) const
{
    const size_t n = m_corners.size();
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const GGPoint a = m_corners[j];
        const GGPoint b = m_corners[i];
        // A point on an edge ends the test at once, and ONEDGE alone decides the answer.
        if (edgeHasPoint(p, a, b, squaredDistance(a, b)))
            return onEdge == GGEdgePoints::Inside;
        if (edgePassesAbove(p, a, b))
            inside = !inside;
    }
    return inside;
}

bool GGPolygonObject::isWalkCorner(int32_t i) const
{
    const int32_t n = count();
    const GGPoint prev = m_corners[static_cast<size_t>((i + n - 1) % n)];
    const GGPoint cur = m_corners[static_cast<size_t>(i)];
    const GGPoint next = m_corners[static_cast<size_t>((i + 1) % n)];
    return (cur.x - prev.x) * (next.y - cur.y) - (cur.y - prev.y) * (next.x - cur.x) < 0;
}

GGPoint closestPointOnSegment(GGPoint p, GGPoint a, GGPoint b)
{
    if (a == b)
        return a;
    // T is P's projection along AB, clamped to the ends. For A (0,0), B (10,0) and P (4,3), t=0.4
    // gives (4,0); P (-2,5) gives t=-0.2 and so A.
    const float t = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) / squaredDistance(a, b);
    if (t < 0)
        return a;
    if (t > 1)
        return b;
    return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

bool GGPolygonObject::onWalkableSide(GGPoint p, GGPolygonRole role) const
{
    // An outline is walkable inside and a hole outside; in both cases a point on an edge counts as
    // walkable.
    if (role == GGPolygonRole::Outline)
        return containsPointEdge(p, GGEdgePoints::Inside);
    return !containsPointEdge(p, GGEdgePoints::Outside);
}

bool GGPolygonObject::segmentClear(GGPoint a, GGPoint b, GGPolygonRole role) const
{
    return onWalkableSide(a, role) && onWalkableSide(b, role) && segmentClearBetweenWalkableEnds(a, b, role);
}

bool GGPolygonObject::segmentClearBetweenWalkableEnds(GGPoint a, GGPoint b, GGPolygonRole role) const
{
    // Ends at most one unit apart on each axis always pass.
    if (std::fabs(b.x - a.x) <= 1 && std::fabs(b.y - a.y) <= 1)
        return true;
    // Edges whose box lies clearly apart from the segment's cannot meet it;
    // the margin stays far above the rounding of the meeting test.
    const float segmentMinX = std::min(a.x, b.x);
    const float segmentMaxX = std::max(a.x, b.x);
    const float segmentMinY = std::min(a.y, b.y);
    const float segmentMaxY = std::max(a.y, b.y);
    const float segmentExtent = segmentMaxX - segmentMinX + segmentMaxY - segmentMinY;
    const size_t n = m_corners.size();
    for (size_t i = 0; i < n; ++i) {
        const GGPoint c = m_corners[i];
        const GGPoint d = m_corners[(i + 1) % n];
        const float edgeMinX = std::min(c.x, d.x);
        const float edgeMaxX = std::max(c.x, d.x);
        const float edgeMinY = std::min(c.y, d.y);
        const float edgeMaxY = std::max(c.y, d.y);
        // For a segment of extent 10 and an edge of extent 20, the margin is 1.03.
        const float margin = 1 + 1e-3f * (segmentExtent + edgeMaxX - edgeMinX + edgeMaxY - edgeMinY);
        if (edgeMinX > segmentMaxX + margin || edgeMaxX < segmentMinX - margin ||
            edgeMinY > segmentMaxY + margin || edgeMaxY < segmentMinY - margin)
            continue;
        if (edgeBlocksSegment(a, b, c, d))
            return false;
    }
    // No edge may block the segment and it can still lie on the unwalkable side, as a chord
    // between two corners may; its midpoint settles that.
    const GGPoint mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
    return onWalkableSide(mid, role);
}

GGPoint GGPolygonObject::closestPointOnPolygon(GGPoint p) const
{
    if (containsPoint(p))
        return p;
    GGPoint best = p;
    // 2^30 is larger than any distance in the room, so the first edge always replaces it. With no
    // corners, P is returned.
    float bestDistance = 0x1p30f;
    const size_t n = m_corners.size();
    for (size_t i = 0; i < n; ++i) {
        const GGPoint c = closestPointOnSegment(p, m_corners[i], m_corners[(i + 1) % n]);
        const float distance = std::sqrt(squaredDistance(p, c));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = c;
        }
    }
    return best;
}
