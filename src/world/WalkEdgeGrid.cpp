// The edge grid of a walk area. Edges are registered in every cell their
// box, grown by a margin, overlaps; a point test scans the point's column
// from just below the point upwards (only edges there can pass above it or
// hold it), a segment test scans the cells along the segment.
#include "world/WalkEdgeGrid.h"

#include "world/GGPolygonObject.h"

#include <algorithm>
#include <cmath>

namespace {

// Room for about two cells per edge, and never more cells than this.
constexpr double kMaxCells = 65536;

} // namespace

void WalkEdgeGrid::clear()
{
    // The per-polygon flags are left alone here; build resizes them to the new polygon count.
    m_edges.clear();
    m_cellStarts.clear();
    m_cellEdges.clear();
    m_edgeStamps.clear();
    m_columns = 0;
    m_rows = 0;
}

void WalkEdgeGrid::build(const std::vector<const GGPolygonObject*>& polygons)
{
    clear();
    // Polygon 0 is read as the outline and every later one as a hole; insideArea depends on that
    // order.
    m_polygonCount = static_cast<uint32_t>(polygons.size());
    for (uint32_t k = 0; k < m_polygonCount; ++k) {
        const std::vector<GGPoint>& corners = polygons[k]->corners();
        const size_t n = corners.size();
        // J trails i, so each polygon yields one edge per corner, and the first edge runs from the
        // last corner back to the first to close the ring.
        for (size_t i = 0, j = n - 1; i < n; j = i++)
            m_edges.push_back({corners[j], corners[i], squaredDistance(corners[j], corners[i]), k,
                               std::min(corners[j].x, corners[i].x), std::max(corners[j].x, corners[i].x),
                               std::min(corners[j].y, corners[i].y), std::max(corners[j].y, corners[i].y)});
    }
    if (m_edges.empty())
        return;
    // The bounds use only edge start points; since every corner starts exactly one edge, every
    // corner is still covered.
    float minX = m_edges[0].a.x;
    float maxX = minX;
    float minY = m_edges[0].a.y;
    float maxY = minY;
    for (const Edge& edge : m_edges) {
        minX = std::min(minX, edge.a.x);
        maxX = std::max(maxX, edge.a.x);
        minY = std::min(minY, edge.a.y);
        maxY = std::max(maxY, edge.a.y);
    }
    const float magnitude = std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY)});
    // The margin grows with both extent and distance from the origin; bounds of 0..100 on each
    // axis give 1 + 1e-3 * (100 + 100 + 100) = 1.3.
    m_margin = 1 + 1e-3f * (maxX - minX + maxY - minY + magnitude);
    m_origin = {minX - m_margin, minY - m_margin};
    const double width = static_cast<double>(maxX - minX) + 2.0 * m_margin;
    const double height = static_cast<double>(maxY - minY) + 2.0 * m_margin;
    // Each edge gets about two cells; for 10 edges in that 102.6-wide square, sqrt(102.6 * 102.6 /
    // 20) is about 22.9, giving floor(102.6 / 22.9) + 1 = 5 columns and 5 rows, or 25 cells.
    const double cells = std::min(kMaxCells, 2.0 * static_cast<double>(m_edges.size()));
    double cellSize = std::max(1.0, std::sqrt(width * height / cells));
    // The +1 on each axis can push the count past the cap, so the cell size grows by a quarter
    // until the cells fit.
    while ((std::floor(width / cellSize) + 1) * (std::floor(height / cellSize) + 1) > kMaxCells)
        cellSize *= 1.25;
    m_cellSize = static_cast<float>(cellSize);
    m_inverseCellSize = 1 / m_cellSize;
    m_columns = static_cast<int32_t>(std::floor(width / cellSize)) + 1;
    m_rows = static_cast<int32_t>(std::floor(height / cellSize)) + 1;

    // Each edge is registered in every cell its margin-grown box touches; column and row clamp the
    // box to the grid.
    const auto forEachCell = [this](const Edge& edge, auto&& use) {
        const int32_t c0 = column(std::min(edge.a.x, edge.b.x) - m_margin);
        const int32_t c1 = column(std::max(edge.a.x, edge.b.x) + m_margin);
        const int32_t r0 = row(std::min(edge.a.y, edge.b.y) - m_margin);
        const int32_t r1 = row(std::max(edge.a.y, edge.b.y) + m_margin);
        for (int32_t r = r0; r <= r1; ++r) {
            for (int32_t c = c0; c <= c1; ++c)
                use(static_cast<size_t>(r) * static_cast<size_t>(m_columns) + static_cast<size_t>(c));
        }
    };
    // The cell lists are built in two passes: the first counts each cell's edges into the
    // following slot, and the prefix sum then turns m_cellStarts[cell] into the cell's first
    // index, with the last slot holding the total.
    m_cellStarts.assign(static_cast<size_t>(m_columns) * static_cast<size_t>(m_rows) + 1, 0);
    for (const Edge& edge : m_edges)
        forEachCell(edge, [this](size_t cell) { ++m_cellStarts[cell + 1]; });
    for (size_t cell = 1; cell < m_cellStarts.size(); ++cell)
        m_cellStarts[cell] += m_cellStarts[cell - 1];
    m_cellEdges.resize(m_cellStarts.back());
    // Fill holds one write cursor per cell, so the second pass stores each cell's edges in
    // edge-index order.
    std::vector<uint32_t> fill(m_cellStarts.begin(), m_cellStarts.end() - 1);
    for (uint32_t index = 0; index < m_edges.size(); ++index)
        forEachCell(m_edges[index], [&](size_t cell) { m_cellEdges[fill[cell]++] = index; });
    m_edgeStamps.assign(m_edges.size(), 0);
    m_stamp = 0;
    // These flags are sized per polygon and reused by every insideArea call, so a query allocates
    // nothing.
    m_onEdge.assign(m_polygonCount, 0);
    m_parity.assign(m_polygonCount, 0);
}

int32_t WalkEdgeGrid::column(float x) const
{
    const float t = (x - m_origin.x) * m_inverseCellSize;
    // The negated test sends both negative values and NaN to column 0; anything past the grid
    // clamps to the last column.
    if (!(t >= 0))
        return 0;
    return t >= static_cast<float>(m_columns) ? m_columns - 1 : static_cast<int32_t>(t);
}

int32_t WalkEdgeGrid::row(float y) const
{
    const float t = (y - m_origin.y) * m_inverseCellSize;
    if (!(t >= 0))
        return 0;
    return t >= static_cast<float>(m_rows) ? m_rows - 1 : static_cast<int32_t>(t);
}

void WalkEdgeGrid::nextStamp() const
{
    // If the stamp wrapped to 0, every edge still stamped 0 would look already visited, so all
    // stamps are cleared and counting restarts at 1.
    if (++m_stamp == 0) {
        std::fill(m_edgeStamps.begin(), m_edgeStamps.end(), 0);
        m_stamp = 1;
    }
}

template <class Visit> void WalkEdgeGrid::visitCell(int32_t column, int32_t row, Visit& visit) const
{
    const size_t cell =
        static_cast<size_t>(row) * static_cast<size_t>(m_columns) + static_cast<size_t>(column);
    for (uint32_t i = m_cellStarts[cell]; i < m_cellStarts[cell + 1]; ++i) {
        const uint32_t index = m_cellEdges[i];
        // An edge that sits in several cells is visited only once per query.
        if (m_edgeStamps[index] == m_stamp)
            continue;
        m_edgeStamps[index] = m_stamp;
        visit(m_edges[index]);
    }
}

template <class Visit> void WalkEdgeGrid::visitAboveAndAt(GGPoint p, Visit& visit) const
{
    nextStamp();
    const int32_t c = column(p.x);
    // The scan starts a margin below p, so it reaches edges that hold p or pass just under it, and
    // then runs up through every row of that one column.
    for (int32_t r = row(p.y - m_margin); r < m_rows; ++r)
        visitCell(c, r, visit);
}

// Column by column from a's end, the rows the segment passes through
// there (widened by the margin) from a's side: a segment that leaves the
// ground usually does so near where it starts. A visit returning false
// stops the walk.
template <class Visit> void WalkEdgeGrid::visitAlongSegment(GGPoint a, GGPoint b, Visit& visit) const
{
    nextStamp();
    const float minX = std::min(a.x, b.x);
    const float maxX = std::max(a.x, b.x);
    const float dx = b.x - a.x;
    // A vertical segment gets slope 0, but the dx check below then skips narrowing the rows, so
    // that slope is never used.
    const float slope = dx != 0 ? (b.y - a.y) / dx : 0;
    const int32_t columnStep = a.x <= b.x ? 1 : -1;
    const int32_t rowStep = a.y <= b.y ? 1 : -1;
    const int32_t firstColumn = column(a.x);
    const int32_t lastColumn = column(b.x);
    bool goOn = true;
    const auto guarded = [&](const Edge& edge) {
        if (goOn)
            goOn = visit(edge);
    };
    // Column is monotonic, so stepping from a's column toward b's reaches lastColumn, and the
    // check at the bottom of the loop stops there.
    for (int32_t c = firstColumn;; c += columnStep) {
        float y0 = std::min(a.y, b.y);
        float y1 = std::max(a.y, b.y);
        if (dx != 0) {
            // X0..x1 is the part of the segment inside column c; the segment's y values at those
            // two ends narrow the rows that need scanning.
            const float x0 = std::max(minX, m_origin.x + static_cast<float>(c) * m_cellSize);
            const float x1 = std::min(maxX, m_origin.x + static_cast<float>(c + 1) * m_cellSize);
            const float ya = a.y + (x0 - a.x) * slope;
            const float yb = a.y + (x1 - a.x) * slope;
            y0 = std::max(y0, std::min(ya, yb));
            y1 = std::min(y1, std::max(ya, yb));
        }
        const int32_t low = row(y0 - m_margin);
        const int32_t high = row(y1 + m_margin);
        // The rows run from a's side, and the loop ends once r leaves low..high in either
        // direction.
        for (int32_t r = rowStep > 0 ? low : high; r >= low && r <= high; r += rowStep) {
            visitCell(c, r, guarded);
            if (!goOn)
                return;
        }
        if (c == lastColumn)
            break;
    }
}

bool WalkEdgeGrid::insideArea(GGPoint p) const
{
    // These flags are members changed inside a const method, so two calls must not run at the same
    // time.
    std::fill(m_onEdge.begin(), m_onEdge.end(), 0);
    std::fill(m_parity.begin(), m_parity.end(), 0);
    const auto count = [&](const Edge& edge) {
        if (edgeHasPoint(p, edge.a, edge.b, edge.lengthSquared))
            m_onEdge[edge.polygon] = 1;
        else if (edgePassesAbove(p, edge.a, edge.b))
            m_parity[edge.polygon] ^= 1;
    };
    visitAboveAndAt(p, count);
    // A point that is neither on the outline nor inside it by parity lies outside the ground.
    if (!m_onEdge[0] && !m_parity[0])
        return false;
    // A point strictly inside any hole is unwalkable, while a point on a hole's edge still counts
    // as ground.
    for (uint32_t k = 1; k < m_polygonCount; ++k) {
        if (!m_onEdge[k] && m_parity[k])
            return false;
    }
    return true;
}

bool WalkEdgeGrid::segmentClearBetweenWalkableEnds(GGPoint a, GGPoint b) const
{
    // Ends within one unit of each other on both axes pass without any edge test.
    if (std::fabs(b.x - a.x) <= 1 && std::fabs(b.y - a.y) <= 1)
        return true;
    // An edge whose box lies clearly apart from the segment's box cannot
    // meet it (the margin dwarfs the rounding of the meeting test).
    const float minX = std::min(a.x, b.x) - m_margin;
    const float maxX = std::max(a.x, b.x) + m_margin;
    const float minY = std::min(a.y, b.y) - m_margin;
    const float maxY = std::max(a.y, b.y) + m_margin;
    // The same for an edge lying clearly to one side of the segment's line.
    const GGPoint r{b.x - a.x, b.y - a.y};
    // Because the cross products below are scaled by the segment's length, this threshold equals a
    // distance of one margin from the segment's line.
    const float side = m_margin * std::sqrt(r.x * r.x + r.y * r.y);
    bool blocked = false;
    const auto cross = [&](const Edge& edge) {
        // Returning true lets the walk go on to the next edge.
        if (edge.minX > maxX || edge.maxX < minX || edge.minY > maxY || edge.maxY < minY)
            return true;
        const float sideA = r.x * (edge.a.y - a.y) - r.y * (edge.a.x - a.x);
        const float sideB = r.x * (edge.b.y - a.y) - r.y * (edge.b.x - a.x);
        if ((sideA > side && sideB > side) || (sideA < -side && sideB < -side))
            return true;
        // The walk stops at the first edge that blocks the segment.
        blocked = edgeBlocksSegment(a, b, edge.a, edge.b);
        return !blocked;
    };
    visitAlongSegment(a, b, cross);
    if (blocked)
        return false;
    // Even when no edge blocks the segment, its midpoint must still lie inside the area.
    return insideArea({(a.x + b.x) / 2, (a.y + b.y) / 2});
}
