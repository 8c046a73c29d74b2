// A uniform grid over the edges of one walk area (outline and holes), so
// the point and segment tests of the path search look only at edges near
// the point or along the segment. Answers exactly what the polygon loops
// answer: every edge that could change a result is found through the grid,
// and each found edge goes through the same per-edge test.
#pragma once

#include "core/GGGeometry.h"

#include <cstdint>
#include <vector>

class GGPolygonObject;

class WalkEdgeGrid {
  public:
    // polygons[0] is the outline, the rest are holes.
    void build(const std::vector<const GGPolygonObject*>& polygons);
    void clear();
    bool empty() const { return m_edges.empty(); }

    // On the outline counts as inside, on a hole's edge as walkable.
    bool insideArea(GGPoint p) const;
    // Clear of every polygon, for ends already known to be inside the area.
    bool segmentClearBetweenWalkableEnds(GGPoint a, GGPoint b) const;

  private:
    struct Edge {
        GGPoint a;
        GGPoint b;
        float lengthSquared;
        uint32_t polygon;
        float minX;
        float maxX;
        float minY;
        float maxY;
    };

    int32_t column(float x) const;
    int32_t row(float y) const;
    // Edges registered in the cell, each once per query (by stamp).
    template <class Visit> void visitCell(int32_t column, int32_t row, Visit& visit) const;
    template <class Visit> void visitAlongSegment(GGPoint a, GGPoint b, Visit& visit) const;
    template <class Visit> void visitAboveAndAt(GGPoint p, Visit& visit) const;
    void nextStamp() const;

    std::vector<Edge> m_edges;
    // Cell c holds m_cellEdges[m_cellStarts[c] .. m_cellStarts[c + 1]).
    std::vector<uint32_t> m_cellStarts;
    std::vector<uint32_t> m_cellEdges;
    GGPoint m_origin;
    float m_cellSize = 1;
    float m_inverseCellSize = 1;
    // Edges are registered with their boxes grown by this much, far beyond
    // the rounding of any per-edge test.
    float m_margin = 1;
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    uint32_t m_polygonCount = 0;

    // Scratch of one query (main thread only).
    mutable std::vector<uint32_t> m_edgeStamps;
    mutable uint32_t m_stamp = 0;
    mutable std::vector<uint8_t> m_onEdge;
    mutable std::vector<uint8_t> m_parity;
};
