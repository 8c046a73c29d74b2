// Boxed points, rectangles and polylines.
#include "core/GGGeometryObjects.h"

#include "core/GGString.h"
#include "core/GGValueText.h"

#include <string>

// make hands back a new object that the caller takes over, as the reader does by wrapping it in
// GGRef adopt; the free functions below pass the same new object through madeByFactory instead.
GGPointObject* GGPointObject::make(GGPoint point) { return new GGPointObject(point); }
GGRectObject* GGRectObject::make(GGRect rect) { return new GGRectObject(rect); }
GGLineObject* GGLineObject::make() { return new GGLineObject; }

GGPointObject* pointObject(GGPoint point) { return madeByFactory(GGPointObject::make(point)); }
GGRectObject* rectObject(GGRect rect) { return madeByFactory(GGRectObject::make(rect)); }
GGLineObject* lineObject() { return madeByFactory(GGLineObject::make()); }

// The text comes from appendRectText applied to the stored rectangle.
GGString* GGRectObject::description() const
{
    std::string text;
    appendRectText(text, m_rect);
    return madeByFactory(GGString::make(text));
}

GGString* GGLineObject::stringValue() const
{
    std::string text;
    // Every point is followed by ';', including the last, so two points give "p;q;" with each p
    // and q from appendPointText, and an empty line gives an empty string.
    for (const GGPoint& point : m_points) {
        appendPointText(text, point);
        text.push_back(';');
    }
    return madeByFactory(GGString::make(text));
}
