// The default operations of GGObject and the out-of-line ends of the
// reference-counting discipline.
#include "core/GGObject.h"

#include "core/GGAutoreleasePool.h"
#include "core/GGObjectTracker.h"
#include "core/GGString.h"

#include <array>

namespace {

// Pairs a kind with the class name reported for it.
struct KindName {
    int32_t kind;
    const char* name;
};

constexpr std::array kKindNames{
    KindName{kKindString, "GGString"},
    KindName{kKindMutableString, "GGMutableString"},
    KindName{kKindArray, "GGArray"},
    KindName{kKindDictionary, "GGDictionary"},
    KindName{kKindNumber, "GGNumber"},
    KindName{kKindList, "GGList"},
    KindName{kKindPointObject, "GGPointObject"},
    KindName{kKindRectObject, "GGRectObject"},
    KindName{kKindImage, "GGImage"},
    KindName{kKindTextSprite, "GGTextSprite"},
    KindName{kKindTexture2D, "GGTexture2D"},
    KindName{kKindData, "GGData"},
    KindName{kKindNullObject, "GGNullObject"},
    KindName{kKindBitmapFont, "GGBitmapFont"},
    KindName{kKindSpineRenderNode, "GGSpineRenderNode"},
};

} // namespace

const char* classNameForKind(int32_t kind)
{
    // The render-node bit is cleared before lookup, so a render node whose base kind is listed
    // reports that base kind's name.
    const int32_t base = kind & ~kRenderNodeBit;
    for (const KindName& entry : kKindNames) {
        if (entry.kind == base)
            return entry.name;
    }
    // An unlisted kind reports "GGRenderNode" when the render-node bit is set and "GGObject"
    // otherwise.
    return (kind & kRenderNodeBit) ? "GGRenderNode" : "GGObject";
}

const char* GGObject::className() const { return classNameForKind(m_kind); }

// By default stringValue, description and dump all come down to the class name.
GGString* GGObject::stringValue() const { return description(); }

GGString* GGObject::description() const { return stringWithText(className()); }

GGString* GGObject::dump(int) const { return stringWithText(className()); }

void destroyObject(GGObject* obj)
{
    // The object is untracked before it is deleted, so the tracker never holds a pointer to a
    // deleted object.
    untrackObject(obj);
    delete obj;
}

GGObject* autoreleaseObject(GGObject* obj)
{
    if (!obj)
        return nullptr;
    // The object is marked and noted before it is pushed onto the current pool.
    obj->autoreleased();
    noteAutoreleased(obj, 1);
    // The object stays in the current pool's list until that pool is dealt with.
    currentPool()->objects.push_back(obj);
    return obj;
}

GGObject* registerFactoryObject(GGObject* obj)
{
    if (!obj)
        return nullptr;
    // Every factory object is tracked first and then autoreleased; a null object gives null with
    // neither step.
    trackObject(obj, 0, nullptr, -1);
    return autoreleaseObject(obj);
}
