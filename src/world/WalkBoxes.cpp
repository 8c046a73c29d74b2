// Loading walkboxes from a room file, merging the visible ones into walk
// areas with Clipper, and the requests the room forwards: paths, clamping
// and hiding. Problems with room content are warnings naming the room: the
// game goes on with whatever ground could be made.
#include "world/WalkBoxes.h"

#include "core/GGArray.h"
#include "core/GGDictionary.h"
#include "core/GGGeometryObjects.h"
#include "core/GGLog.h"
#include "core/GGString.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>

namespace {

int32_t facingMask(const GGString* text)
{
    struct Letter {
        char letter;
        int32_t bit;
    };
    constexpr Letter kLetters[] = {
        {'F', kFacingFront}, {'B', kFacingBack}, {'L', kFacingLeft}, {'R', kFacingRight}};
    int32_t mask = 0;
    if (!text)
        return mask;
    for (const Letter& entry : kLetters) {
        if (text->view().find(entry.letter) != std::string_view::npos)
            mask |= entry.bit;
    }
    return mask;
}

// Clipper works on whole numbers and refuses (by throwing) anything beyond
// its range; truncating a float outside the integer range is undefined as
// well. Below 2^62 every float truncates to a value Clipper accepts.
bool cornersInRange(const std::vector<GGPoint>& corners)
{
    constexpr float kLimit = 0x1p62f;
    return std::all_of(corners.begin(), corners.end(), [](GGPoint corner) {
        return std::isfinite(corner.x) && std::isfinite(corner.y) && std::fabs(corner.x) < kLimit &&
               std::fabs(corner.y) < kLimit;
    });
}

// Twice the signed area; positive for a counter-clockwise outline (y up).
double signedArea(const std::vector<GGPoint>& corners)
{
    double sum = 0;
    const size_t n = corners.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        sum += static_cast<double>(corners[j].x) * corners[i].y -
               static_cast<double>(corners[i].x) * corners[j].y;
    return sum;
}

// Every walkbox goes in clockwise, whatever order its file lists the
// corners in, so the union under the non-zero rule sees overlapping
// walkboxes as more ground rather than cancelling each other out. The
// whole outline decides: three corners alone misread a concave walkbox
// listed from a reflex corner.
ClipperLib::Path clipperPath(const std::vector<GGPoint>& corners)
{
    ClipperLib::Path path;
    path.reserve(corners.size());
    for (const GGPoint& corner : corners)
        path.emplace_back(static_cast<ClipperLib::cInt>(corner.x), static_cast<ClipperLib::cInt>(corner.y));
    if (signedArea(corners) >= 0)
        std::reverse(path.begin(), path.end());
    return path;
}

GGPolygonObject* polygonFromContour(const ClipperLib::Path& contour)
{
    std::vector<GGPoint> corners;
    corners.reserve(contour.size());
    for (const ClipperLib::IntPoint& point : contour)
        corners.push_back({static_cast<float>(point.X), static_cast<float>(point.Y)});
    return GGPolygonObject::make(std::move(corners));
}

struct TreeWalk {
    const GGString* roomName;
    std::vector<GGRef<JoinedWalkPolygon>>& areas;

    // Outer outlines of the union sit at depth 1 and become areas; every
    // deeper contour is a hole of the area above it. An island inside a
    // hole (or a hole inside that island) stays unwalkable: nothing in the
    // path search can reach it through the hole around it.
    void visit(const ClipperLib::PolyNode& node, int depth, JoinedWalkPolygon* area)
    {
        if (!node.Contour.empty()) {
            const GGRef<GGPolygonObject> polygon =
                GGRef<GGPolygonObject>::adopt(polygonFromContour(node.Contour));
            if (depth == 1) {
                if (node.IsHole())
                    logWarning("Room '%@': Hole in poly at top level, see Quil, this shouldnt happen!",
                               roomName);
                areas.push_back(GGRef<JoinedWalkPolygon>::adopt(JoinedWalkPolygon::make(polygon.get())));
                area = areas.back().get();
            } else if (area) {
                if (!node.IsHole())
                    logWarning(
                        "Room '%@': Non Hole in poly at a child level, see Quil, this shouldnt happen!",
                        roomName);
                area->addHole(polygon.get(), depth == 2 ? GGHoleKind::Gap : GGHoleKind::Nested);
            }
        }
        for (const ClipperLib::PolyNode* child : node.Childs)
            visit(*child, depth + 1, area);
    }
};

} // namespace

WalkBox* WalkBox::make(GGString* name, GGPolygonObject* polygon, int32_t facing)
{
    return new WalkBox(name, polygon, facing);
}

WalkBox::WalkBox(GGString* name, GGPolygonObject* polygon, int32_t facing)
    : m_name(GGRef<GGString>::retain(name)), m_polygon(GGRef<GGPolygonObject>::retain(polygon)),
      m_facing(facing)
{
}

WalkBoxes* WalkBoxes::make() { return new WalkBoxes; }

int32_t WalkBoxes::loadWalkboxes(GGString* roomName, GGArray* elements, GGWalkboxSetting setting)
{
    m_walkboxes.clear();
    m_roomName = GGRef<GGString>::retain(roomName ? roomName : emptyString());
    roomName = m_roomName.get();
    if (!elements || setting == GGWalkboxSetting::Disabled) {
        m_areas.clear();
        return 0;
    }
    int32_t result = 0;
    int32_t index = 0;
    for (GGObject* object : *elements) {
        ++index;
        const GGDictionary* element = asDictionary(object);
        GGString* text = element ? element->getString("polygon", nullptr) : nullptr;
        if (!text) {
            logWarning("Room '%@': Illegal or missing walkbox polygon.", roomName);
            result = -1;
            continue;
        }
        std::vector<GGPoint> corners = polygonCornersFromText(text);
        if (corners.size() < 4) {
            logWarning("Room '%@': Walkbox polygon is less than 4 points.", roomName);
            result = -1;
            continue;
        }
        GGString* name = element->getString("name", nullptr);
        if (!cornersInRange(corners)) {
            if (name)
                logWarning("Room '%@': Walkbox '%@' has a corner outside the allowed range.", roomName, name);
            else
                logWarning("Room '%@': Walkbox %d has a corner outside the allowed range.", roomName, index);
            result = -1;
            continue;
        }
        if (static_cast<int32_t>(m_walkboxes.size()) >= kMaxWalkboxes) {
            logWarning("Room '%@' contains more than %d walkboxes.", roomName, kMaxWalkboxes);
            result = -1;
            break;
        }
        const GGRef<GGPolygonObject> polygon =
            GGRef<GGPolygonObject>::adopt(GGPolygonObject::make(std::move(corners)));
        const int32_t facing = facingMask(element->getString("facing", nullptr));
        m_walkboxes.push_back(GGRef<WalkBox>::adopt(WalkBox::make(name, polygon.get(), facing)));
    }
    rebuildWalkAreas();
    return result;
}

void WalkBoxes::rebuildWalkAreas()
{
    ClipperLib::Clipper clipper;
    for (const GGRef<WalkBox>& walkbox : m_walkboxes) {
        if (!walkbox->hidden())
            clipper.AddPath(clipperPath(walkbox->polygon()->corners()), ClipperLib::ptSubject, true);
    }
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    m_areas.clear();
    TreeWalk walk{m_roomName.get(), m_areas};
    walk.visit(tree, 0, nullptr);
}

void WalkBoxes::buildWalkGraphs()
{
    for (const GGRef<JoinedWalkPolygon>& area : m_areas)
        area->buildWalkGraph();
}

GGLineObject* WalkBoxes::findPath(int32_t, GGPoint from, GGPoint to)
{
    JoinedWalkPolygon* startArea = nullptr;
    for (const GGRef<JoinedWalkPolygon>& area : m_areas) {
        if (!area->insideArea(from))
            continue;
        // Two walkboxes that touch at one corner give two areas sharing a
        // point; the later one serves.
        if (startArea)
            logWarning("Room '%@': Internal error! Somehow I am inside two glued walk polys at once?",
                       m_roomName.get());
        startArea = area.get();
    }
    if (startArea)
        return startArea->findPathInArea(from, to, nullptr);
    JoinedWalkPolygon* nearestArea = nullptr;
    GGPoint snapped;
    float nearest = 0;
    for (const GGRef<JoinedWalkPolygon>& area : m_areas) {
        const GGPoint s = area->snapIntoArea(from);
        const float distance = squaredDistance(from, s);
        if (!nearestArea || distance < nearest) {
            nearestArea = area.get();
            snapped = s;
            nearest = distance;
        }
    }
    if (!nearestArea) {
        logWarning("Unable to find a good start Pos");
        return nullptr;
    }
    return nearestArea->findPathInArea(snapped, to, &from);
}

GGPoint WalkBoxes::clampToWalkboxes(int32_t, GGPoint p) const
{
    GGPoint result = p;
    // Held as a whole number: a later walkbox wins only when it is nearer
    // than the whole part of the best distance so far.
    int32_t best = 2147483647;
    for (const GGRef<WalkBox>& walkbox : m_walkboxes) {
        if (walkbox->hidden())
            continue;
        const GGPoint closest = walkbox->polygon()->closestPointOnPolygon(p);
        const GGPoint c{std::trunc(closest.x), std::trunc(closest.y)};
        const float distance = std::sqrt(squaredDistance(p, c));
        // The comparison runs in float, so a distance that passes is below
        // 2^31 and truncates safely.
        if (distance < static_cast<float>(best)) {
            result = c;
            best = static_cast<int32_t>(distance);
        }
    }
    return result;
}

int32_t WalkBoxes::setWalkboxHidden(const GGString* name, bool hidden)
{
    if (!name)
        return 0;
    int32_t count = 0;
    bool changed = false;
    for (const GGRef<WalkBox>& walkbox : m_walkboxes) {
        if (!walkbox->name() || walkbox->name()->view() != name->view())
            continue;
        ++count;
        changed = changed || walkbox->hidden() != hidden;
        walkbox->setHidden(hidden);
    }
    if (!changed)
        return 0;
    rebuildWalkAreas();
    buildWalkGraphs();
    return count;
}
