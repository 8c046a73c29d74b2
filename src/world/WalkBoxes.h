// A room's walkable ground: the walkboxes read from its room file, the walk
// areas merged from the visible ones (outline plus holes, with their
// graphs), and the three requests the room forwards: a path between two
// points, the nearest allowed point, and hiding walkboxes by name.
#pragma once

#include "core/GGRef.h"
#include "world/JoinedWalkPolygon.h"

#include <vector>

class GGArray;
class GGLineObject;
class GGString;

// FacingMask bits read from a walkbox's "facing" letters.
enum GGFacingBits : int32_t {
    kFacingRight = 1,
    kFacingLeft = 2,
    kFacingFront = 4,
    kFacingBack = 8,
};

class WalkBox final : public GGObject {
  public:
    static WalkBox* make(GGString* name, GGPolygonObject* polygon, int32_t facing);

    const char* className() const override { return "WalkBox"; }

    GGString* name() const { return m_name.get(); }
    const GGPolygonObject* polygon() const { return m_polygon.get(); }
    bool hidden() const { return m_hidden; }
    void setHidden(bool hidden) { m_hidden = hidden; }
    int32_t facing() const { return m_facing; }

  private:
    WalkBox(GGString* name, GGPolygonObject* polygon, int32_t facing);

    GGRef<GGString> m_name;
    GGRef<GGPolygonObject> m_polygon;
    bool m_hidden = false;
    int32_t m_facing = 0;
};

// The room reads the "debugDisableWalkboxes" setting and passes it in.
enum class GGWalkboxSetting { Enabled, Disabled };

class WalkBoxes final : public GGObject {
  public:
    static constexpr int32_t kMaxWalkboxes = 20;

    static WalkBoxes* make();

    const char* className() const override { return "WalkBoxes"; }

    const std::vector<GGRef<WalkBox>>& walkboxes() const { return m_walkboxes; }
    const std::vector<GGRef<JoinedWalkPolygon>>& areas() const { return m_areas; }

    // 0, or -1 when any element was refused (each with its warning). Ends
    // with rebuildWalkAreas; the graphs wait for buildWalkGraphs.
    int32_t loadWalkboxes(GGString* roomName, GGArray* elements, GGWalkboxSetting setting);
    void rebuildWalkAreas();
    void buildWalkGraphs();

    // The walkbox set number is accepted and selects nothing: a room has one
    // collection. Autoreleased path, or null with a warning.
    GGLineObject* findPath(int32_t set, GGPoint from, GGPoint to);
    GGPoint clampToWalkboxes(int32_t set, GGPoint p) const;
    // The number of walkboxes of that name, or 0 when none changed; a change
    // rebuilds the areas and their graphs at once.
    int32_t setWalkboxHidden(const GGString* name, bool hidden);

  private:
    WalkBoxes() = default;

    GGRef<GGString> m_roomName;
    std::vector<GGRef<WalkBox>> m_walkboxes;
    std::vector<GGRef<JoinedWalkPolygon>> m_areas;
};
