// Boxed geometry for containers: GGPointObject, GGRectObject and
// GGLineObject (an ordered list of points; walk paths are these).
#pragma once

#include "core/GGObject.h"

#include <vector>

// Constructors are private, so instances exist only through make or the pointObject, rectObject
// and lineObject wrappers.
class GGPointObject final : public GGObject {
  public:
    static GGPointObject* make(GGPoint point);

    const char* className() const override { return "GGPointObject"; }
    // The argument is ignored; the stored point is returned whatever is passed.
    GGPoint pointValue(GGPoint) const override { return m_point; }

    GGPoint point() const { return m_point; }
    void setPoint(GGPoint point) { m_point = point; }

  private:
    explicit GGPointObject(GGPoint point) : GGObject(kKindPointObject), m_point(point) {}

    GGPoint m_point;
};

class GGRectObject final : public GGObject {
  public:
    static GGRectObject* make(GGRect rect);

    const char* className() const override { return "GGRectObject"; }
    GGString* description() const override;

    GGRect rect() const { return m_rect; }
    void setRect(GGRect rect) { m_rect = rect; }

  private:
    explicit GGRectObject(GGRect rect) : GGObject(kKindRectObject), m_rect(rect) {}

    GGRect m_rect;
};

class GGLineObject final : public GGObject {
  public:
    static GGLineObject* make();

    const char* className() const override { return "GGLineObject"; }
    GGString* stringValue() const override;

    // The mutable overload lets callers add, remove or edit points in place without a setter.
    std::vector<GGPoint>& points() { return m_points; }
    const std::vector<GGPoint>& points() const { return m_points; }

  private:
    // A line is built with the generic kKindObject kind, so baseKind cannot tell it from a plain
    // object and it has no isPointObject-style test below.
    GGLineObject() : GGObject(kKindObject) {}

    std::vector<GGPoint> m_points;
};

GGPointObject* pointObject(GGPoint point);
GGRectObject* rectObject(GGRect rect);
GGLineObject* lineObject();

// A null pointer gives false rather than being dereferenced.
inline bool isPointObject(const GGObject* obj) { return obj && obj->baseKind() == kKindPointObject; }
inline bool isRectObject(const GGObject* obj) { return obj && obj->baseKind() == kKindRectObject; }
